/*
 * Saves a screenshot of each small control of the kit. Each case builds its control and sets a
 * sample text, colour or content. The loop puts the control in a frame with 12-pixel margins and
 * gives it a minimum size before the picture is taken. A case passes only when saveScreenshot
 * returns a non-empty path.
 */
#include "Screenshots.h"
#include "UikitTestSupport.h"
#include "ZVBRColoredStackView.h"
#include "ZVBRColoredView.h"
#include "ZVBRContainerView.h"
#include "ZVBRCurrencyTextField.h"
#include "ZVBRHorizontalLineSeparatorView.h"
#include "ZVBRLoadingView.h"
#include "ZVBRSeparatorLabel.h"
#include "ZVBRWindowStayOnTopButton.h"
#include "ZVWGButton.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

// One picture per small control of the kit, each in a frame of the size a form gives it.
TEST(KitGallery, EverySmallControlHasAPicture)
{
    // make returns a widget with no parent; addWidget reparents it to the frame, which deletes it
    // at the end of each iteration.
    const struct
    {
        const char *name;
        std::function<QWidget *()> make;
        QSize size;
    } cases[] = {
        {"ZVWGButton",
         [] {
             auto *button = new ZVWGButton;
             button->setText(QStringLiteral("Add line"));
             return button;
         },
         {120, 32}},
        {"ZVBRHorizontalLineSeparatorView",
         [] { return new ZVBRHorizontalLineSeparatorView; },
         {240, 1}},
        {"ZVBRSeparatorLabel",
         [] { return new ZVBRSeparatorLabel(QStringLiteral("Totals")); },
         {240, 24}},
        {"ZVBRCurrencyTextField",
         [] {
             auto *field = new ZVBRCurrencyTextField;
             field->setText(QStringLiteral("1,234.50"));
             return field;
         },
         {160, 26}},
        {"ZVBRColoredView",
         [] { return new ZVBRColoredView(QColor(QStringLiteral("#dde8f4"))); },
         {160, 60}},
        {"ZVBRColoredStackView",
         [] {
             auto *stack = new ZVBRColoredStackView;
             stack->setBackgroundColor(QColor(QStringLiteral("#f4ecdd")));
             return stack;
         },
         {160, 60}},
        {"ZVBRLoadingView", [] { return new ZVBRLoadingView; }, {200, 120}},
        {"ZVBRWindowStayOnTopButton", [] { return new ZVBRWindowStayOnTopButton; }, {40, 32}},
        {"ZVBRContainerView",
         [] {
             auto *container = new ZVBRContainerView;
             container->setBackgroundColor(QColor(230, 230, 230));
             // The container receives a label as its content, so the picture shows the content
             // laid out inside the background.
             container->setContentView(new QLabel(QStringLiteral("Content of the container")));
             return container;
         },
         {240, 80}},
    };
    for (const auto &c : cases) {
        QWidget frame;
        auto *layout = new QVBoxLayout(&frame);
        layout->setContentsMargins(12, 12, 12, 12);
        QWidget *control = c.make();
        // Through the layout the frame is at least this size plus 12 pixels on every side, so the
        // 120 by 32 button gets a frame of at least 144 by 56.
        control->setMinimumSize(c.size);
        layout->addWidget(control);
        EXPECT_FALSE(TestSupport::saveScreenshot(&frame, QString::fromLatin1(c.name)).isEmpty())
            << c.name;
    }
}

} // namespace
