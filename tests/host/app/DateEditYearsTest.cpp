#include "DateEditYears.h"
#include "FakeClock.h"

#include <QDateEdit>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// What a date field holds after the user typed a year: the editor itself reads a two-digit
// year in the century of the date it showed, so a field that showed 1999 or "None" (1900)
// makes 25 into 1925; the field must read it as the date formatters do (2025).
TEST(DateEditYears, ATypedTwoDigitYearIsReadInTheFormattersWindow)
{
    FakeClock clock(QDateTime(QDate(2026, 12, 13), QTime(9, 0), Qt::UTC));
    const struct
    {
        const char *name;
        const char *format;
        QDate editorRead; // as the editor read the typed text
        bool typed;
        QDate expected;
    } cases[] = {
        {"typed 25 after 1999", "d/M/yy", QDate(1925, 5, 1), true, QDate(2025, 5, 1)},
        {"typed 47 after 2026", "d/M/yy", QDate(2047, 5, 1), true, QDate(1947, 5, 1)},
        {"typed 46", "dd.MM.yy", QDate(1946, 5, 1), true, QDate(2046, 5, 1)},
        {"typed 99", "M/d/yy", QDate(2099, 5, 1), true, QDate(1999, 5, 1)},
        {"already in the window", "d/M/yy", QDate(2025, 5, 1), true, QDate(2025, 5, 1)},
        {"a year written whole stays", "d/M/yyyy", QDate(1925, 5, 1), true, QDate(1925, 5, 1)},
        {"set by the program, not typed", "d/M/yy", QDate(1925, 5, 1), false, QDate(1925, 5, 1)},
        {"None stays None", "d/M/yy", QDate(1900, 1, 1), true, QDate(1900, 1, 1)},
    };
    for (const auto &c : cases) {
        QDateEdit edit;
        edit.setMinimumDate(QDate(1900, 1, 1));
        edit.setDisplayFormat(QString::fromLatin1(c.format));
        readTwoDigitYearsInWindow(&edit);
        QDate seen;
        QObject::connect(&edit, &QDateEdit::editingFinished, &edit, [&] { seen = edit.date(); });
        edit.setDate(c.editorRead);
        if (c.typed) {
            auto *line = edit.findChild<QLineEdit *>();
            ASSERT_NE(line, nullptr);
            emit line->textEdited(line->text());
        }
        emit edit.editingFinished();
        EXPECT_EQ(edit.date(), c.expected) << c.name;
        EXPECT_EQ(seen, c.expected) << c.name << ": the field's own handlers see the date read";
    }
}

} // namespace
