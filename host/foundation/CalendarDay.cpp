#include "CalendarDay.h"

#include "Clock.h"

namespace CalendarDay {

namespace {

const QTime Noon(12, 0);

} // namespace

QDateTime storedDate(const QDate &day)
{
    return day.isValid() ? QDateTime(day, Noon, Qt::LocalTime).toUTC() : QDateTime();
}

QDateTime storedDate(const QDate &day, const QDateTime &current)
{
    if (!day.isValid() || !current.isValid())
        return storedDate(day);
    const QDateTime moved = QDateTime(day, current.toLocalTime().time(), Qt::LocalTime).toUTC();
    return moved.isValid() && dayOf(moved) == day ? moved : storedDate(day);
}

QDate dayOf(const QDateTime &stored)
{
    return stored.isValid() ? stored.toLocalTime().date() : QDate();
}

std::optional<QDate> optionalDayOf(const QDateTime &stored)
{
    const QDate day = dayOf(stored);
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

QDate today()
{
    return dayOf(Clock::current().now());
}

QDateTime startOf(const QDate &day)
{
    return day.isValid() ? day.startOfDay(Qt::LocalTime).toUTC() : QDateTime();
}

QDateTime endOf(const QDate &day)
{
    return day.isValid() ? day.endOfDay(Qt::LocalTime).toUTC() : QDateTime();
}

QString shortText(const QDateTime &stored, const QLocale &locale)
{
    const QDate day = dayOf(stored);
    return day.isValid() ? locale.toString(day, QLocale::ShortFormat) : QString();
}

} // namespace CalendarDay
