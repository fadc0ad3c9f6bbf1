#include "DateReader.h"
#include "FakeClock.h"
#include "InvisibleMarks.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// What is typed is read without the invisible marks the locale's own text carries or a paste
// brings, and in the locale's digits or Latin ones.
TEST(DateReader, ReadsDatesWithoutTheirInvisibleMarksInEveryScriptsDigits)
{
    FakeClock clock {QDateTime(QDate(2026, 12, 13), QTime(9, 0), Qt::UTC)};
    const struct
    {
        const char *locale;
        const char16_t *typed;
    } cases[] = {
        {"ar_EG", u"١٥/١٢/٢٠٢٦"},
        {"ar_EG", u"15/12/2026"},
        {"ar_EG", u"١٥\u200F/١٢\u200F/٢٠٢٦"}, // the field's own text
        {"ar_AE", u"15/12/2026"},
        {"ar_SA", u"\u061C١٥/١٢/٢٠٢٦"},
        {"fa_IR", u"۲۰۲۶/۱۲/۱۵"},
        {"fa_IR", u"2026/12/15"},
        {"he_IL", u"\u200F15.12.2026"},
        {"en_AU", u"\uFEFF15/12/2026\u200B"}, // pasted with a byte-order mark and a zero-width space
        {"de_DE", u"15.\u200E12.\u200E2026"},
        {"hi_IN", u"१५/१२/२०२६"},
    };
    for (const auto &c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        const auto read = DateReader::read(typed, QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(read, std::optional<QDate>(QDate(2026, 12, 15)))
            << c.locale << " \"" << typed.toStdString() << "\"";
    }
    // Marks alone are no date; the joiners that shape letters are no mark.
    EXPECT_FALSE(DateReader::read(QStringLiteral("\u200F\u200E"), QLocale(QStringLiteral("ar_EG"))));
    EXPECT_EQ(InvisibleMarks::removed(QStringLiteral("a\u200Cb\u200Dc\u200Fd")), QStringLiteral("a\u200Cb\u200Dcd"));
}

} // namespace
