#include "NSDate+ZVKF.h"

#include "CalendarDay.h"
#include "Clock.h"
#include "DateReader.h"

namespace {

int firstMonthOfQuarter(const QDateTime &date)
{
    return (zvbrQuarter(date) - 1) * 3 + 1;
}

} // namespace

std::optional<QDate> zvbrDateFromText(const QString &text, const QLocale &locale)
{
    return DateReader::read(text, locale);
}

bool zvbrIsWeekend(const QDateTime &date)
{
    const int day = CalendarDay::dayOf(date).dayOfWeek();
    return day == Qt::Saturday || day == Qt::Sunday;
}

int zvbrQuarter(const QDateTime &date)
{
    return (CalendarDay::dayOf(date).month() - 1) / 3 + 1;
}

QDateTime zvbrDateAsBeginingOfQuarter(const QDateTime &date)
{
    const QDate first(CalendarDay::dayOf(date).year(), firstMonthOfQuarter(date), 1);
    return CalendarDay::startOf(first);
}

QDateTime zvbrDateAsEndOfQuarter(const QDateTime &date)
{
    const QDate lastMonth(CalendarDay::dayOf(date).year(), firstMonthOfQuarter(date) + 2, 1);
    return CalendarDay::endOf(lastMonth.addDays(lastMonth.daysInMonth() - 1));
}

QDate zvbrDayOfPeriodStart(const QDateTime &start)
{
    return start.isValid() ? CalendarDay::dayOf(start.addSecs(12 * 3600)) : QDate();
}

QDate zvbrDayOfPeriodEnd(const QDateTime &end)
{
    return end.isValid() ? CalendarDay::dayOf(end.addSecs(-12 * 3600)) : QDate();
}

double zvbrJSTimestamp(const QDateTime &date)
{
    return double(date.toMSecsSinceEpoch());
}

qint64 zvbrDaysSinceDate(const QDateTime &date)
{
    // From the last moment of the date's day to the first of today: a day later than the
    // date's own, less a moment, so completed days are one fewer than the calendar distance.
    const QDate day = CalendarDay::dayOf(date);
    const QDate today = CalendarDay::dayOf(Clock::current().now());
    const qint64 distance = day.daysTo(today);
    return distance > 0 ? distance - 1 : distance;
}
