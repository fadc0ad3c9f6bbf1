/*
 * Checks the conversions between QDateTime and seconds counted from a fixed reference date, as
 * double, Decimal, stored values of several kinds, and clamped 32-bit whole seconds. Each table
 * case is run in both directions where the conversion allows. It also checks how Clock::current()
 * switches to a FakeClock for that clock's lifetime and falls back to the system clock.
 */
#include "Clock.h"
#include "Decimal.h"
#include "FakeClock.h"
#include "Json.h"
#include "ReferenceDate.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    // Expectations are built in UTC because every conversion back from seconds is compared
    // against, and reports, UTC.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

TEST(ReferenceDate, SecondsWithFractionBothWays)
{
    const struct
    {
        const char *name;
        QDateTime date;
        double seconds;
    } cases[] = {
        {"the reference date", utc(2001, 1, 1), 0.0},
        {"a day later", utc(2001, 1, 2), 86400.0},
        {"with milliseconds", utc(2024, 3, 1, 12, 0, 0, 250), 730987200.25},
        {"before the reference date", utc(2000, 12, 31, 23, 59, 58, 500), -1.5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(ReferenceDate::secondsFromDate(c.date), c.seconds);
        EXPECT_EQ(ReferenceDate::dateFromSeconds(c.seconds), c.date);
        EXPECT_EQ(ReferenceDate::dateFromSeconds(c.seconds).timeSpec(), Qt::UTC);
        EXPECT_EQ(ReferenceDate::dateFromDecimalSeconds(ReferenceDate::decimalSecondsFromDate(c.date)), c.date);
    }
    // The decimal form keeps the fraction exactly as written, with no binary rounding digits.
    EXPECT_EQ(ReferenceDate::decimalSecondsFromDate(utc(2024, 3, 1, 12, 0, 0, 250)).toString(),
              QStringLiteral("730987200.25"));
    // A date given in another zone is the same instant.
    const QDateTime zoned(QDate(2001, 1, 1), QTime(2, 0), Qt::OffsetFromUTC, 7200);
    // 02:00 at +2 hours is the reference instant itself, so it converts to 0.
    EXPECT_DOUBLE_EQ(ReferenceDate::secondsFromDate(zoned), 0.0);
}

TEST(ReferenceDate, NoDateAndOutOfRangeValues)
{
    // An invalid date converts to zero rather than to an error.
    EXPECT_DOUBLE_EQ(ReferenceDate::secondsFromDate(QDateTime()), 0.0);
    EXPECT_TRUE(ReferenceDate::decimalSecondsFromDate(QDateTime()).isZero());
    // NaN, infinity and values too large for a date all give an invalid QDateTime.
    EXPECT_FALSE(ReferenceDate::dateFromSeconds(qQNaN()).isValid());
    EXPECT_FALSE(ReferenceDate::dateFromSeconds(qInf()).isValid());
    EXPECT_FALSE(ReferenceDate::dateFromSeconds(1e300).isValid());
    EXPECT_FALSE(ReferenceDate::dateFromDecimalSeconds(Decimal::fromString(u"1e100").value()).isValid());
}

TEST(ReferenceDate, StoredValuesOfAnyNumericKind)
{
    const QDateTime expected = utc(2001, 1, 1, 0, 0, 1, 500);
    const struct
    {
        const char *name;
        QVariant value;
        QDateTime expected;
    } cases[] = {
        {"JSON decimal", Json::parse("1.5").value, expected},
        {"double", 1.5, expected},
        {"integer", QVariant::fromValue(qint64(60)), utc(2001, 1, 1, 0, 1)},
        {"numeric text", QStringLiteral("1.5"), expected},
        {"JSON null", Json::null(), QDateTime()},
        {"missing", QVariant(), QDateTime()},
        {"not a number", QStringLiteral("soon"), QDateTime()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReferenceDate::dateFromValue(c.value), c.expected);
    }
}

TEST(ReferenceDate, WholeSecondsTruncateTowardZero)
{
    constexpr qint32 max = std::numeric_limits<qint32>::max();
    constexpr qint32 min = std::numeric_limits<qint32>::min();
    const struct
    {
        const char *name;
        QDateTime date;
        qint32 seconds;
    } cases[] = {
        {"no date", QDateTime(), 0},
        {"whole", utc(2001, 1, 1, 0, 1), 60},
        {"fraction dropped", utc(2001, 1, 1, 0, 0, 1, 999), 1},
        {"negative fraction dropped toward zero", utc(2000, 12, 31, 23, 59, 58, 500), -1},
        {"largest", utc(2069, 1, 19, 3, 14, 7), max},
        {"beyond the largest is held", utc(2100, 1, 1), max},
        {"before the smallest is held", utc(1900, 1, 1), min},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReferenceDate::wholeSecondsFromDate(c.date), c.seconds);
    }
    // Zero means no date in both directions, so the exact reference instant has no whole-seconds
    // form.
    EXPECT_FALSE(ReferenceDate::dateFromWholeSeconds(0).isValid());
    EXPECT_EQ(ReferenceDate::dateFromWholeSeconds(60), utc(2001, 1, 1, 0, 1));
    EXPECT_EQ(ReferenceDate::dateFromWholeSeconds(-86400), utc(2000, 12, 31));
    EXPECT_EQ(ReferenceDate::dateFromWholeSeconds(max), utc(2069, 1, 19, 3, 14, 7));
}

TEST(Clock, FakeClockIsCurrentWhileItLives)
{
    // The clock in place before is remembered to show the FakeClock restores it when it goes.
    Clock *before = &Clock::current();
    {
        FakeClock clock(utc(2024, 5, 1, 8));
        EXPECT_EQ(&Clock::current(), &clock);
        EXPECT_EQ(Clock::current().now(), utc(2024, 5, 1, 8));
        // advanceSeconds(90) adds 1:30, while advance(-500) counts in milliseconds and steps back
        // half a second.
        clock.advanceSeconds(90);
        EXPECT_EQ(Clock::current().now(), utc(2024, 5, 1, 8, 1, 30));
        clock.advance(-500);
        EXPECT_EQ(Clock::current().now(), utc(2024, 5, 1, 8, 1, 29, 500));
        // Noon at +1 hour is 11:00 UTC, and now() reports it in UTC.
        clock.set(QDateTime(QDate(2024, 6, 1), QTime(12, 0), Qt::OffsetFromUTC, 3600));
        EXPECT_EQ(Clock::current().now(), utc(2024, 6, 1, 11));
        EXPECT_EQ(Clock::current().now().timeSpec(), Qt::UTC);
    }
    EXPECT_EQ(&Clock::current(), before);
}

TEST(Clock, SystemClockIsTheDefault)
{
    // Passing nullptr returns the previous clock and leaves the system clock current; the previous
    // clock is put back at the end so later tests see it.
    Clock *previous = Clock::setCurrent(nullptr);
    EXPECT_EQ(&Clock::current(), &Clock::system());
    const QDateTime now = Clock::current().now();
    EXPECT_EQ(now.timeSpec(), Qt::UTC);
    // The system clock agrees with Qt's own UTC time to within 5 seconds.
    EXPECT_LE(qAbs(now.secsTo(QDateTime::currentDateTimeUtc())), 5);
    Clock::setCurrent(previous);
}

} // namespace
