#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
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
        if (c.keepsSize)
            EXPECT_EQ(window.size(), c.frame.size()) << c.name;
        if (c.minimum.isValid())
            EXPECT_GE(window.width(), c.minimum.width()) << c.name;
    }
}
