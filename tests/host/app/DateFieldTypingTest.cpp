#include "DateFieldTyping.h"
#include "DLDetailEditView.h"
#include "DLPObject.h"
#include "DLPObjectContext.h"
#include "DateField.h"
#include "DateTyping.h"
#include "FakeClock.h"
#include "FormLoader.h"
#include "GWOpportunity.h"
#include "GWProject.h"
#include "TestDatabase.h"
#include "TestDeadline.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using DateTyping::Ending;

// The host's own form: the start and due dates of opportunities and projects.
TEST(DateFieldTyping, HostFormDatesStoreTheDateTyped)
{
    TestDatabase db;
    const struct
    {
        const char *entity;
        const char *key;
    } fields[] = {{"Opportunity", "startDate"}, {"Opportunity", "dueDate"}, {"Project", "startDate"}, {"Project", "dueDate"}};
    for (const auto &f : fields) {
        const QString entity = QString::fromLatin1(f.entity);
        const QString key = QString::fromLatin1(f.key);
        std::unique_ptr<DLDetailEditView> form;
        std::shared_ptr<DLPObject> record;
        const std::string name = std::string(f.entity) + " " + f.key;
        DateTyping::expectTypedDatesStored(name.c_str(), true, [&](bool fromNone) {
            form.reset();
            record = db.context().createObjectForEntityNamed(entity);
            // A day is stored at noon, local time, as the form stores it.
            record->setValueForKey(fromNone ? QVariant() : QVariant(QDateTime(DateTyping::startDate(), QTime(12, 0)).toUTC()), key);
            form.reset(DLDetailEditView::detailEditItemForConfigurationIdentifier(entity, &db.context()));
            form->setModel(record);
            form->setEditable(true);
            DateTyping::OpenField opened;
            opened.field = qobject_cast<QDateEdit *>(form->editorForKey(key));
            opened.stored = [record, key]() -> std::optional<QDate> {
                const QDateTime stored = record->valueForKey(key).toDateTime();
                return stored.isValid() ? std::optional<QDate>(stored.toLocalTime().date()) : std::nullopt;
            };
            return opened;
        });
    }
}

// A plain date field with the typing: how the keys and the calendar go with it.
class DateFieldTypingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QStringLiteral("en_AU")));
        auto *layout = new QFormLayout(&window);
        other = new QLineEdit;
        field = new QDateEdit;
        field->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
        field->setMinimumDate(QDate(1900, 1, 1));
        field->setSpecialValueText(QStringLiteral("None"));
        field->setCalendarPopup(true);
        field->setDate(DateTyping::startDate());
        typing = DateFieldTyping::install(field);
        layout->addRow(QStringLiteral("Other:"), other);
        layout->addRow(QStringLiteral("Date:"), field);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, TestDeadline::EventMs));
        field->setFocus(Qt::TabFocusReason);
    }
    void TearDown() override { QLocale::setDefault(before); }

    QLocale before;
    FakeClock clock {DateTyping::now()};
    QWidget window;
    QLineEdit *other = nullptr;
    QDateEdit *field = nullptr;
    DateFieldTyping *typing = nullptr;
};

TEST_F(DateFieldTypingTest, TheFieldsOwnHandlersHearOnlyTheDateRead)
{
    QSignalSpy changed(field, &QDateEdit::dateChanged);
    QSignalSpy finished(field, &QDateEdit::editingFinished);
    QDate seen;
    QObject heard;
    QObject::connect(field, &QDateEdit::editingFinished, &heard, [&] { seen = field->date(); });
    TestSupport::typeText(field, QStringLiteral("13/12/25"));
    EXPECT_TRUE(typing->isTyping());
    EXPECT_EQ(field->text(), QStringLiteral("13/12/25")) << "the text shows as typed";
    EXPECT_EQ(changed.count(), 0) << "nothing is read while the user types";
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(typing->isTyping());
    EXPECT_EQ(field->date(), QDate(2025, 12, 13));
    ASSERT_GE(changed.count(), 1);
    for (const QList<QVariant> &signal : changed)
        EXPECT_EQ(signal.at(0).toDate(), QDate(2025, 12, 13)) << "no other date on the way";
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(seen, QDate(2025, 12, 13));
    EXPECT_EQ(field->text(), QStringLiteral("13/12/25"));
}

TEST_F(DateFieldTypingTest, EscapeBringsBackTheDateHeld)
{
    TestSupport::typeText(field, QStringLiteral("1/2/2"));
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(typing->isTyping());
    EXPECT_EQ(field->date(), DateTyping::startDate());
    EXPECT_EQ(field->text(), QStringLiteral("3/3/24"));
}

TEST_F(DateFieldTypingTest, EditingPartOfTheDateAndEmptyingIt)
{
    // The year selected with the mouse and typed over.
    QLineEdit *line = field->findChild<QLineEdit *>();
    ASSERT_NE(line, nullptr);
    QTest::mouseDClick(line, Qt::LeftButton, Qt::NoModifier, QPoint(line->width() - 4, line->height() / 2));
    line->setSelection(4, 2);
    TestSupport::typeText(field, QStringLiteral("25"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->date(), QDate(2025, 3, 3));

    // Backspace typed to the end, then a new date.
    QTest::keyClick(field, Qt::Key_End);
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(field, Qt::Key_Backspace);
    TestSupport::typeText(field, QStringLiteral("4/5/26"));
    field->clearFocus();
    EXPECT_EQ(field->date(), QDate(2026, 5, 4));

    // A field emptied shows "None" and holds no date.
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->date(), field->minimumDate());
    EXPECT_EQ(field->text(), QStringLiteral("None"));
}

TEST_F(DateFieldTypingTest, TheCalendarAndTheArrowKeysStillSetTheDate)
{
    // A day picked in the calendar, opened by its arrow while typing, replaces what was typed.
    TestSupport::typeText(field, QStringLiteral("1/2"));
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(field->width() - 6, field->height() / 2));
    QCalendarWidget *calendar = field->calendarWidget();
    ASSERT_NE(calendar, nullptr);
    EXPECT_TRUE(calendar->isVisible());
    calendar->setSelectedDate(QDate(2024, 3, 20));
    EXPECT_EQ(field->date(), QDate(2024, 3, 20));
    EXPECT_FALSE(typing->isTyping());
    calendar->window()->hide();
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->date(), QDate(2024, 3, 20));
    EXPECT_EQ(field->text(), QStringLiteral("20/3/24"));

    // An arrow key reads what was typed first, then steps a part of it as ever.
    TestSupport::typeText(field, QStringLiteral("1/2/25"));
    EXPECT_EQ(field->text(), QStringLiteral("1/2/25"));
    EXPECT_TRUE(typing->isTyping());
    QTest::keyClick(field, Qt::Key_Up);
    const QList<QDate> stepped {QDate(2025, 2, 2), QDate(2025, 3, 1), QDate(2026, 2, 1)};
    EXPECT_TRUE(stepped.contains(field->date())) << field->text().toStdString();
}

// The program's one date field, plain and able to show "None": every way into it, in each
// locale, sets the date and sends its action once, and typed junk is refused and told.
TEST(DateField, EveryWayInSetsTheDateAndSendsTheActionOnce)
{
    FakeClock clock(DateTyping::now());
    QWidget window;
    auto *layout = new QFormLayout(&window);
    auto *other = new QLineEdit;
    auto *plain = new DateField;
    auto *canBeEmpty = new DateField;
    canBeEmpty->setMinimumDate(QDate(1900, 1, 1));
    canBeEmpty->setSpecialValueText(QStringLiteral("None"));
    layout->addRow(QStringLiteral("Other:"), other);
    layout->addRow(QStringLiteral("Date:"), plain);
    layout->addRow(QStringLiteral("Extra date:"), canBeEmpty);
    window.show();
    DateTyping::expectEveryWayIn(plain, "a date field");
    DateTyping::expectEveryWayIn(canBeEmpty, "a date field that can show \"None\"");
}

TEST(DateField, TypedTextThatIsNoDateIsToldBesideTheField)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QStringLiteral("en_AU")));
    QWidget window;
    auto *layout = new QFormLayout(&window);
    auto *other = new QLineEdit;
    auto *field = new DateField;
    field->setDate(DateTyping::startDate());
    layout->addRow(QStringLiteral("Other:"), other);
    layout->addRow(QStringLiteral("Date:"), field);
    QSignalSpy actions(field, &DateField::action);
    DateTyping::type(field, QStringLiteral("31/2/25"), Ending::Tab);
    EXPECT_EQ(field->date(), DateTyping::startDate());
    EXPECT_EQ(field->text(), QStringLiteral("3/3/2024"));
    EXPECT_EQ(actions.count(), 0);
    EXPECT_TRUE(other->hasFocus()) << "Tab leaves the field all the same";
    EXPECT_EQ(field->refusal(),
              QStringLiteral("\"31/2/25\" is not a date. The field keeps 3/3/2024."));
    auto *note = field->findChild<QLabel *>(QStringLiteral("refusalNote"));
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), field->refusal());
    // A date read afterwards clears it.
    DateTyping::type(field, QStringLiteral("1/2/25"), Ending::Return);
    EXPECT_TRUE(field->refusal().isEmpty());
    EXPECT_FALSE(note->isVisible());
    QLocale::setDefault(before);
}

// A form that names a plain date edit gets the program's date field.
TEST(DateField, EveryDateFieldOfAFormIsTheProgramsDateField)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("Dates.ui"));
    QFile form(path);
    ASSERT_TRUE(form.open(QIODevice::WriteOnly));
    form.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><class>Dates</class><widget class="QWidget" name="Dates"><layout class="QVBoxLayout" name="layout">
<item><widget class="QDateEdit" name="plain"><property name="calendarPopup"><bool>true</bool></property></widget></item>
<item><widget class="DateField" name="named"/></item>
</layout></widget></ui>)");
    form.close();
    const FormLoader::Result loaded = FormLoader::load(path);
    ASSERT_TRUE(loaded.widget) << loaded.error.toStdString();
    std::unique_ptr<QWidget> widget(loaded.widget);
    for (const char *name : {"plain", "named"}) {
        auto *date = widget->findChild<QDateEdit *>(QString::fromLatin1(name));
        ASSERT_TRUE(date) << name;
        EXPECT_TRUE(qobject_cast<DateField *>(date))
            << name << " is a " << date->metaObject()->className();
    }
}

} // namespace
