#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <optional>

// A date without a time (a document's date, a due date, a payment's or a project's start):
// a day on the calendar, the same day on every screen, list, PDF and export.
//
// A day is stored as a second past noon UTC of that day, and a date stored at that time reads
// as its UTC day: the same day in every time zone, whoever stored it (a due date set in
// Auckland and moved in Berlin is the day Berlin chose in New York too). The odd second tells
// a day from a moment: no period's bound and no time set by hand falls on it in any zone (at
// noon UTC falls midnight in New Zealand's winter). Any other stored date is a moment
// (a payment made now, an activity at 7 pm, a day stored by earlier versions at local noon)
// and reads as the local day it falls on, as it always has.
namespace CalendarDay {

// The day as stored; no date for an invalid day.
QDateTime storedDate(const QDate &day);
// What a date field writes over `current` when the user picks `day`: a day over a day (or over
// nothing); over a moment, that moment moved to the day at its local time of day (an activity
// keeps its hour), or the day when that hour does not exist on it (clocks
// changed).
QDateTime storedDate(const QDate &day, const QDateTime &current);
// The day a date falls on, kept as a day: what a date the user sees only as a day stores,
// whatever moment a screen or "now" hands it. No date for an invalid date.
QDateTime storedDay(const QDateTime &date);
// Whether a stored date is a day, not a moment.
bool isDay(const QDateTime &stored);

// The day a stored date means; an invalid QDate for no date.
QDate dayOf(const QDateTime &stored);
// Whether a stored date falls in the period [start, end] of whole local days (startOf(first)
// to endOf(last); an invalid bound leaves that side open): a moment by its instant, a day by
// its day.
bool inPeriod(const QDateTime &stored, const QDateTime &start, const QDateTime &end);
// Bounds that a query of stored dates over such a period uses so that it misses no day of the
// period (days are stored near noon UTC, which lies outside the local bounds in zones far from
// UTC); what it fetches is then kept by inPeriod.
QDateTime queryStart(const QDateTime &start);
QDateTime queryEnd(const QDateTime &end);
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
