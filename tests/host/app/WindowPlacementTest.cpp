#include "WindowPlacement.h"
#include "TestDeadline.h"

#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

// A window is kept whole on its screen, however it was sized or placed before it showed.
TEST(WindowPlacementTest, AWindowIsFittedInsideTheAvailableArea)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const struct
    {
        const char *name;
        QRect frame;        // where the window was put
        QSize minimum;      // its minimum size
        bool keepsSize;     // it still fits as it is
    } cases[] = {
        {"already inside", QRect(area.topLeft() + QPoint(10, 10), QSize(300, 200)), QSize(), true},
        {"lower part off the screen",
         QRect(area.topLeft() + QPoint(20, area.height() - 100), QSize(300, 200)), QSize(), true},
        {"left of the screen", QRect(area.left() - 150, area.top() + 20, 300, 200), QSize(), true},
        {"taller than the screen", QRect(area.topLeft(), QSize(300, area.height() + 200)),
         QSize(), false},
        {"wider than the screen, with a minimum", QRect(area.topLeft(), QSize(area.width() + 300, 200)),
         QSize(area.width() / 2, 100), false},
    };
    for (const auto &c : cases) {
        QWidget window;
        if (c.minimum.isValid())
            window.setMinimumSize(c.minimum);
        window.setGeometry(c.frame);
        window.show();
        fitWindowToScreen(&window);
        EXPECT_TRUE(area.contains(window.frameGeometry()))
            << c.name << ": " << window.frameGeometry().x() << "," << window.frameGeometry().y()
            << " " << window.frameGeometry().width() << "x" << window.frameGeometry().height();
        if (c.keepsSize) {
            EXPECT_EQ(window.size(), c.frame.size()) << c.name;
        }
        if (c.minimum.isValid()) {
            EXPECT_GE(window.width(), c.minimum.width()) << c.name;
        }
    }
}

// The size a window first opens at leaves room for the frame the desktop puts around it
// only after it shows, so a window asked for as tall as the screen keeps its lower edge
// (a status bar, a dialog's buttons) on the screen; a small one keeps its size.
TEST(WindowPlacementTest, TheFirstSizeLeavesRoomForTheFrame)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QMargins frame = assumedWindowFrame();
    const struct
    {
        const char *name;
        QSize asked;
        QSize expected;
    } cases[] = {
        {"small", QSize(400, 300), QSize(400, 300)},
        {"as tall as the screen", QSize(400, area.height()),
         QSize(400, area.height() - frame.top() - frame.bottom())},
        {"larger than the screen", area.size() + QSize(100, 100),
         QSize(area.width() - frame.left() - frame.right(),
               area.height() - frame.top() - frame.bottom())},
    };
    for (const auto &c : cases) {
        QWidget window;
        setInitialWindowSize(&window, c.asked);
        EXPECT_EQ(window.size(), c.expected) << c.name;
        showWindowOnScreen(&window);
        EXPECT_EQ(window.size(), c.expected) << c.name << ": shown";
        EXPECT_TRUE(area.contains(window.frameGeometry())) << c.name;
        EXPECT_GE(window.geometry().top() - area.top(), frame.top())
            << c.name << ": room for the title bar";
    }
}

// A plain window closes with the platform's Close shortcut; one whose own action takes that
// shortcut (closing a tab) keeps it, so that the two never clash.
TEST(WindowPlacementTest, AWindowShownClosesWithTheCloseShortcut)
{
    const QKeySequence close = QKeySequence::keyBindings(QKeySequence::Close).value(0);
    ASSERT_FALSE(close.isEmpty());
    QWidget window;
    showWindowOnScreen(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, TestDeadline::EventMs));
    QTest::keySequence(&window, close);
    EXPECT_FALSE(window.isVisible());

    QWidget tabbed;
    int tabsClosed = 0;
    auto *closeTab = new QAction(&tabbed);
    closeTab->setShortcut(close);
    tabbed.addAction(closeTab);
    QObject::connect(closeTab, &QAction::triggered, [&] { ++tabsClosed; });
    showWindowOnScreen(&tabbed);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tabbed, TestDeadline::EventMs));
    QTest::keySequence(&tabbed, close);
    EXPECT_EQ(tabsClosed, 1);
    EXPECT_TRUE(tabbed.isVisible());
}
