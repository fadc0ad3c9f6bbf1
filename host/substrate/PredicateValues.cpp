/*
 * Reads values at key paths and compares them under the predicate language's rules. valueAtKeyPath
 * walks a dotted path step by step through KVC. compareValues orders two present values of the
 * same kind: numbers exactly through Decimal, strings by code point after optional folding by
 * comparableString, then dates, QDate and byte arrays. valuesEqual builds on compareValues and
 * adds missing-value handling and element-by-element list equality. wildcardMatch and asList are
 * standalone helpers that share no state with the rest.
 */
#include "PredicateValues.h"

#include "Decimal.h"
#include "KeyValueCoding.h"
#include "ReferenceDate.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QStringList>

namespace PredicateValues {

namespace {

template<class T>
int threeWay(const T &a, const T &b)
{
    // Only operator< is used, so the same helper serves QDateTime, QDate, QByteArray and string
    // sizes.
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

bool isMissing(const QVariant &value)
{
    // An invalid variant and a variant holding a null value both count as missing, so they read
    // the same in every comparison.
    return !value.isValid() || value.isNull();
}

bool isNumeric(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        // Bool counts as numeric, so true equals 1. Decimal has no QMetaType enumerator, so it is
        // recognised by its registered metatype instead.
        return value.metaType() == QMetaType::fromType<Decimal>();
    }
}

bool isString(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

bool isDate(const QVariant &value)
{
    return value.typeId() == QMetaType::QDateTime;
}

QVariant valueAtKeyPath(const QVariant &object, const QString &keyPath)
{
    if (keyPath.isEmpty())
        return object;
    QVariant current = object;
    const QStringList steps = keyPath.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QString &step = steps.at(i);
        // A step beginning with '@' hands this step and every later one to KVC::valueForKeyPath as
        // one path, so such steps are never walked key by key here.
        if (step.startsWith(QLatin1Char('@')))
            return KVC::valueForKeyPath(current, steps.mid(i).join(QLatin1Char('.')));
        // A missing intermediate value ends the walk with an invalid QVariant instead of asking
        // KVC for a key of nothing.
        if (isMissing(current))
            return {};
        // Dates answer this key here, as an exact Decimal, rather than through KVC.
        if (isDate(current) && step == QLatin1String("timeIntervalSinceReferenceDate")) {
            current = toVariant(ReferenceDate::decimalSecondsFromDate(current.toDateTime()));
            continue;
        }
        current = KVC::valueForKey(current, step);
    }
    return current;
}

QString comparableString(const QString &text, PredicateOptions options)
{
    QString result = text;
    if (options.diacriticInsensitive) {
        // NFD splits precomposed letters into a base letter plus combining marks: "é" becomes "e"
        // followed by U+0301, and dropping non-spacing marks leaves "e".
        const QString decomposed = text.normalized(QString::NormalizationForm_D);
        result.clear();
        result.reserve(decomposed.size());
        for (qsizetype i = 0; i < decomposed.size(); ++i) {
            const QChar c = decomposed.at(i);
            // A surrogate pair is judged as one code point, so a supplementary mark is dropped
            // whole and a supplementary letter kept whole; half a pair is never appended.
            if (c.isHighSurrogate() && i + 1 < decomposed.size()
                && decomposed.at(i + 1).isLowSurrogate()) {
                const char32_t ucs4 = QChar::surrogateToUcs4(c, decomposed.at(i + 1));
                if (QChar::category(ucs4) != QChar::Mark_NonSpacing) {
                    result.append(c);
                    result.append(decomposed.at(i + 1));
                }
                ++i;
                continue;
            }
            if (c.category() != QChar::Mark_NonSpacing)
                result.append(c);
        }
        result = result.normalized(QString::NormalizationForm_C);
    }
    if (options.caseInsensitive)
        result = result.toCaseFolded();
    return result;
}

int compareCodePoints(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x == y)
            continue;
        // Surrogates (supplementary code points) sort after U+E000..U+FFFF in code-point order.
        if (x >= 0xD800 && y >= 0xD800) {
            // This applies only when both units are at least 0xD800, because below that UTF-16
            // order already equals code-point order. Units 0xE000..0xFFFF move down to
            // 0xD800..0xF7FF and surrogates move up to 0xF800..0xFFFF. For example, U+FFFD
            // (0xF7FD) sorts before the high surrogate 0xD83D (0xF83D).
            x = x >= 0xE000 ? char16_t(x - 0x800) : char16_t(x + 0x2000);
            y = y >= 0xE000 ? char16_t(y - 0x800) : char16_t(y + 0x2000);
        }
        return x < y ? -1 : 1;
    }
    // With an equal common prefix, the shorter string sorts first.
    return threeWay(a.size(), b.size());
}

std::optional<int> compareValues(const QVariant &a, const QVariant &b, PredicateOptions options)
{
    if (isMissing(a) || isMissing(b))
        return std::nullopt;
    // Any two numeric kinds compare through Decimal, so an int, a double and a boolean compare by
    // exact value with no double rounding.
    if (isNumeric(a) && isNumeric(b)) {
        const std::optional<Decimal> x = decimalFromVariant(a);
        const std::optional<Decimal> y = decimalFromVariant(b);
        if (!x || !y)
            return std::nullopt; // NaN or infinity
        const auto order = *x <=> *y;
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    if (isString(a) && isString(b)) {
        if (options.caseInsensitive || options.diacriticInsensitive)
            return compareCodePoints(comparableString(a.toString(), options),
                                     comparableString(b.toString(), options));
        return compareCodePoints(a.toString(), b.toString());
    }
    if (isDate(a) && isDate(b))
        return threeWay(a.toDateTime(), b.toDateTime());
    if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate)
        return threeWay(a.toDate(), b.toDate());
    if (a.typeId() == QMetaType::QByteArray && b.typeId() == QMetaType::QByteArray)
        return threeWay(a.toByteArray(), b.toByteArray());
    // Values of different kinds, such as a number and a string or a QDateTime and a QDate, get no
    // order.
    return std::nullopt;
}

bool valuesEqual(const QVariant &a, const QVariant &b, PredicateOptions options)
{
    const bool missingA = isMissing(a);
    const bool missingB = isMissing(b);
    if (missingA || missingB)
        return missingA && missingB;
    if (const std::optional<int> order = compareValues(a, b, options))
        return *order == 0;
    // Two numbers that compareValues could not order are unequal, even when both are the same
    // value.
    if ((isNumeric(a) && isNumeric(b)) || (isString(a) && isString(b)))
        return false; // NaN
    // Past the kinds that compareValues handles, values of different metatypes are never equal.
    if (a.metaType() != b.metaType())
        return false;
    // Lists compare element by element with the same options and recursion, so nested missing
    // values and mixed numeric types match as they would at the top level.
    if (a.typeId() == QMetaType::QVariantList) {
        const QVariantList x = a.toList();
        const QVariantList y = b.toList();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!valuesEqual(x.at(i), y.at(i), options))
                return false;
        }
        return true;
    }
    return a == b;
}

bool wildcardMatch(const QString &text, const QString &pattern)
{
    const QList<uint> s = text.toUcs4();
    const QList<uint> p = pattern.toUcs4();
    // Greedy match with backtracking to the last '*': linear in practice, never exponential.
    qsizetype si = 0, pi = 0, starP = -1, starS = 0;
    while (si < s.size()) {
        // Comparison runs on UCS-4, so '?' consumes one whole code point, including a
        // supplementary one. For example, "abc" against "a*c": 'a' matches, '*' is recorded, 'c'
        // fails against 'b', the star takes 'b', and then 'c' matches.
        if (pi < p.size() && (p[pi] == '?' || (p[pi] != '*' && p[pi] == s[si]))) {
            ++si;
            ++pi;
        } else if (pi < p.size() && p[pi] == '*') {
            starP = pi++;
            starS = si;
        } else if (starP >= 0) {
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    // Trailing stars can match an empty run, so "ab" matches "ab**".
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

std::optional<QVariantList> asList(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantList)
        return value.toList();
    // Each element of a QStringList is wrapped in its own QVariant, so callers see one list shape.
    if (value.typeId() == QMetaType::QStringList) {
        QVariantList list;
        for (const QString &s : value.toStringList())
            list.append(s);
        return list;
    }
    return std::nullopt;
}

} // namespace PredicateValues
