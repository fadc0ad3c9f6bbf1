/*
 * Converts between calendar days and stored QDateTime values. A day is stored at 12:00:01 UTC of
 * that date, and any other instant is a moment that is read in local time. isDay picks which
 * reading applies when a value is stored, read, compared to a period or used to widen a query.
 */
#include "CalendarDay.h"

#include "Clock.h"

#include <algorithm>

namespace CalendarDay {

namespace {

// The time of day a day is stored at, in UTC.
const QTime DayTime(12, 0, 1);

} // namespace

QDateTime storedDate(const QDate &day)
{
    return day.isValid() ? QDateTime(day, DayTime, Qt::UTC) : QDateTime();
}

// Over a moment at 19:00 local, picking day D gives D at 19:00 local, in UTC. If that local time
// does not exist on D, the conversion is invalid or lands on another day, so the plain day is
// stored.
QDateTime storedDate(const QDate &day, const QDateTime &current)
{
    if (!day.isValid() || !current.isValid() || isDay(current))
        return storedDate(day);
    const QDateTime moved = QDateTime(day, current.toLocalTime().time(), Qt::LocalTime).toUTC();
    return moved.isValid() && dayOf(moved) == day ? moved : storedDate(day);
}

QDateTime storedDay(const QDateTime &date)
{
    return storedDate(dayOf(date));
}

bool isDay(const QDateTime &stored)
{
    return stored.isValid() && stored.toUTC().time() == DayTime;
}

QDate dayOf(const QDateTime &stored)
{
    if (!stored.isValid())
        return QDate();
    // A day reads as its UTC date and a moment as its local date.
    return isDay(stored) ? stored.toUTC().date() : stored.toLocalTime().date();
}

bool inPeriod(const QDateTime &stored, const QDateTime &start, const QDateTime &end)
{
    if (!stored.isValid())
        return false;
    // A moment is compared as an instant. Below, a day is compared with the local dates of the
    // bounds.
    if (!isDay(stored))
        return (!start.isValid() || stored >= start) && (!end.isValid() || stored <= end);
    const QDate day = dayOf(stored);
    return (!start.isValid() || day >= start.toLocalTime().date())
        && (!end.isValid() || day <= end.toLocalTime().date());
}

QDateTime queryStart(const QDateTime &start)
{
    if (!start.isValid())
        return start;
    return std::min(start.toUTC(), storedDate(start.toLocalTime().date()));
}

QDateTime queryEnd(const QDateTime &end)
{
    if (!end.isValid())
        return end;
    // Widens the bound when the day's stored noon lies past it. For example, in UTC+13 endOf(D) is
    // D 10:59:59.999 UTC, so the query end becomes D 12:00:01 UTC.
    return std::max(end.toUTC(), storedDate(end.toLocalTime().date()));
}

std::optional<QDate> optionalDayOf(const QDateTime &stored)
{
    const QDate day = dayOf(stored);
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

QDate today()
{
    // "Now" is normally a moment, so this is the local date.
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
