/*
 * Converts between QDateTime and seconds counted from the reference epoch, as a double, a Decimal
 * or whole seconds in a qint32. Every path works through a millisecond offset from EpochMSecs and
 * builds its result in UTC. Invalid dates map to 0, and unusable numbers map to an invalid
 * QDateTime.
 */
#include "ReferenceDate.h"

#include "Decimal.h"

#include <cmath>
#include <limits>

namespace ReferenceDate {

namespace {

// Milliseconds from the Unix epoch to the reference date.
constexpr qint64 EpochMSecs = 978307200000LL;

// QDateTime's range is far wider than this; keeping inside it avoids overflow in the sums.
constexpr double MaxSeconds = 1.0e14;

} // namespace

QDateTime epoch()
{
    return QDateTime::fromMSecsSinceEpoch(EpochMSecs, Qt::UTC);
}

double secondsFromDate(const QDateTime &date)
{
    if (!date.isValid())
        return 0.0;
    // For example, a date 1500 ms after the epoch gives 1.5.
    return double(date.toMSecsSinceEpoch() - EpochMSecs) / 1000.0;
}

QDateTime dateFromSeconds(double seconds)
{
    // Rejecting NaN, infinities and values past MaxSeconds first keeps the multiplication, llround
    // and the epoch sum within qint64.
    if (!std::isfinite(seconds) || std::fabs(seconds) > MaxSeconds)
        return {};
    const qint64 msecs = qint64(std::llround(seconds * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(EpochMSecs + msecs, Qt::UTC);
}

Decimal decimalSecondsFromDate(const QDateTime &date)
{
    if (!date.isValid())
        return Decimal();
    // Exact, with no double rounding: 1500 ms becomes mantissa 1500 with exponent -3, which is
    // 1.500.
    return Decimal::fromParts(date.toMSecsSinceEpoch() - EpochMSecs, -3);
}

QDateTime dateFromDecimalSeconds(const Decimal &seconds)
{
    try {
        // The Decimal arithmetic can throw DecimalError, caught below; toInt64 gives nullopt when
        // the result does not fit.
        const std::optional<qint64> msecs = (seconds * Decimal(1000))
                                                .rounded(0, Decimal::RoundingMode::Plain)
                                                .toInt64();
        if (!msecs || *msecs > qint64(MaxSeconds * 1000) || *msecs < -qint64(MaxSeconds * 1000))
            return {};
        return QDateTime::fromMSecsSinceEpoch(EpochMSecs + *msecs, Qt::UTC);
    } catch (const DecimalError &) {
        return {};
    }
}

QDateTime dateFromValue(const QVariant &value)
{
    // Doubles and floats take the double path; other kinds go through decimalFromVariant, whose
    // nullopt gives an invalid date.
    if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float)
        return dateFromSeconds(value.toDouble());
    const std::optional<Decimal> seconds = decimalFromVariant(value);
    if (!seconds)
        return {};
    return dateFromDecimalSeconds(*seconds);
}

qint32 wholeSecondsFromDate(const QDateTime &date)
{
    if (!date.isValid())
        return 0;
    const qint64 msecs = date.toMSecsSinceEpoch() - EpochMSecs;
    // For example, -1500 ms gives -1, not -2.
    const qint64 seconds = msecs / 1000; // C++ division truncates toward zero
    if (seconds > std::numeric_limits<qint32>::max())
        return std::numeric_limits<qint32>::max();
    if (seconds < std::numeric_limits<qint32>::min())
        return std::numeric_limits<qint32>::min();
    return qint32(seconds);
}

QDateTime dateFromWholeSeconds(qint32 seconds)
{
    // Because 0 reads as no date, the epoch itself cannot be returned from whole seconds.
    if (seconds == 0)
        return {};
    return QDateTime::fromMSecsSinceEpoch(EpochMSecs + qint64(seconds) * 1000, Qt::UTC);
}

} // namespace ReferenceDate
