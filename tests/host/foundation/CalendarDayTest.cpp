#include "CalendarDay.h"
#include "FakeClock.h"
#include "ReferenceDate.h"
#include "ScopedTimeZone.h"

#include <gtest/gtest.h>

namespace {

using TestSupport::ScopedTimeZone;
using TestSupport::UserTimeZones;

// Ordinary days, the days clocks change in the zones tried (New York 8 Mar and 1 Nov 2026,
// Auckland 5 Apr and 27 Sep 2026), year ends and a leap day.
const QDate Days[] = {QDate(2026, 3, 15),  QDate(2026, 12, 20), QDate(2026, 3, 8),
                      QDate(2026, 11, 1),  QDate(2026, 4, 5),   QDate(2026, 9, 27),
                      QDate(2026, 12, 31), QDate(2027, 1, 1),   QDate(2028, 2, 29)};

std::string where(const char *zone, const QDate &day)
{
    return std::string(zone) + " " + day.toString(Qt::ISODate).toStdString();
}

TEST(CalendarDay, ADayStoredReadsAsThatDayInEveryZone)
{
    for (const char *zone : UserTimeZones) {
        ScopedTimeZone inZone(zone);
        for (const QDate &day : Days) {
            const QDateTime stored = CalendarDay::storedDate(day);
            ASSERT_TRUE(stored.isValid()) << where(zone, day);
            EXPECT_EQ(stored.timeSpec(), Qt::UTC) << where(zone, day);
            EXPECT_EQ(CalendarDay::dayOf(stored), day) << where(zone, day);
            // As stored dictionaries keep it: whole seconds since 2001.
            EXPECT_EQ(CalendarDay::dayOf(ReferenceDate::dateFromWholeSeconds(
                          ReferenceDate::wholeSecondsFromDate(stored))),
                      day)
                << where(zone, day);
            EXPECT_EQ(
                CalendarDay::shortText(stored, QLocale(QLocale::English, QLocale::Australia)),
                QLocale(QLocale::English, QLocale::Australia).toString(day, QLocale::ShortFormat))
                << where(zone, day);
            // A period of whole days holds the day as stored, and a query over it finds it.
            EXPECT_TRUE(
                CalendarDay::inPeriod(stored, CalendarDay::startOf(day), CalendarDay::endOf(day)))
                << where(zone, day);
            EXPECT_LE(CalendarDay::queryStart(CalendarDay::startOf(day)), stored)
                << where(zone, day);
            EXPECT_GE(CalendarDay::queryEnd(CalendarDay::endOf(day)), stored) << where(zone, day);
            EXPECT_FALSE(CalendarDay::inPeriod(stored, CalendarDay::startOf(day.addDays(1)),
                                               CalendarDay::endOf(day.addDays(1))))
                << where(zone, day);
            EXPECT_FALSE(CalendarDay::inPeriod(stored, CalendarDay::startOf(day.addDays(-1)),
                                               CalendarDay::endOf(day.addDays(-1))))
                << where(zone, day);
        }
    }
    EXPECT_FALSE(CalendarDay::storedDate(QDate()).isValid());
    EXPECT_FALSE(CalendarDay::dayOf(QDateTime()).isValid());
    EXPECT_FALSE(CalendarDay::optionalDayOf(QDateTime()));
    EXPECT_TRUE(CalendarDay::shortText(QDateTime()).isEmpty());
}

TEST(CalendarDay, ADayWrittenInOneZoneIsThatDayInEveryOtherZone)
{
    const struct
    {
        const char *writer;
        const char *reader;
    } cases[] = {{"America/New_York", "Pacific/Honolulu"},
                 {"Pacific/Honolulu", "America/New_York"},
                 {"UTC", "America/New_York"},
                 {"UTC", "Pacific/Honolulu"},
                 {"Pacific/Auckland", "Pacific/Kiritimati"},
                 {"Pacific/Kiritimati", "Pacific/Auckland"},
                 // A day and more apart.
                 {"Pacific/Kiritimati", "Pacific/Honolulu"},
                 {"Pacific/Auckland", "America/New_York"},
                 {"Australia/Sydney", "America/Los_Angeles"},
                 {"Asia/Kolkata", "America/St_Johns"},
                 {"America/St_Johns", "Asia/Kolkata"}};
    for (const auto &c : cases) {
        for (const QDate &day : Days) {
            QDateTime stored;
            {
                ScopedTimeZone inZone(c.writer);
                stored = CalendarDay::storedDate(day);
            }
            ScopedTimeZone inZone(c.reader);
            EXPECT_EQ(CalendarDay::dayOf(stored), day)
                << c.writer << " to " << where(c.reader, day);
        }
    }
}

TEST(CalendarDay, APickedDayKeepsTheHourOfTheDateItReplaces)
{
    for (const char *zone : UserTimeZones) {
        ScopedTimeZone inZone(zone);
        const QDate day(2026, 3, 15);
        // A payment made at 7 pm stays as it is on its day, and is at 7 pm on another day.
        const QDateTime evening = QDateTime(day, QTime(19, 0), Qt::LocalTime).toUTC();
        EXPECT_EQ(CalendarDay::storedDate(day, evening), evening) << zone;
        const QDateTime moved = CalendarDay::storedDate(QDate(2026, 4, 5), evening);
        EXPECT_EQ(moved.toLocalTime().time(), QTime(19, 0)) << zone;
        EXPECT_EQ(CalendarDay::dayOf(moved), QDate(2026, 4, 5)) << zone;
        // A new date is the day's noon; an emptied field no date.
        EXPECT_EQ(CalendarDay::storedDate(day, QDateTime()), CalendarDay::storedDate(day)) << zone;
        EXPECT_FALSE(CalendarDay::storedDate(QDate(), evening).isValid()) << zone;
    }
    // An hour the clocks skip that day (2:30 am on 8 Mar 2026 in New York) still gives the day.
    ScopedTimeZone newYork("America/New_York");
    const QDateTime early = QDateTime(QDate(2026, 3, 1), QTime(2, 30), Qt::LocalTime).toUTC();
    const QDateTime skipped = CalendarDay::storedDate(QDate(2026, 3, 8), early);
    ASSERT_TRUE(skipped.isValid());
    EXPECT_EQ(CalendarDay::dayOf(skipped), QDate(2026, 3, 8));
}

TEST(CalendarDay, TodayIsTheLocalDayOfTheProgramsClock)
{
    // 23:30 UTC on 14 Mar is the 14th in New York and Honolulu, the 15th in Auckland.
    FakeClock clock(QDateTime(QDate(2026, 3, 14), QTime(23, 30), Qt::UTC));
    const struct
    {
        const char *zone;
        QDate today;
    } cases[] = {{"America/New_York", QDate(2026, 3, 14)},
                 {"Pacific/Honolulu", QDate(2026, 3, 14)},
                 {"UTC", QDate(2026, 3, 14)},
                 {"Pacific/Auckland", QDate(2026, 3, 15)},
                 {"Pacific/Kiritimati", QDate(2026, 3, 15)}};
    for (const auto &c : cases) {
        ScopedTimeZone inZone(c.zone);
        EXPECT_EQ(CalendarDay::today(), c.today) << c.zone;
    }
}

} // namespace
