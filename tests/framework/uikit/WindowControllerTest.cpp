#include "Bundle.h"
#include "DialogWindow.h"
#include "UikitTestSupport.h"
#include "ViewController.h"
#include "WindowController.h"
#include "WindowFrameAutosave.h"

#include <QDialog>
#include <QLineEdit>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

class CountingWindowController : public WindowController
{
public:
    using WindowController::WindowController;
    int windowDidLoadCalls = 0;

protected:
    void windowDidLoad() override { ++windowDidLoadCalls; }
};

} // namespace

TEST(WindowController, LoadsTheWindowFormAndCallsWindowDidLoadOnce)
{
    auto controller = std::make_shared<CountingWindowController>(
        QStringLiteral("TestWindowDialogController"), UikitTest::fixtureBundle());
    EXPECT_FALSE(controller->isWindowLoaded());
    QWidget *window = controller->window();
    ASSERT_NE(qobject_cast<QDialog *>(window), nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Window Form"));
    controller->window();
    EXPECT_EQ(controller->windowDidLoadCalls, 1);
    EXPECT_EQ(WindowController::controllerForWindow(window), controller.get());
    EXPECT_NE(controller->outlet<QLineEdit>(QStringLiteral("field")), nullptr);
    EXPECT_THROW(controller->outlet<QLineEdit>(QStringLiteral("missing")), OutletError);
}

TEST(WindowController, ContentViewControllerFillsTheWindowAndKeepsItsView)
{
    auto controller = std::make_shared<WindowController>(new QWidget);
    auto first = std::make_shared<ViewController>();
    auto second = std::make_shared<ViewController>();
    controller->setContentViewController(first);
    EXPECT_EQ(first->view()->parentWidget(), controller->window());
    controller->setContentViewController(second);
    EXPECT_EQ(first->view()->parentWidget(), nullptr);
    EXPECT_EQ(second->view()->parentWidget(), controller->window());
    QPointer<QWidget> secondView = second->view();
    controller.reset();
    UikitTest::runPostedEvents();
    // The window went; the controller still has its view.
    EXPECT_FALSE(secondView.isNull());
    EXPECT_EQ(secondView->parentWidget(), nullptr);
}

TEST(WindowController, FrameAutosaveRestoresGeometryAndRefusesANameInUse)
{
    const QString name = QStringLiteral("AutosaveTestWindow");
    {
        auto controller = std::make_shared<WindowController>(new QWidget);
        controller->setWindowFrameAutosaveName(name);
        EXPECT_EQ(controller->windowFrameAutosaveName(), name);
        controller->window()->setGeometry(50, 60, 333, 222);
        controller->window()->show();
        controller->window()->hide(); // saves
        EXPECT_TRUE(WindowFrameAutosave::hasSavedFrame(name));

        // A second live window cannot take the same name.
        auto other = std::make_shared<WindowController>(new QWidget);
        other->setWindowFrameAutosaveName(name);
        EXPECT_TRUE(other->windowFrameAutosaveName().isEmpty());
    }
    UikitTest::runPostedEvents();
    // Once the first window is gone, a new one takes the name and its geometry.
    auto controller = std::make_shared<WindowController>(new QWidget);
    controller->setWindowFrameAutosaveName(name);
    EXPECT_EQ(controller->windowFrameAutosaveName(), name);
    EXPECT_EQ(controller->window()->size(), QSize(333, 222));
}
