/*
 * Converts attribute values between three forms: what callers hand in, the canonical value a
 * record holds, and the value written to or read from a column. coerce() is the gate for writes
 * into a record, and toColumn() and fromColumn() translate in both directions at the database.
 * parameterToColumn() applies the same column forms to a qualifier's bound values according to
 * their own type. Dates pass through ReferenceDate as seconds, and an invalid or null QVariant
 * means no value at every step.
 */
#include "AttributeValue.h"

#include "CalendarDay.h"
#include "DLPObject.h"
#include "Decimal.h"
#include "KeyValueCoding.h"
#include "ReferenceDate.h"

#include <cmath>

namespace AttributeValue {

QDateTime referenceDate()
{
    return ReferenceDate::epoch();
}

double secondsSinceReferenceDate(const QDateTime &date)
{
    return ReferenceDate::secondsFromDate(date);
}

QDateTime dateFromSecondsSinceReferenceDate(double seconds)
{
    return ReferenceDate::dateFromSeconds(seconds);
}

namespace {

// Both an invalid QVariant and one that QVariant reports as null count as no value.
bool isNull(const QVariant &value)
{
    return !value.isValid() || value.isNull();
}

// Reads a whole number without rounding. It refuses unsigned values above the qint64 maximum;
// fractional, infinite or NaN doubles; doubles beyond 9e15 in magnitude; and text that is not a
// base-10 integer after trimming. E.g. 42.0 → 42, 42.5 → none, " 17 " → 17.
std::optional<qint64> integerOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UShort:
        return value.toLongLong();
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
        const qulonglong u = value.toULongLong();
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15)
            return std::nullopt;
        return qint64(d);
    }
    case QMetaType::QString: {
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
        return std::nullopt;
    }
    default:
        break;
    }
    // Decimal has no fixed type id, so it is matched by meta type after the switch.
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>().toInt64();
    return std::nullopt;
}

} // namespace

QVariant coerce(const QVariant &value, AttributeType type, bool *ok)
{
    if (ok)
        *ok = true;
    // No value is not a failure: *ok stays true.
    if (isNull(value))
        return QVariant();
    auto fail = [ok] {
        if (ok)
            *ok = false;
        return QVariant();
    };
    switch (type) {
    case AttributeType::Text:
        if (value.typeId() == QMetaType::QString)
            return value;
        if (value.metaType() == QMetaType::fromType<Decimal>())
            return value.value<Decimal>().toString();
        // Maps and lists are refused even where QVariant could turn them into text.
        if (value.canConvert<QString>() && value.typeId() != QMetaType::QVariantMap
            && value.typeId() != QMetaType::QVariantList)
            return value.toString();
        return fail();
    case AttributeType::Integer: {
        const auto n = integerOf(value);
        return n ? QVariant::fromValue<qint64>(*n) : fail();
    }
    case AttributeType::Decimal: {
        if (value.typeId() == QMetaType::QString) {
            const auto d = Decimal::fromString(value.toString().trimmed());
            return d ? QVariant::fromValue(*d) : fail();
        }
        const auto d = decimalFromVariant(value);
        return d ? QVariant::fromValue(*d) : fail();
    }
    case AttributeType::Boolean: {
        if (value.typeId() == QMetaType::Bool)
            return value;
        // Text is matched after trimming and lowering, so " Yes " is true; any other text, "2"
        // included, fails, while the number 2 is true through integerOf.
        if (value.typeId() == QMetaType::QString) {
            const QString s = value.toString().trimmed().toLower();
            if (s == QLatin1String("yes") || s == QLatin1String("true") || s == QLatin1String("1"))
                return true;
            if (s == QLatin1String("no") || s == QLatin1String("false") || s == QLatin1String("0"))
                return false;
            return fail();
        }
        if (value.metaType() == QMetaType::fromType<Decimal>())
            return !value.value<Decimal>().isZero();
        const auto n = integerOf(value);
        return n ? QVariant(*n != 0) : fail();
    }
    case AttributeType::Date:
        // A moment is kept in UTC, and a plain QDate becomes the moment CalendarDay stores for
        // that day; text and numbers are never read as dates.
        if (value.typeId() == QMetaType::QDateTime) {
            const QDateTime d = value.toDateTime();
            return d.isValid() ? QVariant(d.toUTC()) : fail();
        }
        if (value.typeId() == QMetaType::QDate) {
            const QDate d = value.toDate();
            return d.isValid() ? QVariant(CalendarDay::storedDate(d)) : fail();
        }
        return fail();
    case AttributeType::Data:
        if (value.typeId() == QMetaType::QByteArray)
            return value;
        // Text becomes its UTF-8 bytes.
        if (value.typeId() == QMetaType::QString)
            return value.toString().toUtf8();
        return fail();
    }
    // Reached only for a type value outside the enum.
    return fail();
}

QVariant toColumn(const QVariant &canonical, AttributeType type)
{
    // No value still carries the type the column is stored as: a Decimal as a null string, a
    // Boolean as a null qint64, a Date as a null double.
    if (isNull(canonical)) {
        switch (type) {
        case AttributeType::Text:
        case AttributeType::Decimal:
            return QVariant(QMetaType::fromType<QString>());
        case AttributeType::Integer:
        case AttributeType::Boolean:
            return QVariant(QMetaType::fromType<qint64>());
        case AttributeType::Date:
            return QVariant(QMetaType::fromType<double>());
        case AttributeType::Data:
            return QVariant(QMetaType::fromType<QByteArray>());
        }
    }
    switch (type) {
    case AttributeType::Text:
        return canonical.toString();
    case AttributeType::Integer:
        return canonical.toLongLong();
    case AttributeType::Decimal:
        return canonical.value<Decimal>().toString();
    case AttributeType::Boolean:
        return qint64(canonical.toBool() ? 1 : 0);
    case AttributeType::Date:
        return secondsSinceReferenceDate(canonical.toDateTime());
    case AttributeType::Data:
        return canonical.toByteArray();
    }
    return QVariant();
}

QVariant fromColumn(const QVariant &column, AttributeType type)
{
    if (isNull(column))
        return QVariant();
    switch (type) {
    case AttributeType::Text:
        // Most columns come back as they are held: kept, not converted.
        return column.typeId() == QMetaType::QString ? column : QVariant(column.toString());
    case AttributeType::Integer:
        return column.typeId() == QMetaType::LongLong ? column : QVariant::fromValue<qint64>(column.toLongLong());
    // Text that is not a valid decimal reads back as no value rather than failing.
    case AttributeType::Decimal: {
        const auto d = Decimal::fromString(column.toString());
        return d ? QVariant::fromValue(*d) : QVariant();
    }
    case AttributeType::Boolean:
        // Any non-zero integer reads as true.
        return column.toLongLong() != 0;
    case AttributeType::Date:
        return dateFromSecondsSinceReferenceDate(column.toDouble());
    case AttributeType::Data:
        return column.toByteArray();
    }
    return QVariant();
}

// A QStringList becomes a QVariantList of its strings. A record wrapped for key-value coding
// becomes its primary key, or no value while unsaved; any other wrapped object becomes no value.
// Types not handled here, such as qint64 or QString, pass through unchanged.
QVariant parameterToColumn(const QVariant &value)
{
    if (isNull(value))
        return QVariant();
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return secondsSinceReferenceDate(value.toDateTime());
    case QMetaType::QDate:
        return secondsSinceReferenceDate(CalendarDay::storedDate(value.toDate()));
    case QMetaType::Bool:
        return qint64(value.toBool() ? 1 : 0);
    // Each element goes through the same conversion, so a list of dates becomes a list of seconds.
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant &v : value.toList())
            list.append(parameterToColumn(v));
        return list;
    }
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString &s : value.toStringList())
            list.append(s);
        return list;
    }
    default:
        break;
    }
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>().toString();
    if (value.metaType() == QMetaType::fromType<KeyValueCodingPtr>()) {
        if (auto object = KVC::unwrap<DLPObject>(value))
            return object->hasPrimaryKey() ? QVariant::fromValue<qint64>(object->primaryKey())
                                           : QVariant();
        return QVariant();
    }
    return value;
}

} // namespace AttributeValue
