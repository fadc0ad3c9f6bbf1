#include "DLLoginController.h"
#include "HostAppTestSupport.h"
#include "MainWindowTracker.h"
#include "MCWindowController.h"

#include <QDialog>
#include <gtest/gtest.h>

namespace {

class PlainWindowController : public MCWindowController
{
public:
    PlainWindowController() { setWindow(new QWidget(nullptr, Qt::Window)); }
};

QObject *controllerOf(const NotificationRecorder::Entry &entry)
{
    return entry.userInfo.value(QLatin1String(MainWindowTracker::WindowControllerKey)).value<QObject *>();
}

} // namespace

TEST(MainWindowTrackerTest, PostsOncePerWindowBecomingMainWithItsController)
{
    MainWindowTracker::shared();
    processEvents();
    NotificationRecorder became(QLatin1String(MainWindowTracker::WindowDidBecomeMainNotification));

    DLLoginController login;
    login.showWindow();
    processEvents();
    ASSERT_EQ(became.count(), 1);
    EXPECT_EQ(became.entries().at(0).sender, static_cast<const void *>(login.window()));
    QObject *controller = controllerOf(became.entries().at(0));
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(controller->inherits("DLLoginController"));

    // Activating the main window again is no change.
    login.window()->activateWindow();
    processEvents();
    EXPECT_EQ(became.count(), 1);

    // A dialog is never main.
    QDialog dialog;
    dialog.show();
    dialog.activateWindow();
    processEvents();
    EXPECT_EQ(became.count(), 1);
    dialog.hide();

    PlainWindowController other;
    other.showWindow();
    processEvents();
    ASSERT_EQ(became.count(), 2);
    EXPECT_EQ(controllerOf(became.entries().at(1)), &other);
    EXPECT_EQ(MainWindowTracker::shared().mainWindow(), other.window());

    // Hidden, the main window stops being main; shown again, it becomes main again.
    other.close();
    processEvents();
    EXPECT_EQ(MainWindowTracker::shared().mainWindow(), nullptr);
    login.showWindow();
    processEvents();
    EXPECT_EQ(became.count(), 3);
    EXPECT_TRUE(controllerOf(became.entries().at(2))->inherits("DLLoginController"));
    login.close();
    processEvents();
}
