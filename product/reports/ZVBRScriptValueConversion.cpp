/*
 * Converts between the QVariant form of script values and stored property-list values. Small
 * helpers classify numbers (the built-in numeric types and Decimal all read as double), print
 * numbers the way a script does, and read the elements and length of list or map values. The
 * public functions build on these helpers, with zvbrObjectFromJSValue, zvbrNSArrayFromJSObject and
 * zvbrNSDictionaryFromJSObject calling each other for nested values. Failure is marked by an
 * invalid QVariant; the caller one level up fails the whole value for a list element and leaves
 * out the entry for a dictionary.
 */
#include "ZVBRScriptValueConversion.h"

#include "Decimal.h"
#include "WebScriptObject.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace {

// Bool and character types are not counted, so booleans keep their own branch in each converter.
bool isNumberType(int type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isDecimal(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<Decimal>();
}

// The number a script value stands for when it is a number; nullopt otherwise.
std::optional<double> scriptNumber(const QVariant &value)
{
    if (!value.isValid())
        return std::nullopt;
    const int type = value.metaType().id();
    if (isNumberType(type))
        return value.toDouble();
    if (isDecimal(value))
        return value.value<Decimal>().toDouble();
    return std::nullopt;
}

// Worked cases: 5.0 gives "5"; -0.0 gives "0" because the zero test matches both signs; 1e20 gives
// "100000000000000000000" through the fixed branch, since it is past the qint64 range; 1.5e-7
// gives "1.5e-7" once the exponent padding is stripped; 1e21 stays "1e+21".
QString numberString(double number)
{
    if (std::isnan(number))
        return QStringLiteral("NaN");
    if (std::isinf(number))
        return number > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (number == 0)
        return QStringLiteral("0");
    // Below 9.2e18 the value fits in a qint64, so the integer print is exact; above that, fixed
    // notation with no decimals avoids the overflowing cast.
    if (std::abs(number) < 1e21 && std::trunc(number) == number) {
        if (std::abs(number) < 9.2e18)
            return QString::number(qint64(number));
        return QString::number(number, 'f', 0);
    }
    QString text = QString::number(number, 'g', QLocale::FloatingPointShortest);
    // Scripts write exponents without padding: "1e-7", not "1e-07".
    static const QRegularExpression paddedExponent(QStringLiteral("e([+-])0+(\\d)"));
    text.replace(paddedExponent, QStringLiteral("e\\1\\2"));
    return text;
}

// A list is indexed directly, and an index past its end gives undefined. A map is looked up with
// the decimal index as its key, like a script object's "0" and "1" properties. Any other value
// gives undefined.
QVariant elementOf(const QVariant &object, qint64 index)
{
    if (object.metaType().id() == QMetaType::QVariantList) {
        const QVariantList list = object.toList();
        return index < list.size() ? list.at(index) : QVariant();
    }
    return object.toMap().value(QString::number(index));
}

bool isScriptObject(const QVariant &value)
{
    const int type = value.metaType().id();
    return type == QMetaType::QVariantList || type == QMetaType::QVariantMap;
}

// The "length" an object reports as a number; nullopt when it has none.
std::optional<double> lengthOf(const QVariant &object)
{
    // A list's length is its size. A map has a length only when its "length" entry is a number or
    // a Decimal, so {length: "3"} has none.
    if (object.metaType().id() == QMetaType::QVariantList)
        return double(object.toList().size());
    return scriptNumber(object.toMap().value(QStringLiteral("length")));
}

} // namespace

bool zvbrIsScriptNull(const QVariant &value)
{
    // The value must be valid and hold std::nullptr_t, so undefined never counts as null.
    return value.isValid() && value.metaType() == QMetaType::fromType<std::nullptr_t>();
}

bool zvbrIsUndefinedOrNull(const QVariant &scriptValue)
{
    return !scriptValue.isValid() || zvbrIsScriptNull(scriptValue);
}

QString zvbrNSStringFromJSStringRef(const QString &scriptString)
{
    return scriptString;
}

QString zvbrJSStringRefFromNSString(const QString &string)
{
    return string;
}

// A null QString becomes script null, while an empty QString stays an empty string.
QVariant zvbrJSValueRefFromNSString(const QString &string)
{
    if (string.isNull())
        return QVariant::fromValue(nullptr);
    return string;
}

QString zvbrNSStringFromJSValueRef(const QVariant &scriptValue)
{
    if (!scriptValue.isValid())
        return QStringLiteral("undefined");
    if (zvbrIsScriptNull(scriptValue))
        return QStringLiteral("null");
    const int type = scriptValue.metaType().id();
    if (type == QMetaType::Bool)
        return scriptValue.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Numbers are tested before strings, so Decimal and each integer type print in script form.
    if (auto number = scriptNumber(scriptValue))
        return numberString(*number);
    if (type == QMetaType::QString)
        return scriptValue.toString();
    // A QStringList is accepted as well; its elements are strings and print unchanged.
    if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
        // As Array.prototype.join: undefined and null elements are empty.
        QStringList parts;
        for (const QVariant &element : scriptValue.toList())
            parts.append(zvbrIsUndefinedOrNull(element) ? QString() : zvbrNSStringFromJSValueRef(element));
        return parts.join(QLatin1Char(','));
    }
    if (type == QMetaType::QVariantMap)
        return QStringLiteral("[object Object]");
    if (scriptValue.metaType() == QMetaType::fromType<WebScriptFunction>())
        return QStringLiteral("function () { [native code] }");
    return scriptValue.toString();
}

// Strings and null pass through unchanged, each number type becomes a double, and a date becomes
// its epoch milliseconds: 1970-01-01 00:00:01 UTC gives 1000.
QVariant zvbrJSValueRefFromObject(const QVariant &object, bool *ok)
{
    if (ok)
        *ok = true;
    // Sets ok to false and returns undefined; used for each value that has no script form.
    auto fail = [ok] {
        if (ok)
            *ok = false;
        return QVariant();
    };
    if (!object.isValid())
        return fail();
    if (zvbrIsScriptNull(object))
        return object;
    const int type = object.metaType().id();
    if (type == QMetaType::QString)
        return object;
    if (type == QMetaType::Bool)
        return object.toBool();
    if (auto number = scriptNumber(object))
        return *number;
    // Each element is converted recursively with its own flag. The first element that fails aborts
    // the loop, and the partly built array is dropped.
    if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
        QVariantList array;
        for (const QVariant &element : object.toList()) {
            bool elementOk = false;
            array.append(zvbrJSValueRefFromObject(element, &elementOk));
            if (!elementOk)
                return fail();
        }
        return array;
    }
    // An entry that fails is dropped without failing the map, so a map always comes back with ok
    // true.
    if (type == QMetaType::QVariantMap) {
        QVariantMap dictionary;
        const QVariantMap map = object.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            bool entryOk = false;
            const QVariant value = zvbrJSValueRefFromObject(it.value(), &entryOk);
            if (entryOk)
                dictionary.insert(it.key(), value);
        }
        return dictionary;
    }
    if (type == QMetaType::QDateTime) {
        const QDateTime date = object.toDateTime();
        if (!date.isValid())
            return fail();
        return double(date.toMSecsSinceEpoch());
    }
    return fail();
}

QVariant zvbrObjectFromJSValue(const QVariant &scriptValue)
{
    if (!scriptValue.isValid())
        return {};
    if (zvbrIsScriptNull(scriptValue))
        return scriptValue;
    const int type = scriptValue.metaType().id();
    if (type == QMetaType::Bool)
        return scriptValue.toBool();
    if (auto number = scriptNumber(scriptValue))
        return *number;
    if (type == QMetaType::QString)
        return scriptValue;
    // The length decides the form: a list [a, b] has length 2 and becomes a list, while an empty
    // list has length 0 and becomes an empty dictionary.
    if (isScriptObject(scriptValue)) {
        const auto length = lengthOf(scriptValue);
        if (length && *length > 0) {
            // An endless "length" names elements no object holds.
            if (!std::isfinite(*length))
                return {};
            // The length is truncated toward zero, so a length of 2.7 reads elements 0 and 1.
            return zvbrNSArrayFromJSObject(scriptValue, qint64(*length));
        }
        return zvbrNSDictionaryFromJSObject(scriptValue);
    }
    // Functions and anything else the page world holds have no stored form.
    return {};
}

QVariant zvbrNSArrayFromJSObject(const QVariant &scriptObject, qint64 count)
{
    if (!isScriptObject(scriptObject))
        return {};
    // A negative count reads the length instead; a missing, non-positive or endless length reads
    // no elements and gives an empty list. For a map, each index looks up the key "0", "1" and so
    // on, and a missing key converts to invalid and makes the whole result nil.
    if (count < 0) {
        const auto length = lengthOf(scriptObject);
        count = length && *length > 0 && std::isfinite(*length) ? qint64(*length) : 0;
    }
    QVariantList array;
    for (qint64 index = 0; index < count; ++index) {
        const QVariant element = zvbrObjectFromJSValue(elementOf(scriptObject, index));
        if (!element.isValid())
            return {};
        array.append(element);
    }
    return array;
}

QVariantMap zvbrNSDictionaryFromJSObject(const QVariant &scriptObject)
{
    QVariantMap dictionary;
    // A list's entries are keyed by their decimal index, so [x, y] gives {"0": x, "1": y}.
    if (scriptObject.metaType().id() == QMetaType::QVariantList) {
        const QVariantList list = scriptObject.toList();
        for (qsizetype index = 0; index < list.size(); ++index) {
            const QVariant value = zvbrObjectFromJSValue(list.at(index));
            if (value.isValid())
                dictionary.insert(QString::number(index), value);
        }
        return dictionary;
    }
    if (scriptObject.metaType().id() != QMetaType::QVariantMap)
        return dictionary;
    const QVariantMap map = scriptObject.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QVariant value = zvbrObjectFromJSValue(it.value());
        if (value.isValid())
            dictionary.insert(it.key(), value);
    }
    return dictionary;
}
