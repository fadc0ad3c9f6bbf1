#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <optional>

// A date without a time (a document's date, a due date, a payment's or a project's start):
// a day on the calendar, the same day on every screen, list, PDF and export.
//
// A day is stored as noon of that day in the local time zone, the host's form since its
// first records, and a stored date reads as its local day, as the host's forms and lists and
// every document, payment and activity list have always read it. Noon lies twelve hours from
// either midnight, so a day written in one zone reads as the same day in any zone less than
// twelve hours away. A moment (a payment made now, an activity at 7 pm) reads as the local
// day it falls on, the same way.
namespace CalendarDay {

// Noon of the day, local time, in UTC; no date for an invalid day.
QDateTime storedDate(const QDate &day);
// What a date field writes over `current` when the user picks `day`: `current` moved to that
// day at the same local time of day (a payment or an activity keeps its hour, and a date
// left on its day stays as it is); the day's noon when there is no `current`, or when its
// hour does not exist on that day (clocks changed).
QDateTime storedDate(const QDate &day, const QDateTime &current);

// The day a stored date means; an invalid QDate for no date.
QDate dayOf(const QDateTime &stored);
std::optional<QDate> optionalDayOf(const QDateTime &stored);

// Today, by the program's clock (Clock::current()), in the local time zone.
QDate today();

// The first and the last millisecond of the local day, in UTC: the bounds of a period of
// whole days (a report's timeframe, a summary's range).
QDateTime startOf(const QDate &day);
QDateTime endOf(const QDate &day);

// The day in the locale's short form; empty for no date.
QString shortText(const QDateTime &stored, const QLocale &locale = QLocale());

} // namespace CalendarDay
