#include "ViewController.h"
#include "Bundle.h"
#include "ClassRegistry.h"
#include "UikitTestSupport.h"
#include "ViewController+ZVBR.h"
#include "WindowController.h"
#include "ZVBRContainerView.h"
#include "TestDeadline.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

// Named after its form in the fixture bundle.
class TestFormViewController : public ViewController
{
    Q_OBJECT
public:
    TestFormViewController() { setNibNamedAfterClass(UikitTest::fixtureBundle()); }

    QStringList calls;
    QLineEdit *nameField = nullptr;

protected:
    void viewDidLoad() override
    {
        calls << QStringLiteral("viewDidLoad");
        nameField = outlet<QLineEdit>(QStringLiteral("nameField"));
    }
    void viewWillAppear() override { calls << QStringLiteral("viewWillAppear"); }
    void viewDidAppear() override { calls << QStringLiteral("viewDidAppear"); }
    void viewWillDisappear() override { calls << QStringLiteral("viewWillDisappear"); }
    void viewDidDisappear() override { calls << QStringLiteral("viewDidDisappear"); }
};

TEST(ViewController, AFieldLosingTheFocusAsTheControllerGoesReachesNoneOfItsSlots)
{
    // A subclass that finishes edits in a slot of its own, as the document editors do.
    class FinishesEdits : public ViewController
    {
    public:
        explicit FinishesEdits(int *finished)
            : m_finished(finished)
        {}
        QLineEdit *field = nullptr;

    protected:
        void loadView() override
        {
            auto *view = new QWidget;
            field = new QLineEdit(view);
            new QVBoxLayout(view);
            view->layout()->addWidget(field);
            setView(view);
            connect(field, &QLineEdit::editingFinished, this, [this] { ++*m_finished; });
        }

    private:
        int *m_finished;
    };
    int finished = 0;
    auto controller = std::make_unique<FinishesEdits>(&finished);
    QWidget *view = controller->view();
    view->show();
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view, TestDeadline::EventMs));
    controller->field->setFocus();
    QTest::keyClick(controller->field, Qt::Key_X); // an edit in progress
    controller.reset();
    UikitTest::runPostedEvents();
    EXPECT_EQ(finished, 0) << "the edit finished into a controller already half gone";
}

TEST(ViewController, LoadsItsFormOnceWhenTheViewIsFirstAskedFor)
{
    auto controller = std::make_shared<TestFormViewController>();
    EXPECT_FALSE(controller->isViewLoaded());
    EXPECT_EQ(controller->nibName(), QStringLiteral("TestFormViewController"));
    QWidget *view = controller->view();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(controller->loadError().isEmpty()) << qPrintable(controller->loadError());
    EXPECT_EQ(controller->view(), view);
    EXPECT_EQ(controller->calls, QStringList{QStringLiteral("viewDidLoad")});
    EXPECT_EQ(controller->nameField, view->findChild<QLineEdit *>(QStringLiteral("nameField")));
    EXPECT_EQ(ViewController::controllerForView(view), controller.get());
    // The kit's own widget classes come out of forms as themselves, with their properties.
    auto *container = controller->outlet<ZVBRContainerView>(QStringLiteral("containerView"));
    EXPECT_FALSE(container->useAutoLayout());
    EXPECT_EQ(controller->outlet<QPushButton>(QStringLiteral("okButton"))->property("tag").toInt(), 1);
}

// The storyboard named after it has an edit scene (its initial one) and a list scene.
class TestStoryboardViewController : public ViewController
{
    Q_OBJECT
public:
    QLineEdit *nameField = nullptr;

protected:
    void viewDidLoad() override { nameField = outlet<QLineEdit>(QStringLiteral("nameField")); }
};

class TestStoryboardListController : public ViewController
{
    Q_OBJECT
};

TEST(ViewController, AStoryboardGivesItsInitialSceneWithTheControllerItNames)
{
    auto controller = zvbrViewControllerFromStoryboard<TestStoryboardViewController>(
        UikitTest::fixtureBundle());
    auto edit = std::dynamic_pointer_cast<TestStoryboardViewController>(controller);
    ASSERT_TRUE(edit);
    EXPECT_FALSE(edit->isViewLoaded());
    QWidget *view = edit->view();
    EXPECT_TRUE(edit->loadError().isEmpty()) << qPrintable(edit->loadError());
    EXPECT_EQ(view->objectName(), QStringLiteral("editScene"));
    EXPECT_EQ(view->parent(), nullptr);
    ASSERT_NE(edit->nameField, nullptr);
    EXPECT_EQ(edit->nameField->window(), view);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(view);
    window.show();
    UikitTest::runPostedEvents();
    EXPECT_TRUE(edit->nameField->isVisible()) << "the scene shows where it is put";
    layout->removeWidget(view);
    view->setParent(nullptr);

    // A scene naming another class gets a controller of that class from the registry.
    REGISTER_CLASS_NAMED(TestStoryboardListController, "TestStoryboardListController");
    auto list = zvbrViewControllerFromStoryboard(QStringLiteral("TestStoryboard"),
                                                 UikitTest::fixtureBundle());
    ASSERT_TRUE(std::dynamic_pointer_cast<TestStoryboardListController>(list));
    EXPECT_EQ(list->view()->objectName(), QStringLiteral("listScene"));
    EXPECT_NE(list->view()->findChild<QLabel *>(QStringLiteral("listLabel")), nullptr);
    ClassRegistry::shared().unregisterClass(QStringLiteral("TestStoryboardListController"));

    for (const char *missing : {"TestStoryboardOfUnknownClass", "NoSuchStoryboard"})
        EXPECT_FALSE(zvbrViewControllerFromStoryboard(QString::fromLatin1(missing),
                                                      UikitTest::fixtureBundle()))
            << missing;
}

TEST(ViewController, MissingOutletIsAnErrorNamingTheFormAndTheOutlet)
{
    auto controller = std::make_shared<TestFormViewController>();
    try {
        controller->outlet<QLineEdit>(QStringLiteral("noSuchField"));
        FAIL() << "no error for a missing outlet";
    } catch (const OutletError &error) {
        EXPECT_EQ(error.formName(), QStringLiteral("TestFormViewController.ui"));
        EXPECT_EQ(error.outletName(), QStringLiteral("noSuchField"));
        EXPECT_NE(QString::fromUtf8(error.what()).indexOf(QStringLiteral("TestFormViewController.ui")), -1);
    }
    // An object of another class is as good as missing.
    EXPECT_THROW(controller->outlet<QLabel>(QStringLiteral("nameField")), OutletError);
    EXPECT_EQ(controller->optionalOutlet<QLabel>(QStringLiteral("nameField")), nullptr);
}

TEST(ViewController, AMissingOrBrokenFormGivesAnEmptyViewAndAnError)
{
    struct Case
    {
        const char *name;
        QString nibName;
        const char *errorPart;
    };
    const Case cases[] = {
        {"missing file", QStringLiteral("NoSuchForm"), "not found"},
        {"broken XML", QStringLiteral("BrokenForm"), "BrokenForm"},
    };
    for (const Case &c : cases) {
        ViewController controller(c.nibName, UikitTest::fixtureBundle());
        QWidget *view = controller.view();
        ASSERT_NE(view, nullptr) << c.name;
        EXPECT_TRUE(view->children().isEmpty()) << c.name;
        EXPECT_NE(controller.loadError().indexOf(QLatin1String(c.errorPart)), -1)
            << c.name << ": " << qPrintable(controller.loadError());
    }
    ViewController plain;
    EXPECT_NE(plain.view(), nullptr);
    EXPECT_TRUE(plain.loadError().isEmpty());
}

TEST(ViewController, AppearanceHooksFollowTheViewAndItsWindow)
{
    auto controller = std::make_shared<TestFormViewController>();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(controller->view());
    window.show();
    window.hide();
    controller->view()->hide();
    window.show(); // the view stays hidden: nothing appears
    controller->view()->show();
    EXPECT_EQ(controller->calls,
              (QStringList{QStringLiteral("viewDidLoad"), QStringLiteral("viewWillAppear"),
                           QStringLiteral("viewDidAppear"), QStringLiteral("viewWillDisappear"),
                           QStringLiteral("viewDidDisappear"), QStringLiteral("viewWillAppear"),
                           QStringLiteral("viewDidAppear")}));
    layout->removeWidget(controller->view());
    controller->view()->setParent(nullptr);
}

TEST(ViewController, ReleasingTheControllerDeletesItsViewLater)
{
    QPointer<QWidget> view;
    {
        auto controller = std::make_shared<TestFormViewController>();
        view = controller->view();
        controller->setTitle(QStringLiteral("Title"));
    }
    EXPECT_FALSE(view.isNull());
    EXPECT_EQ(ViewController::controllerForView(view), nullptr);
    UikitTest::runPostedEvents();
    EXPECT_TRUE(view.isNull());
}

#include "ViewControllerTest.moc"
