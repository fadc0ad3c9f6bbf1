#include "ZVBRDatePicker.h"
#include "DateTyping.h"
#include "FakeClock.h"
#include "Screenshots.h"
#include "UikitTestSupport.h"
#include "ZVBRDatepickerPopoverViewController.h"
#include "ZVBRPluginBundle.h"
#include "ZVBRPopover.h"
#include "TestDeadline.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Enters the field with Tab, types the date whole as a user does and ends with Return.
void typeDate(ZVBRDatePicker *field, const QDate &date)
{
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(field, field->locale().toString(date, field->displayFormat()));
    QTest::keyClick(field, Qt::Key_Return);
}

class DatePickerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zvbrSetPluginBundle(
            std::shared_ptr<const Bundle>(UikitTest::productBundle(), [](const Bundle *) {}));
        window.resize(360, 120);
        auto *layout = new QFormLayout(&window);
        other = new QLineEdit;
        picker = new ZVBRDatePicker;
        layout->addRow(QStringLiteral("Reference:"), other);
        layout->addRow(QStringLiteral("Due date:"), picker);
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, TestDeadline::EventMs));
        other->setFocus();
    }
    void TearDown() override { zvbrSetPluginBundle(nullptr); }

    bool textInvisible() const
    {
        return picker->palette().color(QPalette::Active, QPalette::Text)
            == picker->palette().color(QPalette::Active, QPalette::Base);
    }
    bool popoverShown() const { return !picker->popoverWindowController()->isClosed(); }

    FakeClock clock {QDateTime(QDate(2024, 3, 14), QTime(12, 0))}; // noon here: the 14th in every zone
    QWidget window;
    QLineEdit *other = nullptr;
    ZVBRDatePicker *picker = nullptr;
};

TEST_F(DatePickerTest, EmptyFieldShowsTodayInvisiblyAndAnswersNoDate)
{
    picker->setDateValue(std::nullopt);
    EXPECT_TRUE(picker->isNil());
    EXPECT_FALSE(picker->dateValue().has_value());
    EXPECT_EQ(picker->date(), QDate(2024, 3, 14)) << "today is shown behind the blank";
    EXPECT_TRUE(textInvisible());
    EXPECT_FALSE(
        TestSupport::saveScreenshot(&window, QStringLiteral("ZVBRDatePicker-empty")).isEmpty());

    picker->setEnabled(false);
    EXPECT_FALSE(textInvisible()) << "a disabled empty field shows today in the disabled colour";
    picker->setEnabled(true);
    EXPECT_TRUE(textInvisible());

    picker->setDateValue(QDate(2024, 5, 1));
    EXPECT_FALSE(picker->isNil());
    EXPECT_EQ(picker->dateValue(), QDate(2024, 5, 1));
    EXPECT_FALSE(textInvisible());
    EXPECT_FALSE(
        TestSupport::saveScreenshot(&window, QStringLiteral("ZVBRDatePicker-date")).isEmpty());
}

TEST_F(DatePickerTest, ADateTypedWholeIsHeldAndSentOnce)
{
    window.hide();
    std::unique_ptr<QWidget> form;
    DateTyping::expectTypedDatesStored("date picker", true, [&](bool fromNone) {
        form = std::make_unique<QWidget>();
        auto *layout = new QFormLayout(form.get());
        layout->addRow(QStringLiteral("Reference:"), new QLineEdit);
        auto *field = new ZVBRDatePicker;
        layout->addRow(QStringLiteral("Due date:"), field);
        field->setDateValue(fromNone ? std::nullopt : std::optional<QDate>(DateTyping::startDate()));
        // What the field's owner stores: the date of its one action; typing refused sends none
        // and leaves an empty field empty.
        auto held = std::make_shared<std::optional<QDate>>(field->dateValue());
        auto actions = std::make_shared<int>(0);
        QObject::connect(field, &ZVBRDatePicker::action, field, [field, held, actions] {
            *held = field->dateValue();
            ++*actions;
        });
        QPointer<ZVBRDatePicker> shown(field);
        return DateTyping::OpenField {field, [shown, held, actions]() -> std::optional<QDate> {
                                          EXPECT_LE(*actions, 1) << "the action is sent once";
                                          if (shown) {
                                              EXPECT_EQ(shown->dateValue(), *held) << "the field holds what its owner heard";
                                          }
                                          return *held;
                                      }};
    });
    form.reset();
}

TEST_F(DatePickerTest, ClickingOpensTheCalendarOnlyWhenEnabled)
{
    picker->setEnabled(false);
    QTest::mouseClick(picker->findChild<QLineEdit *>(), Qt::LeftButton);
    QTest::mouseClick(picker, Qt::LeftButton);
    EXPECT_FALSE(popoverShown());
    picker->setEnabled(true);
    QTest::mouseClick(picker, Qt::LeftButton);
    EXPECT_TRUE(popoverShown());
    QTest::keyClick(picker, Qt::Key_Escape);
    EXPECT_FALSE(popoverShown());
    QTest::mouseClick(picker, Qt::LeftButton);
    ASSERT_TRUE(popoverShown());
    window.hide();
    EXPECT_FALSE(popoverShown()) << "the calendar goes with the field's window";
}

TEST_F(DatePickerTest, EachWayOfFillingTheFieldSendsItsActionOnce)
{
    const struct
    {
        const char *name;
        bool startEmpty;
        std::function<QObject *(ZVBRDatePicker *)> act; // returns the expected sender
        QDate expected;
        bool popoverStaysOpen;
    } cases[] = {
        {"typed into an empty field", true,
         [](ZVBRDatePicker *field) -> QObject * {
             typeDate(field, QDate(2024, 4, 2));
             return field;
         },
         QDate(2024, 4, 2), true},
        {"typed over a date", false,
         [](ZVBRDatePicker *field) -> QObject * {
             typeDate(field, QDate(2024, 6, 30));
             return field;
         },
         QDate(2024, 6, 30), true},
        {"picked in the calendar", true,
         [](ZVBRDatePicker *field) -> QObject * {
             field->setFocus(Qt::TabFocusReason);
             QCalendarWidget *calendar = field->popoverWindowController()->graphicalDatepicker();
             calendar->setSelectedDate(QDate(2024, 3, 20));
             emit calendar->clicked(QDate(2024, 3, 20));
             return calendar;
         },
         QDate(2024, 3, 20), false},
        {"Today", true,
         [](ZVBRDatePicker *field) -> QObject * {
             field->setFocus(Qt::TabFocusReason);
             QPushButton *today = field->popoverWindowController()->nowButton();
             QTest::mouseClick(today, Qt::LeftButton);
             return today;
         },
         QDate(2024, 3, 14), false},
    };
    for (const auto &c : cases) {
        other->setFocus();
        picker->setDateValue(c.startEmpty ? std::nullopt : std::optional<QDate>(QDate(2024, 1, 1)));
        QList<QObject *> senders;
        const auto connection = QObject::connect(picker, &ZVBRDatePicker::action,
                                                 [&](QObject *sender) { senders << sender; });
        QObject *expectedSender = c.act(picker);
        QObject::disconnect(connection);
        ASSERT_EQ(senders.size(), 1) << c.name;
        EXPECT_EQ(senders.first(), expectedSender) << c.name;
        EXPECT_FALSE(picker->isNil()) << c.name << ": the field holds the date now";
        EXPECT_EQ(picker->dateValue(), c.expected) << c.name;
        EXPECT_EQ(picker->popoverWindowController()->graphicalDatepicker()->selectedDate(),
                  c.expected)
            << c.name;
        EXPECT_EQ(popoverShown(), c.popoverStaysOpen) << c.name;
        if (QString(c.name) == QLatin1String("picked in the calendar")) {
            picker->setDateValue(std::nullopt);
            other->setFocus();
            picker->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(popoverShown());
            EXPECT_FALSE(
                TestSupport::saveScreenshot(picker->popoverWindowController()->popover(),
                                            QStringLiteral("ZVBRDatepickerPopoverViewController"))
                    .isEmpty());
        }
        picker->popoverWindowController()->close();
    }
}

TEST_F(DatePickerTest, TheCalendarOpensWhenTheFieldTakesTheFocusNotWhenFocusComesBack)
{
    const struct
    {
        const char *name;
        std::function<void(ZVBRDatePicker *)> act;
        bool opens;
    } cases[] = {
        {"tabbed into", [](ZVBRDatePicker *f) { f->setFocus(Qt::TabFocusReason); }, true},
        {"tabbed back into", [](ZVBRDatePicker *f) { f->setFocus(Qt::BacktabFocusReason); }, true},
        {"clicked", [](ZVBRDatePicker *f) { QTest::mouseClick(f, Qt::LeftButton); }, true},
        {"Alt+Down",
         [](ZVBRDatePicker *f) {
             f->setFocus();
             QTest::keyClick(f, Qt::Key_Down, Qt::AltModifier);
         },
         true},
        {"F4",
         [](ZVBRDatePicker *f) {
             f->setFocus();
             QTest::keyClick(f, Qt::Key_F4);
         },
         true},
        {"focus given back as its window is activated",
         [](ZVBRDatePicker *f) { f->setFocus(Qt::ActiveWindowFocusReason); }, false},
        {"focus given back as a menu closes",
         [](ZVBRDatePicker *f) { f->setFocus(Qt::PopupFocusReason); }, false},
        {"focus set by code", [](ZVBRDatePicker *f) { f->setFocus(); }, true},
        {"focus set by code with a reason of its own",
         [](ZVBRDatePicker *f) { f->setFocus(Qt::OtherFocusReason); }, true},
    };
    for (const auto &c : cases) {
        picker->popoverWindowController()->close();
        other->setFocus();
        c.act(picker);
        EXPECT_EQ(popoverShown(), c.opens) << c.name;
    }
}

TEST_F(DatePickerTest, FocusComingBackFromAnotherWindowOpensNoCalendar)
{
    picker->setFocus(Qt::TabFocusReason);
    picker->popoverWindowController()->close();
    ASSERT_TRUE(picker->hasFocus());
    {
        QWidget sheet;
        sheet.resize(200, 100);
        sheet.show();
        sheet.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet, TestDeadline::EventMs));
        sheet.close();
    }
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, TestDeadline::EventMs));
    ASSERT_TRUE(picker->hasFocus());
    EXPECT_FALSE(popoverShown()) << "the calendar covers the window when it is merely back";
}

TEST_F(DatePickerTest, EscapeClosesTheCalendarFirstThenCancelsTheDialog)
{
    QDialog dialog;
    auto *layout = new QFormLayout(&dialog);
    auto *field = new ZVBRDatePicker;
    layout->addRow(QStringLiteral("Due date:"), field);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, TestDeadline::EventMs));
    QTest::mouseClick(field, Qt::LeftButton);
    ASSERT_FALSE(field->popoverWindowController()->isClosed());
    QSignalSpy rejected(&dialog, &QDialog::rejected);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(field->popoverWindowController()->isClosed());
    EXPECT_TRUE(dialog.isVisible()) << "Escape with the calendar open closes only the calendar";
    EXPECT_EQ(rejected.count(), 0);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(rejected.count(), 1) << "Escape with no calendar open cancels the dialog";
}

} // namespace

namespace {

TEST(ZVBRDatePicker, ShowsTheWholeYearInTheUsersDateFormat)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::Australia));
    ZVBRDatePicker field;
    field.setDateValue(QDate(2024, 3, 9));
    EXPECT_TRUE(field.text().endsWith(QStringLiteral("2024"))) << field.text().toStdString();
    EXPECT_TRUE(field.text().startsWith(QStringLiteral("9/"))) << "day first, as in Australia";
    QLocale::setDefault(saved);
}

} // namespace
