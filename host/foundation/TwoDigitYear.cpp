#include "TwoDigitYear.h"

#include "Clock.h"

#include <tuple>

namespace TwoDigitYear {

QDate windowStart()
{
    return Clock::current().now().toUTC().date().addYears(-80);
}

QDate inWindow(const QDate &date)
{
    if (!date.isValid())
        return date;
    const QDate start = windowStart();
    const int twoDigits = date.year() % 100;
    int year = start.year() - start.year() % 100 + twoDigits;
    // Compared field by field: 29 February may have no date in the first candidate year.
    if (std::tuple(year, date.month(), date.day()) < std::tuple(start.year(), start.month(), start.day()))
        year += 100;
    return QDate(year, date.month(), date.day());
}

bool formatHasTwoDigitYear(const QString &format)
{
    return format.contains(QLatin1String("yy")) && !format.contains(QLatin1String("yyyy"));
}

} // namespace TwoDigitYear
