#include "DateTyping.h"

#include "FakeClock.h"
#include "TestDeadline.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDateEdit>
#include <QPointer>
#include <QTest>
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
        // Regions whose own calendar is not the Gregorian one the field shows: the year typed
        // is the year shown, never one of the Buddhist or Persian calendar.
        {"th_TH", false, "13/12/25", QDate(2025, 12, 13), E::Return},
        {"th_TH", false, "1/2/2025", QDate(2025, 2, 1), E::LeavingField},
        {"th_TH", true, "1/2/25", QDate(2025, 2, 1), E::Return},
        {"fa_IR", false, "\u06F2\u06F0\u06F2\u06F5/\u06F1\u06F2/\u06F1\u06F3", QDate(2025, 12, 13), E::Return},
        {"fa_IR", false, "2025/2/1", QDate(2025, 2, 1), E::LeavingField},
    };
    std::vector<Case> chosen;
    for (const Case &c : all) {
        if (fieldCanShowNone || !c.fromNone)
            chosen.push_back(c);
    }
    return chosen;
}

std::string describe(const Case &c, const char *field)
{
    return std::string(field) + ", " + c.locale + ", \"" + c.typed + "\" typed into a field showing "
        + (c.fromNone ? "no date" : "3 Mar 2024") + ", ended by "
        + (c.ending == Ending::Return ? "Return" : "leaving the field");
}

void type(QDateEdit *field, const QString &text, Ending ending)
{
    QWidget *window = field->window();
    if (!window->isVisible())
        window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, TestDeadline::EventMs));
    field->setFocus(Qt::TabFocusReason);
    TestSupport::typeText(field, text);
    if (ending == Ending::Return)
        QTest::keyClick(field, Qt::Key_Return);
    else
        field->clearFocus();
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
        if (field && expected)
            EXPECT_EQ(field->date(), *expected) << name << ": the field shows " << field->text().toStdString();
        if (field && !c.expected.isValid())
            EXPECT_FALSE(field->text().contains(QString::fromUtf8(c.typed))) << name << ": the field shows "
                                                                              << field->text().toStdString();
    }
    QLocale::setDefault(locale);
}

} // namespace DateTyping
