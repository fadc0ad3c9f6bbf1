// A day stored by a user in one time zone is that day for users in every other zone.

#include "AttributeDescription.h"
#include "CalendarDay.h"
#include "DLPObject.h"
#include "DLPObjectContext.h"
#include "EntityDescription.h"
#include "EntitySchema.h"
#include "ScopedTimeZone.h"
#include "TestDatabase.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

using TestSupport::ScopedTimeZone;

// The zones a day travels between: a day apart and more (Kiritimati is UTC+14, Honolulu
// UTC-10), and the half- and three-quarter-hour zones.
struct Trip
{
    const char *storedIn;
    const char *readIn[3];
};
constexpr Trip Trips[] = {
    {"Pacific/Auckland", {"Europe/Berlin", "America/New_York", "Pacific/Honolulu"}},
    {"Pacific/Kiritimati", {"Pacific/Honolulu", "UTC", "America/St_Johns"}},
    {"Australia/Sydney", {"America/Los_Angeles", "Asia/Kathmandu", "Pacific/Kiritimati"}},
    {"Asia/Kolkata", {"America/St_Johns", "Pacific/Auckland", "America/New_York"}},
    {"Pacific/Honolulu", {"Pacific/Kiritimati", "Pacific/Chatham", "Europe/Berlin"}},
};

// Every date attribute of every entity: a day set in one zone is stored, and read back by
// another connection in three other zones, is that day. The store sets `modifyDate` itself.
TEST(StoredDays, EveryDateAttributeIsTheSameDayInEveryZone)
{
    TestDatabase db(TestDatabase::Contents::UserOnly, TestDatabase::Storage::File);
    int attributes = 0;
    // A day of the southern summer and one of the northern.
    for (const QDate &day : {QDate(2026, 12, 20), QDate(2026, 6, 21)}) {
        for (const Trip &trip : Trips) {
            QList<std::tuple<QString, QString, std::shared_ptr<DLPObject>>> stored;
            {
                ScopedTimeZone zone(trip.storedIn);
                for (const EntityDescription *entity : EntitySchema::standard().entities()) {
                    for (const AttributeDescription &attribute : entity->attributes()) {
                        if (attribute.type != AttributeType::Date
                            || attribute.name == QLatin1String("modifyDate"))
                            continue;
                        auto record = db.context().createObjectForEntityNamed(entity->name());
                        ASSERT_TRUE(record) << entity->name().toStdString();
                        ASSERT_TRUE(record->setValueForKey(QVariant(day), attribute.name))
                            << entity->name().toStdString() << "." << attribute.name.toStdString();
                        stored.append({entity->name(), attribute.name, record});
                    }
                }
                ASSERT_TRUE(db.context().saveChanges()) << db.context().lastError().toStdString();
            }
            attributes = int(stored.size());
            for (const char *readIn : trip.readIn) {
                ScopedTimeZone zone(readIn);
                auto other = db.openAnotherContext();
                ASSERT_TRUE(other);
                for (const auto &[entity, attribute, record] : stored) {
                    const auto read
                        = other->objectForEntityNamed(entity, record->primaryKeyValue());
                    ASSERT_TRUE(read) << entity.toStdString();
                    const QDate readDay
                        = CalendarDay::dayOf(read->valueForKey(attribute).toDateTime());
                    EXPECT_EQ(readDay, day)
                        << entity.toStdString() << "." << attribute.toStdString() << " stored in "
                        << trip.storedIn << " on " << day.toString(Qt::ISODate).toStdString()
                        << ", read in " << readIn << " as "
                        << readDay.toString(Qt::ISODate).toStdString();
                }
            }
        }
    }
    EXPECT_GT(attributes, 20) << "the date attributes of the schema were not found";
}

// A day attribute keeps the day whatever moment is written into it: "now" at nine in the
// morning, or a picked day at that hour, is the day before where it is read a day behind.
TEST(StoredDays, ADayAttributeKeepsTheDayOfTheMomentWrittenInIt)
{
    TestDatabase db(TestDatabase::Contents::UserOnly, TestDatabase::Storage::File);
    const QDate day(2026, 12, 16);
    int days = 0;
    for (const auto &[writtenIn, readIn] : {std::pair {"Australia/Sydney", "America/New_York"},
                                            std::pair {"Pacific/Kiritimati", "Pacific/Pago_Pago"},
                                            std::pair {"Pacific/Apia", "Etc/GMT+12"}}) {
        QList<std::tuple<QString, QString, std::shared_ptr<DLPObject>>> written;
        {
            ScopedTimeZone zone(writtenIn);
            const QDateTime nineInTheMorning(day, QTime(9, 0), QTimeZone::systemTimeZone());
            for (const EntityDescription *entity : EntitySchema::standard().entities()) {
                for (const AttributeDescription &attribute : entity->attributes()) {
                    if (!attribute.day)
                        continue;
                    auto record = db.context().createObjectForEntityNamed(entity->name());
                    ASSERT_TRUE(record->setValueForKey(nineInTheMorning, attribute.name));
                    written.append({entity->name(), attribute.name, record});
                }
            }
            ASSERT_TRUE(db.context().saveChanges()) << db.context().lastError().toStdString();
        }
        days = int(written.size());
        ScopedTimeZone zone(readIn);
        auto other = db.openAnotherContext();
        ASSERT_TRUE(other);
        for (const auto &[entity, attribute, record] : written) {
            const auto read = other->objectForEntityNamed(entity, record->primaryKeyValue());
            ASSERT_TRUE(read);
            EXPECT_EQ(CalendarDay::dayOf(read->valueForKey(attribute).toDateTime()), day)
                << entity.toStdString() << "." << attribute.toStdString() << " written in "
                << writtenIn << ", read in " << readIn;
        }
    }
    EXPECT_GE(days, 7) << "the schema's days were not found";
}

// A day stored by an earlier version (noon of the day in the writer's zone) still reads as
// that writer's day where it did before, and a moment reads as the local day it falls on.
TEST(StoredDays, DaysStoredByEarlierVersionsAndMomentsReadAsBefore)
{
    const QDate day(2026, 12, 20);
    for (const char *zone : TestSupport::UserTimeZones) {
        ScopedTimeZone inZone(zone);
        const QDateTime earlier = QDateTime(day, QTime(12, 0), Qt::LocalTime).toUTC();
        EXPECT_FALSE(CalendarDay::isDay(earlier) && QByteArray(zone) != "UTC") << zone;
        EXPECT_EQ(CalendarDay::dayOf(earlier), day) << zone;
        const QDateTime evening = QDateTime(day, QTime(19, 0), Qt::LocalTime);
        EXPECT_EQ(CalendarDay::dayOf(evening), day) << zone;
        // A day picked over a moment keeps its hour; over a day it is a day.
        EXPECT_EQ(CalendarDay::storedDate(day.addDays(2), evening).toLocalTime().time(),
                  QTime(19, 0))
            << zone;
        EXPECT_TRUE(CalendarDay::isDay(
            CalendarDay::storedDate(day.addDays(2), CalendarDay::storedDate(day))));
        // The first and last instants of a local day are moments of that day, even where local
        // midnight is noon UTC.
        EXPECT_EQ(CalendarDay::dayOf(CalendarDay::startOf(day)), day) << zone;
        EXPECT_EQ(CalendarDay::dayOf(CalendarDay::endOf(day)), day) << zone;
    }
    ScopedTimeZone newZealandWinter("Pacific/Auckland");
    const QDate winter(2026, 6, 21);
    EXPECT_EQ(CalendarDay::dayOf(CalendarDay::startOf(winter)), winter)
        << "local midnight at noon UTC";
}

// A query over whole days finds the days of the period and only those, in every zone.
TEST(StoredDays, APeriodOfWholeDaysHoldsItsDaysInEveryZone)
{
    for (const char *zone : {"Pacific/Kiritimati", "Pacific/Auckland", "UTC", "America/New_York",
                             "Pacific/Honolulu"}) {
        ScopedTimeZone inZone(zone);
        const QDate first(2026, 12, 1);
        const QDate last(2026, 12, 15);
        const QDateTime start = CalendarDay::startOf(first);
        const QDateTime end = CalendarDay::endOf(last);
        for (const QDate &day : {first.addDays(-1), first, last, last.addDays(1)}) {
            const QDateTime stored = CalendarDay::storedDate(day);
            const bool inside = day >= first && day <= last;
            EXPECT_EQ(CalendarDay::inPeriod(stored, start, end), inside)
                << zone << " " << day.toString(Qt::ISODate).toStdString();
            if (inside) {
                EXPECT_TRUE(stored >= CalendarDay::queryStart(start)
                            && stored <= CalendarDay::queryEnd(end))
                    << zone << ": the query misses " << day.toString(Qt::ISODate).toStdString();
            }
        }
    }
}

} // namespace
