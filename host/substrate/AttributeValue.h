#pragma once

#include "AttributeDescription.h"

#include <QDateTime>
#include <QVariant>

// Values of record attributes: the one held in a record (canonical: QString, qint64,
// Decimal, bool, QDateTime in UTC, QByteArray; an invalid QVariant for none) and the one
// stored in a column (text, integer, double or bytes, the same on every database).
namespace AttributeValue {

// The canonical value of `value` for an attribute of `type`; an invalid QVariant for
// none. *ok is false (and the result invalid) when the value cannot be read as that type.
QVariant coerce(const QVariant &value, AttributeType type, bool *ok = nullptr);

QVariant toColumn(const QVariant &canonical, AttributeType type);
QVariant fromColumn(const QVariant &column, AttributeType type);

// A qualifier's bound value as a column value, by the value's own type: dates become
// seconds since the reference date, decimals their canonical text, booleans 0/1, records
// their primary key. Lists are converted element by element.
QVariant parameterToColumn(const QVariant &value);

// 2001-01-01 00:00:00 UTC, the origin of stored dates.
QDateTime referenceDate();
double secondsSinceReferenceDate(const QDateTime &date);
QDateTime dateFromSecondsSinceReferenceDate(double seconds);

} // namespace AttributeValue
