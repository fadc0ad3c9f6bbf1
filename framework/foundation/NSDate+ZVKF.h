#pragma once

#include <QDateTime>
#include <QLocale>

#include <optional>

// Calendar arithmetic on dates in the user's time zone. Dates go in and come out in UTC;
// "today" is Clock::current()'s.

// Saturday or Sunday.
bool zvbrIsWeekend(const QDateTime &date);
// 1 to 4.
int zvbrQuarter(const QDateTime &date);
// Midnight at the start of the first day of the date's quarter.
QDateTime zvbrDateAsBeginingOfQuarter(const QDateTime &date);
// The last millisecond of the last day of the date's quarter.
QDateTime zvbrDateAsEndOfQuarter(const QDateTime &date);
// The first and the last day of a stored period, whose start is the first moment of a local
// day and whose end the last. Each is read from the middle of its day, so a period stored
// by a user in one time zone keeps its days for a user less than twelve hours away, as a
// day's noon does (CalendarDay).
QDate zvbrDayOfPeriodStart(const QDateTime &start);
QDate zvbrDayOfPeriodEnd(const QDateTime &end);
// Milliseconds since 1970-01-01 00:00:00 UTC.
double zvbrJSTimestamp(const QDateTime &date);
// Whole days completed between the end of the date's day and the start of today: 0 for
// today and yesterday, 1 for the day before yesterday, -1 for tomorrow. The aged-balance
// bands count with it.
qint64 zvbrDaysSinceDate(const QDateTime &date);

// A date the user wrote: the locale's day-month-year form, read as the locale's date formatter
// reads it (a two-digit year falls in the 100 years that start 80 years before today, so "25"
// is 2025 and "60" 1960), its long form, or ISO (2025-02-01). The whole text must be the date;
// anything else gives no date.
std::optional<QDate> zvbrDateFromText(const QString &text, const QLocale &locale = QLocale());
