#pragma once

#include <QDateTime>
#include <QVariant>
#include <QtGlobal>

class Decimal;

// Dates inside stored dictionaries: seconds since 2001-01-01 00:00:00 UTC. Either with
// the fraction of a second (a double or a Decimal; QDateTime keeps milliseconds) or as
// whole seconds truncated toward zero in a signed 32-bit integer, where 0 means no date.
// Every QDateTime returned is in UTC.
namespace ReferenceDate {

// 2001-01-01T00:00:00Z
QDateTime epoch();

// With the fraction. An invalid date gives 0; seconds that are not finite or lie
// beyond any real date give an invalid date. Rounded to the nearest millisecond.
double secondsFromDate(const QDateTime &date);
QDateTime dateFromSeconds(double seconds);
Decimal decimalSecondsFromDate(const QDateTime &date);
QDateTime dateFromDecimalSeconds(const Decimal &seconds);
// A stored value of any numeric kind (Decimal, integer, double, numeric text) as a date;
// an invalid QDateTime for anything else, including JSON null.
QDateTime dateFromValue(const QVariant &value);

// Whole seconds, truncated toward zero. An invalid date gives 0; a date outside the
// 32-bit range (before 1932-12-13 or after 2069-01-19) is held at the nearest end of it
// rather than wrapping round to an unrelated date.
qint32 wholeSecondsFromDate(const QDateTime &date);
// 0 reads as no date (an invalid QDateTime).
QDateTime dateFromWholeSeconds(qint32 seconds);

} // namespace ReferenceDate
