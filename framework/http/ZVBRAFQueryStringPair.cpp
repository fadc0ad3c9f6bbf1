/*
 * Flattens nested parameters into a percent-escaped query string. appendPairs turns maps into
 * key[sub] names with keys sorted case-insensitively, lists into repeated key[] names, and
 * parameter sets into repeated names with no brackets; every other value becomes a leaf pair. Each
 * pair renders as field=value, or as a bare field when the value is null. Text is converted to
 * bytes in the requested encoding and then escaped byte by byte. For example,
 * {"a":{"b":1},"c":["x","y"]} gives a[b]=1&c[]=x&c[]=y.
 */
#include "ZVBRAFQueryStringPair.h"

#include "Decimal.h"
#include "Json.h"
#include "HTTPStringEncoding.h"

#include <QLocale>
#include <QStringList>
#include <QUrl>
#include <algorithm>

namespace {

bool isAlphanumeric(unsigned char c)
{
    // ASCII letters and digits only. Bytes of 0x80 and above never count, whatever the locale.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Characters a URL may hold by RFC 2396, less the ones escaped on top and less "%", which
// would otherwise let a literal percent sign pass as the start of an escape.
bool staysLiteral(unsigned char c, bool keepBrackets)
{
    if (isAlphanumeric(c))
        return true;
    // Brackets stay literal only in keys, so a nested name such as a[b] reads as written, while in
    // values they become %5B and %5D. Space, "&", "=" and "%" are always escaped.
    switch (c) {
    case '-':
    case '_':
    case '.':
    case '~':
        return true;
    case '[':
    case ']':
        return keepBrackets;
    default:
        return false;
    }
}

QString escapeBytes(const QByteArray &bytes, bool keepBrackets)
{
    // Each escaped byte uses uppercase hex. For example, a space (0x20) becomes "%20", and "é" in
    // UTF-8 (C3 A9) becomes "%C3%A9".
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    // Reserves the worst case of three characters per byte.
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (staysLiteral(c, keepBrackets)) {
            out.append(QLatin1Char(char(c)));
        } else {
            out.append(QLatin1Char('%'));
            out.append(QLatin1Char(hex[c >> 4]));
            out.append(QLatin1Char(hex[c & 0xF]));
        }
    }
    return out;
}

QByteArray encodedBytes(const QString &string, const QByteArray &encoding)
{
    // A character the encoding cannot hold is escaped as its UTF-8 bytes rather than lost.
    return HTTPStringEncoding::encode(string, encoding).value_or(string.toUtf8());
}

bool isWithoutValue(const QVariant &value)
{
    // Any of the three null forms produces a bare key with no "=".
    return !value.isValid() || Json::isNull(value) || value.isNull();
}

void appendPairs(const QString &key, const QVariant &value, QList<ZVBRAFQueryStringPair> &out)
{
    const int type = value.metaType().id();
    // A hash is copied into a map, so both kinds are sorted and named the same way.
    if (type == QMetaType::QVariantMap || type == QMetaType::QVariantHash) {
        QVariantMap map;
        if (type == QMetaType::QVariantHash) {
            const QVariantHash hash = value.toHash();
            for (auto it = hash.begin(); it != hash.end(); ++it)
                map.insert(it.key(), it.value());
        } else {
            map = value.toMap();
        }
        QStringList keys = map.keys();
        // The sort is stable, so keys that differ only in case keep the map's own order. For
        // example, "b", "A", "a" sits in the map as A, a, b and stays A, a, b.
        std::stable_sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        for (const QString &nestedKey : keys) {
            const QVariant nestedValue = map.value(nestedKey);
            // An invalid nested value is dropped entirely, while a JSON null still produces a bare
            // key.
            if (!nestedValue.isValid())
                continue;
            // At the top level the key is null, so nested names stand alone: {"x":1} gives "x",
            // not "[x]".
            appendPairs(key.isNull() ? nestedKey : QStringLiteral("%1[%2]").arg(key, nestedKey),
                        nestedValue, out);
        }
    } else if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
        // Each element gets the key with "[]" added. A map inside a list therefore nests further:
        // "c" holding [{"a":1}] gives c[][a]=1.
        const QVariantList list = value.toList();
        for (const QVariant &element : list)
            appendPairs(QStringLiteral("%1[]").arg(key), element, out);
    } else if (value.metaType() == QMetaType::fromType<ZVBRAFParameterSet>()) {
        // Members repeat the same key with no brackets, in the set's own order.
        for (const QVariant &member : value.value<ZVBRAFParameterSet>().members)
            appendPairs(key, member, out);
    } else {
        out.append(ZVBRAFQueryStringPair(key, value));
    }
}

} // namespace

ZVBRAFQueryStringPair::ZVBRAFQueryStringPair(const QString &field, const QVariant &value)
    : m_field(field)
    , m_value(value)
{}

QString ZVBRAFQueryStringPair::URLEncodedStringValueWithEncoding(const QByteArray &encoding) const
{
    // Keys are escaped with brackets kept, so nested names stay readable.
    const QString field = AFPercentEscapedQueryStringKeyFromStringWithEncoding(m_field, encoding);
    if (isWithoutValue(m_value))
        return field;
    // Raw bytes are escaped as they are, without re-encoding. Every other value is first turned
    // into text and then encoded.
    const QString value = m_value.metaType().id() == QMetaType::QByteArray
        ? AFPercentEscapedQueryStringValueFromBytes(m_value.toByteArray())
        : AFPercentEscapedQueryStringValueFromStringWithEncoding(
              ZVBRAFParameterDescription(m_value), encoding);
    return field + QLatin1Char('=') + value;
}

QString ZVBRAFParameterDescription(const QVariant &value)
{
    switch (value.metaType().id()) {
    // Booleans become 1 or 0. Doubles use the shortest form that reads back the same, so 0.1 gives
    // "0.1".
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Float:
        return QString::number(value.toFloat(), 'g', QLocale::FloatingPointShortest);
    default:
        break;
    }
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>().toString();
    // The URL is fully encoded first, so its own "%" signs are escaped again to "%25" when the
    // value is escaped.
    if (value.metaType().id() == QMetaType::QUrl)
        return value.toUrl().toString(QUrl::FullyEncoded);
    // A type with no string conversion gives an empty string, which produces "key=".
    return value.toString();
}

QString AFPercentEscapedQueryStringKeyFromStringWithEncoding(const QString &string,
                                                             const QByteArray &encoding)
{
    return escapeBytes(encodedBytes(string, encoding), true);
}

QString AFPercentEscapedQueryStringValueFromStringWithEncoding(const QString &string,
                                                               const QByteArray &encoding)
{
    return escapeBytes(encodedBytes(string, encoding), false);
}

QString AFPercentEscapedQueryStringValueFromBytes(const QByteArray &bytes)
{
    return escapeBytes(bytes, false);
}

QList<ZVBRAFQueryStringPair> ZVBRAFQueryStringPairsFromKeyAndValue(const QString &key,
                                                                   const QVariant &value)
{
    QList<ZVBRAFQueryStringPair> pairs;
    appendPairs(key, value, pairs);
    return pairs;
}

QList<ZVBRAFQueryStringPair> ZVBRAFQueryStringPairsFromDictionary(const QVariantMap &dictionary)
{
    // Passes a null key, so the dictionary's keys become the top-level names.
    return ZVBRAFQueryStringPairsFromKeyAndValue(QString(), dictionary);
}

QString ZVBRAFQueryStringFromParametersWithEncoding(const QVariant &parameters,
                                                    const QByteArray &encoding)
{
    QStringList parts;
    for (const ZVBRAFQueryStringPair &pair : ZVBRAFQueryStringPairsFromKeyAndValue(QString(), parameters))
        parts.append(pair.URLEncodedStringValueWithEncoding(encoding));
    // Pairs are joined with "&". Parameters that produce no pairs give an empty string.
    return parts.join(QLatin1Char('&'));
}
