#include "DateTyping.h"

#include "FakeClock.h"
#include "TestDeadline.h"
#include "TestSupport.h"

#include "CalendarDay.h"
#include "DateField.h"

#include <algorithm>

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace DateTyping {

QDateTime now()
{
    return QDateTime(QDate(2026, 12, 13), QTime(9, 0), Qt::UTC);
}

QDate startDate()
{
    return QDate(2024, 3, 3);
}

std::vector<Case> cases(bool fieldCanShowNone)
{
    using E = Ending;
    const QDate refused;
    const std::vector<Case> all = {
        {"en_AU", false, "13/12/25", QDate(2025, 12, 13), E::Return},
        {"en_AU", false, "1/2/25", QDate(2025, 2, 1), E::LeavingField},
        {"en_AU", false, "01/02/2025", QDate(2025, 2, 1), E::Return},
        {"en_AU", false, "13/12/2025", QDate(2025, 12, 13), E::LeavingField},
        {"en_AU", false, "1/2/47", QDate(1947, 2, 1), E::Return},
        {"en_AU", false, "31/2/25", refused, E::Return},
        {"en_AU", false, "12/13/25", refused, E::LeavingField},
        {"en_AU", false, "abc", refused, E::Return},
        {"en_AU", true, "1/2/25", QDate(2025, 2, 1), E::Return},
        {"en_AU", true, "13/12/2025", QDate(2025, 12, 13), E::LeavingField},
        {"en_AU", true, "1/2/", refused, E::Return},
        {"en_US", false, "12/13/25", QDate(2025, 12, 13), E::Return},
        {"en_US", false, "2/1/25", QDate(2025, 2, 1), E::LeavingField},
        {"en_US", false, "02/01/2025", QDate(2025, 2, 1), E::Return},
        {"en_US", false, "13/12/25", refused, E::Return},
        {"en_US", true, "2/1/25", QDate(2025, 2, 1), E::LeavingField},
        {"de_DE", false, "01.02.25", QDate(2025, 2, 1), E::Return},
        {"de_DE", false, "1.2.25", QDate(2025, 2, 1), E::LeavingField},
        {"de_DE", false, "13.12.2025", QDate(2025, 12, 13), E::Return},
        {"de_DE", false, "32.1.25", refused, E::LeavingField},
        {"de_DE", true, "01.02.25", QDate(2025, 2, 1), E::Return},
        {"en_GB", false, "13/12/25", QDate(2025, 12, 13), E::LeavingField},
        {"en_GB", false, "1/2/25", QDate(2025, 2, 1), E::Return},
        {"en_GB", false, "01/02/2025", QDate(2025, 2, 1), E::LeavingField},
        {"en_GB", false, "13/13/2025", refused, E::Return},
        {"en_GB", true, "1/2/25", QDate(2025, 2, 1), E::LeavingField},
        // Typing ended by Tab, Shift+Tab or a click elsewhere stores at once, from a date and
        // from no date.
        {"en_AU", false, "1/2/25", QDate(2025, 2, 1), E::Tab},
        {"en_AU", false, "13/12/25", QDate(2025, 12, 13), E::Tab},
        {"en_AU", false, "13/12/2025", QDate(2025, 12, 13), E::Backtab},
        {"en_AU", false, "1/2/2025", QDate(2025, 2, 1), E::ClickElsewhere},
        {"en_AU", false, "31/2/25", refused, E::Tab},
        {"en_AU", true, "1/2/25", QDate(2025, 2, 1), E::Tab},
        {"en_AU", true, "13/12/2025", QDate(2025, 12, 13), E::Backtab},
        // The year in two digits or four, whatever the field shows.
        {"en_US", false, "12/13/2026", QDate(2026, 12, 13), E::Tab},
        {"en_US", false, "12/13/26", QDate(2026, 12, 13), E::Return},
        {"en_US", false, "9/1/2026", QDate(2026, 9, 1), E::Return},
        {"en_US", false, "9/1/26", QDate(2026, 9, 1), E::ClickElsewhere},
        {"en_US", true, "12/13/2026", QDate(2026, 12, 13), E::Tab},
        {"fr_FR", false, "14/12/26", QDate(2026, 12, 14), E::Return},
        {"fr_FR", false, "01/09/26", QDate(2026, 9, 1), E::Tab},
        {"fr_FR", false, "1/9/2026", QDate(2026, 9, 1), E::Backtab},
        {"fr_FR", false, "12/14/26", refused, E::Return},
        {"fr_FR", true, "14/12/2026", QDate(2026, 12, 14), E::Return},
        {"de_DE", false, "13.12.26", QDate(2026, 12, 13), E::Tab},
        // Regions whose own calendar is not the Gregorian one the field shows: the year typed
        // is the year shown, never one of the Buddhist or Persian calendar.
        {"th_TH", false, "13/12/25", QDate(2025, 12, 13), E::Return},
        {"th_TH", false, "1/2/2025", QDate(2025, 2, 1), E::LeavingField},
        {"th_TH", true, "1/2/25", QDate(2025, 2, 1), E::Return},
        {"fa_IR", false, "\u06F2\u06F0\u06F2\u06F5/\u06F1\u06F2/\u06F1\u06F3", QDate(2025, 12, 13),
         E::Return},
        {"fa_IR", false, "2025/2/1", QDate(2025, 2, 1), E::LeavingField},
    };
    std::vector<Case> chosen;
    for (const Case &c : all) {
        if (fieldCanShowNone || !c.fromNone)
            chosen.push_back(c);
    }
    return chosen;
}

const char *describe(Ending ending)
{
    switch (ending) {
    case Ending::Return:
        return "Return";
    case Ending::LeavingField:
        return "leaving the field";
    case Ending::Tab:
        return "Tab";
    case Ending::Backtab:
        return "Shift+Tab";
    case Ending::ClickElsewhere:
        return "a click on another field";
    }
    return "?";
}

std::string describe(const Case &c, const char *field)
{
    return std::string(field) + ", " + c.locale + ", \"" + c.typed
        + "\" typed into a field showing " + (c.fromNone ? "no date" : "3 Mar 2024") + ", ended by "
        + describe(c.ending);
}

namespace {

// Another field of the window a click can go to without doing anything else: a text field
// or another spin box, never a button or a list.
QWidget *otherFieldBeside(QWidget *field)
{
    for (QWidget *w = field->nextInFocusChain(); w && w != field; w = w->nextInFocusChain()) {
        if (w->window() != field->window() || field->isAncestorOf(w) || !w->isVisible()
            || !w->isEnabled() || !(w->focusPolicy() & Qt::ClickFocus))
            continue;
        if (qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w)
            || qobject_cast<QAbstractSpinBox *>(w))
            return w;
    }
    return nullptr;
}

void enter(QDateEdit *field)
{
    QWidget *window = field->window();
    if (!window->isVisible())
        window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, TestDeadline::EventMs));
    field->setFocus(Qt::TabFocusReason);
}

void end(QDateEdit *field, Ending ending)
{
    switch (ending) {
    case Ending::Return:
        QTest::keyClick(field, Qt::Key_Return);
        break;
    case Ending::LeavingField:
        field->clearFocus();
        break;
    case Ending::Tab:
        QTest::keyClick(field, Qt::Key_Tab);
        break;
    case Ending::Backtab:
        QTest::keyClick(field, Qt::Key_Backtab, Qt::ShiftModifier);
        break;
    case Ending::ClickElsewhere:
        if (QWidget *other = otherFieldBeside(field))
            QTest::mouseClick(other, Qt::LeftButton, Qt::NoModifier,
                              QPoint(2, other->height() / 2));
        else
            field->clearFocus();
        break;
    }
}

} // namespace

void type(QDateEdit *field, const QString &text, Ending ending)
{
    enter(field);
    TestSupport::typeText(field, text);
    end(field, ending);
    if (ending == Ending::Tab || ending == Ending::Backtab) {
        EXPECT_FALSE(field->hasFocus()) << describe(ending) << " does not leave the field";
    }
    // What the key set going on its way (a table's editor takes the date on the next turn).
    QCoreApplication::sendPostedEvents();
}

void expectTypedDatesStored(const char *fieldName, bool fieldCanShowNone, const FieldOpener &open)
{
    const QLocale locale;
    FakeClock clock(now());
    for (const Case &c : cases(fieldCanShowNone)) {
        const std::string name = describe(c, fieldName);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        const OpenField opened = open(c.fromNone);
        if (!opened.field) {
            ADD_FAILURE() << name << ": the field did not open";
            continue;
        }
        QPointer<QDateEdit> field(opened.field);
        const std::optional<QDate> held = c.fromNone ? std::nullopt : std::optional<QDate>(startDate());
        const std::optional<QDate> before = opened.stored();
        if (before != held) {
            ADD_FAILURE() << name << ": the record before the typing holds "
                          << (before ? before->toString(Qt::ISODate).toStdString() : "no date");
            continue;
        }
        type(field, QString::fromUtf8(c.typed), c.ending);
        const std::optional<QDate> expected = c.expected.isValid() ? std::optional<QDate>(c.expected) : held;
        const std::optional<QDate> stored = opened.stored();
        EXPECT_EQ(stored, expected) << name << ": stored "
                                    << (stored ? stored->toString(Qt::ISODate).toStdString() : "no date");
        if (field && expected) {
            EXPECT_EQ(field->date(), *expected) << name << ": the field shows " << field->text().toStdString();
        }
        if (field && !c.expected.isValid()) {
            EXPECT_FALSE(field->text().contains(QString::fromUtf8(c.typed))) << name << ": the field shows "
                                                                              << field->text().toStdString();
            auto *dateField = qobject_cast<DateField *>(field.data());
            EXPECT_TRUE(dateField && !dateField->refusal().isEmpty())
                << name << ": the refusal is not told";
        }
    }
    QLocale::setDefault(locale);
}

namespace {

struct Way
{
    std::string name;
    bool fromNone;
    std::function<void(DateField *)> perform;
    std::optional<QDate> expected;
    bool refused = false; // the field keeps the date it held, sends nothing and tells why
};

// The date `steps` steps away in the field's first section (the one Tab selects on entering):
// a section steps within its own range (the day within its month, the month within its year),
// as a date edit steps it.
QDate stepped(const DateField *field, const QDate &from, int steps)
{
    const QString format = field->displayFormat();
    for (const QChar c : format) {
        if (c == QLatin1Char('d'))
            return QDate(from.year(), from.month(),
                         std::clamp(from.day() + steps, 1, from.daysInMonth()));
        if (c == QLatin1Char('M')) {
            const int month = std::clamp(from.month() + steps, 1, 12);
            return QDate(from.year(), month,
                         std::min(from.day(), QDate(from.year(), month, 1).daysInMonth()));
        }
        if (c == QLatin1Char('y'))
            return from.addYears(steps);
    }
    return QDate();
}

QString shortForm(const QLocale &locale, const QDate &date, bool wholeYear)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    format.replace(QLatin1String("yyyy"), QLatin1String("yy"));
    if (wholeYear)
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return locale.toString(date, format);
}

void key(DateField *field, Qt::Key k)
{
    enter(field);
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClick(field, k);
}

void wheel(DateField *field, int notches)
{
    enter(field);
    const QPointF inside(field->width() / 4.0, field->height() / 2.0);
    QWheelEvent event(inside, field->mapToGlobal(inside), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(field, &event);
}

// The calendar the field shows for a pick: its drop-down's, or the one that opens beside it.
QCalendarWidget *openCalendar(DateField *field)
{
    if (field->calendarPopup())
        return field->calendarWidget();
    enter(field);
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(4, field->height() / 2));
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || top == field->window())
            continue;
        if (auto *calendar = top->findChild<QCalendarWidget *>(); calendar && calendar->isVisible())
            return calendar;
    }
    return nullptr;
}

void pick(DateField *field, const QDate &day)
{
    QCalendarWidget *calendar = openCalendar(field);
    ASSERT_TRUE(calendar) << "no calendar opens";
    calendar->setSelectedDate(day);
    emit calendar->clicked(day);
}

std::vector<Way> waysInto(DateField *field, const QLocale &locale)
{
    const QDate typed(2025, 2, 1);
    const QDate held = startDate();
    const QString shortYear = shortForm(locale, typed, false);
    const QString wholeYear = shortForm(locale, typed, true);
    const auto typing = [](const QString &text, Ending ending) {
        return [text, ending](DateField *f) { type(f, text, ending); };
    };
    std::vector<Way> ways = {
        {"\"" + shortYear.toStdString() + "\" and Return", false, typing(shortYear, Ending::Return),
         typed},
        {"\"" + wholeYear.toStdString() + "\" and Tab", false, typing(wholeYear, Ending::Tab),
         typed},
        {"\"" + shortYear.toStdString() + "\" and Shift+Tab", false,
         typing(shortYear, Ending::Backtab), typed},
        {"\"" + wholeYear.toStdString() + "\" and a click elsewhere", false,
         typing(wholeYear, Ending::ClickElsewhere), typed},
        {"\"" + wholeYear.toStdString() + "\" and the field left", false,
         typing(wholeYear, Ending::LeavingField), typed},
        {"\"31/31/31\" and Tab", false, typing(QStringLiteral("31/31/31"), Ending::Tab), held,
         true},
        {"\"1/2/\" and Return", false, typing(QStringLiteral("1/2/"), Ending::Return), held, true},
        {"Up", false, [](DateField *f) { key(f, Qt::Key_Up); }, stepped(field, held, 1)},
        {"Down", false, [](DateField *f) { key(f, Qt::Key_Down); }, stepped(field, held, -1)},
        {"PageUp", false, [](DateField *f) { key(f, Qt::Key_PageUp); }, stepped(field, held, 10)},
        {"PageDown", false, [](DateField *f) { key(f, Qt::Key_PageDown); },
         stepped(field, held, -10)},
        {"the wheel one notch up", false, [](DateField *f) { wheel(f, 1); },
         stepped(field, held, 1)},
        {"the wheel one notch down", false, [](DateField *f) { wheel(f, -1); },
         stepped(field, held, -1)},
        {"a day picked in the calendar", false, [typed](DateField *f) { pick(f, typed); }, typed},
    };
    if (field->canBeEmpty()) {
        ways.push_back({"\"None\": the text emptied and Return", false,
                        [](DateField *f) {
                            enter(f);
                            QTest::keyClick(f, Qt::Key_Backspace);
                            end(f, Ending::Return);
                        },
                        std::nullopt});
    }
    if (field->canHoldNoDate()) {
        ways.push_back({"\"" + shortYear.toStdString() + "\" over \"None\" and Tab", true,
                        typing(shortYear, Ending::Tab), typed});
        ways.push_back({"\"" + wholeYear.toStdString() + "\" over \"None\" and Shift+Tab", true,
                        typing(wholeYear, Ending::Backtab), typed});
        ways.push_back({"Up from \"None\"", true, [](DateField *f) { key(f, Qt::Key_Up); },
                        CalendarDay::today()});
        ways.push_back({"a day picked in the calendar over \"None\"", true,
                        [typed](DateField *f) { pick(f, typed); }, typed});
    }
    return ways;
}

} // namespace

void expectEveryWayIn(DateField *field, const std::string &name,
                      const std::function<void()> &settle)
{
    QPointer<DateField> guarded(field);
    const std::optional<QDate> original = field->dateValue();
    // Return in a dialog's field, once the field has read it, goes on to the dialog's default
    // button, as desktop dialogs do: the walk tries the field alone, so the dialog stays open.
    std::vector<std::pair<QPointer<QPushButton>, std::pair<bool, bool>>> defaults;
    for (QPushButton *button : field->window()->findChildren<QPushButton *>()) {
        if (!button->isDefault() && !button->autoDefault())
            continue;
        defaults.push_back({button, {button->isDefault(), button->autoDefault()}});
        button->setDefault(false);
        button->setAutoDefault(false);
    }
    const auto restoreDefaults = qScopeGuard([&defaults] {
        for (const auto &[button, was] : defaults) {
            if (!button)
                continue;
            button->setAutoDefault(was.second);
            button->setDefault(was.first);
        }
    });
    for (const char *localeName : WayLocales) {
        const QLocale locale {QString::fromLatin1(localeName)};
        if (!guarded)
            break;
        field->setLocale(locale);
        for (const Way &way : waysInto(field, locale)) {
            if (!guarded)
                break;
            const std::string what = name + ", " + localeName + ", " + way.name;
            field->setDateValue(way.fromNone ? std::nullopt : std::optional<QDate>(startDate()));
            QSignalSpy actions(field, &DateField::action);
            way.perform(field);
            QCoreApplication::sendPostedEvents();
            if (settle)
                settle();
            if (!guarded) {
                ADD_FAILURE() << what << ": the field went away";
                break;
            }
            const std::optional<QDate> holds = field->dateValue();
            EXPECT_EQ(holds, way.expected)
                << what << ": the field holds "
                << (holds ? holds->toString(Qt::ISODate).toStdString() : "no date")
                << " and shows \"" << field->text().toStdString() << "\"";
            EXPECT_EQ(actions.count(), way.refused ? 0 : 1)
                << what << ": the field's action sent " << actions.count() << " times";
            if (way.refused) {
                EXPECT_FALSE(field->refusal().isEmpty()) << what << ": the refusal is not told";
            }
            // Leave the field before the next way enters it anew.
            if (field->hasFocus())
                field->clearFocus();
        }
    }
    if (!guarded)
        return;
    // Back to what it held, by the keys, so the screen stores what it stored before.
    field->unsetLocale();
    field->setDateValue(startDate());
    enter(field);
    if (original) {
        TestSupport::typeText(field, field->locale().toString(*original, field->displayFormat()));
        QTest::keyClick(field, Qt::Key_Return);
    } else if (field->canBeEmpty()) {
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClick(field, Qt::Key_Return);
    } else {
        // No key empties it: the program's way, which the screen does not hear.
        field->setDateValue(std::nullopt);
    }
    field->clearFocus();
    QCoreApplication::sendPostedEvents();
    if (settle)
        settle();
}

} // namespace DateTyping
