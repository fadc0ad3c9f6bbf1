#pragma once

#include <QDate>
#include <QString>

// A year written in two digits is read as the platform's date formatters read it: in the 100
// years that start 80 years before today (Clock::current()), so "25" is 2025 and "60" 1960.
namespace TwoDigitYear {

// The first day of the window.
QDate windowStart();
// The date with its year's last two digits put in the window; month and day kept (29 February
// of a year that has none gives an invalid date).
QDate inWindow(const QDate &date);
// True when a Qt date format writes the year in two digits ("d/M/yy", not "d/M/yyyy").
bool formatHasTwoDigitYear(const QString &format);

} // namespace TwoDigitYear
