#include "ZVBRPopover.h"
#include "TestDeadline.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A dialog with a field that has the keyboard and a button the popover opens beside. A popover
// leaves the keyboard focus in the window that opened it, so what the user types reaches
// that window's field.
class PopoverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto *layout = new QVBoxLayout(&dialog);
        field = new QLineEdit;
        button = new QPushButton(QStringLiteral("Serial Numbers..."));
        layout->addWidget(field);
        layout->addWidget(button);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, TestDeadline::EventMs));
        field->setFocus();
        popover = new ZVBRPopover(&dialog);
        popover->setContentView(new QLineEdit);
        popover->showRelativeToView(button, ZVBRPopover::BelowEdge);
        ASSERT_TRUE(popover->isShown());
    }

    QDialog dialog;
    QLineEdit *field = nullptr;
    QPushButton *button = nullptr;
    ZVBRPopover *popover = nullptr;
};

TEST_F(PopoverTest, EscapeClosesThePopoverFirstThenCancelsTheDialog)
{
    QSignalSpy closed(popover, &ZVBRPopover::popoverDidClose);
    QSignalSpy rejected(&dialog, &QDialog::rejected);

    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(popover->isShown()) << "Escape leaves the popover open";
    EXPECT_EQ(closed.count(), 1);
    EXPECT_TRUE(dialog.isVisible()) << "Escape with a popover open closes only the popover";
    EXPECT_EQ(rejected.count(), 0);

    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 1) << "Escape with no popover open cancels the dialog";
}

TEST_F(PopoverTest, TypingGoesOnToTheFieldWithThePopoverOpen)
{
    QTest::keyClicks(field, QStringLiteral("Smi"));
    EXPECT_EQ(field->text(), QStringLiteral("Smi"));
    EXPECT_TRUE(popover->isShown());
}

} // namespace
