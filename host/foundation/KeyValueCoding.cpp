/*
 * Resolves keys and dotted key paths on any QVariant by dispatching on what it holds: maps and
 * hashes, KeyValueCoding objects, QObject properties, and lists (lazy ones included), where a key
 * fans out over every element. valueForKeyPath walks the steps through valueForKey and hands an
 * @-step, with the rest of the path, to aggregate, which reads that rest on each element;
 * compareValues gives the order @min and @max use. Writing runs the other way: setPath reads down
 * to the last step, sets it, then writes each changed map, hash or list copy back into its parent
 * on the way out.
 */
#include "KeyValueCoding.h"

#include "Decimal.h"
#include "Json.h"

#include <QDateTime>
#include <QObject>
#include <QSequentialIterable>
#include <QStringList>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>
#include <limits>

namespace KVC {

namespace {

QObject *objectOf(const QVariant &value)
{
    // The variant stores the pointer itself, so constData points at a QObject* that is
    // dereferenced once; every QObject-derived pointer type carries this flag.
    if (value.metaType().flags() & QMetaType::PointerToQObject)
        return *static_cast<QObject *const *>(value.constData());
    return nullptr;
}

bool isList(const QVariant &value)
{
    const int id = value.metaType().id();
    if (id == QMetaType::QVariantList || id == QMetaType::QStringList)
        return true;
    // A variant holding a null LazyListPtr is not a list.
    if (value.metaType() == QMetaType::fromType<LazyListPtr>())
        return bool(value.value<LazyListPtr>());
    // Strings, byte arrays and invalid values are refused before the generic view test, so a key
    // on a string is never fanned out over its characters.
    if (id == QMetaType::QString || id == QMetaType::QByteArray || !value.isValid())
        return false;
    return QMetaType::canView(value.metaType(), QMetaType::fromType<QSequentialIterable>());
}

QVariantList listOf(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QVariantList || value.metaType().id() == QMetaType::QStringList)
        return value.toList();
    // all() makes every remaining item first, so a lazy list read here is made whole.
    if (const LazyListPtr lazy = lazyListOf(value))
        return lazy->all();
    QVariantList list;
    // Any other sequence that passed isList is copied item by item into a plain QVariantList.
    const QSequentialIterable iterable = value.value<QSequentialIterable>();
    for (const QVariant &item : iterable)
        list << item;
    return list;
}

// Values held by value: a changed copy has to be written back to where it came from.
bool isValueContainer(const QVariant &value)
{
    const int id = value.metaType().id();
    // A QObject or KeyValueCoding pointer shares its target, so a change through it needs no
    // write-back; every kind isList accepts is written back as a QVariantList.
    return id == QMetaType::QVariantMap || id == QMetaType::QVariantHash || isList(value);
}

bool isMissing(const QVariant &value)
{
    // A JSON null counts as missing too, so aggregates skip stored nulls just like absent keys.
    return !value.isValid() || Json::isNull(value);
}

bool isText(const QVariant &value)
{
    const int id = value.metaType().id();
    return id == QMetaType::QString || id == QMetaType::QByteArray || id == QMetaType::QChar;
}

std::optional<Decimal> numberOf(const QVariant &value)
{
    // Text is kept out of the numeric order so two strings compare as text: "10" sorts before "9".
    if (isText(value))
        return std::nullopt;
    return decimalFromVariant(value);
}

QVariant aggregate(const QString &op, const QVariantList &list, const QString &rest)
{
    // @count counts every element, missing ones included, and ignores any rest of the path.
    if (op == QLatin1String("@count"))
        return QVariant::fromValue(qint64(list.size()));

    QVariantList values;
    for (const QVariant &element : list) {
        // Each element is read through the whole remaining path, which may hold further dots; an
        // empty rest aggregates the elements themselves.
        QVariant value = rest.isEmpty() ? element : valueForKeyPath(element, rest);
        if (!isMissing(value))
            values << value;
    }

    if (op == QLatin1String("@sum") || op == QLatin1String("@avg")) {
        try {
            // Starts at zero, so @sum of no values is 0 while @avg of none is made invalid below.
            Decimal total;
            for (const QVariant &value : values) {
                // Numeric text counts as its number, as it does everywhere else.
                const std::optional<Decimal> number = decimalFromVariant(value);
                // A single value that is not a number makes the whole sum or average invalid
                // rather than being skipped.
                if (!number)
                    return {};
                total += *number;
            }
            if (op == QLatin1String("@sum"))
                return QVariant::fromValue(total);
            if (values.isEmpty())
                return {};
            // E.g. 10, 20 and 30 give 60 / 3 = 20, computed as a Decimal.
            return QVariant::fromValue(total / Decimal(qint64(values.size())));
        } catch (const DecimalError &) {
            return {};
        }
    }
    if (op == QLatin1String("@min") || op == QLatin1String("@max")) {
        const bool wantMax = op == QLatin1String("@max");
        QVariant best;
        for (const QVariant &value : values) {
            // The first value seeds the best; with no values it stays invalid, so @min and @max of
            // none are invalid.
            if (!best.isValid()) {
                best = value;
                continue;
            }
            const std::optional<int> order = compareValues(value, best);
            // One pair that cannot be compared, such as a date against a number, makes the result
            // invalid.
            if (!order)
                return {};
            // Only a strict improvement replaces the best, so among equal values the first is
            // kept: @max of 2, 5 and 5.0 gives the qint64 5.
            if (wantMax ? *order > 0 : *order < 0)
                best = value;
        }
        return best;
    }
    if (op == QLatin1String("@unionOfObjects"))
        return values;
    if (op == QLatin1String("@distinctUnionOfObjects")) {
        QVariantList distinct;
        for (const QVariant &value : values) {
            // Equality is QVariant's own, and the first occurrence of each value keeps its place.
            if (!distinct.contains(value))
                distinct << value;
        }
        return distinct;
    }
    return {};
}

// A list at any level fans the remaining steps out over every element, still writing back the ones
// that succeeded, and reports false if any element refused.
bool setPath(QVariant &object, const QVariant &value, const QStringList &steps, qsizetype index)
{
    if (isList(object)) {
        QVariantList list = listOf(object);
        bool ok = true;
        for (QVariant &element : list)
            ok = setPath(element, value, steps, index) && ok;
        // The write-back is always a plain QVariantList, whatever sequence type the value held
        // before.
        object = list;
        return ok;
    }
    const QString &step = steps.at(index);
    // An empty step, from "a..b" or a trailing dot, refuses the whole write.
    if (step.isEmpty())
        return false;
    if (index == steps.size() - 1)
        return setValueForKey(object, value, step);
    QVariant inner = valueForKey(object, step);
    // A missing intermediate step is not created; the write fails.
    if (!inner.isValid())
        return false;
    if (!setPath(inner, value, steps, index + 1))
        return false;
    // Maps, hashes and lists came back as copies, so the changed inner value is stored under its
    // step again; targets behind pointers were changed in place.
    return isValueContainer(inner) ? setValueForKey(object, inner, step) : true;
}

} // namespace

bool LazyList::has(qsizetype index)
{
    // Stops once `index` exists or the source runs dry; m_next is cleared then, so the loop
    // condition keeps it from being called again.
    while (index >= m_made.size() && m_next) {
        std::optional<QVariant> item = m_next();
        if (!item) {
            // What made the items (a report's reading of its records) goes as soon as it is done.
            m_next = nullptr;
            break;
        }
        m_made.append(std::move(*item));
    }
    return index < m_made.size();
}

const QVariantList &LazyList::all()
{
    // Asking for the largest possible index makes every remaining item.
    has(std::numeric_limits<qsizetype>::max());
    return m_made;
}

LazyListPtr lazyListOf(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<LazyListPtr>() ? value.value<LazyListPtr>() : nullptr;
}

std::optional<int> compareValues(const QVariant &a, const QVariant &b)
{
    const std::optional<Decimal> x = numberOf(a);
    const std::optional<Decimal> y = numberOf(b);
    if (x && y)
        return *x < *y ? -1 : (*y < *x ? 1 : 0);
    if (a.metaType().id() == QMetaType::QDateTime && b.metaType().id() == QMetaType::QDateTime) {
        const QDateTime p = a.toDateTime(), q = b.toDateTime();
        return p < q ? -1 : (q < p ? 1 : 0);
    }
    if (isText(a) && isText(b)) {
        // QString::compare here is case-sensitive; its sign is narrowed to -1, 0 or 1.
        const int order = a.toString().compare(b.toString());
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    const QPartialOrdering order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Less)
        return -1;
    if (order == QPartialOrdering::Greater)
        return 1;
    if (order == QPartialOrdering::Equivalent)
        return 0;
    // Unordered, as between unrelated types, cannot be compared.
    return std::nullopt;
}

QVariant valueForKey(const QVariant &object, const QString &key)
{
    if (key.isEmpty())
        return {};
    const int id = object.metaType().id();
    if (id == QMetaType::QVariantMap)
        return object.toMap().value(key);
    if (id == QMetaType::QVariantHash)
        return object.toHash().value(key);
    if (object.metaType() == QMetaType::fromType<KeyValueCodingPtr>()) {
        const KeyValueCodingPtr target = object.value<KeyValueCodingPtr>();
        return target ? target->valueForKey(key) : QVariant();
    }
    if (QObject *target = objectOf(object))
        return target->property(key.toUtf8().constData());
    if (isList(object)) {
        const QVariantList list = listOf(object);
        // An @ key on a list aggregates the elements themselves: "@count" on three elements gives
        // 3.
        if (key.startsWith(QLatin1Char('@')))
            return aggregate(key, list, QString());
        QVariantList values;
        values.reserve(list.size());
        // Every element keeps its slot, so the result has the list's length, with invalid entries
        // where an element lacks the key.
        for (const QVariant &element : list)
            values << valueForKey(element, key);
        return values;
    }
    return {};
}

bool setValueForKey(QVariant &object, const QVariant &value, const QString &key)
{
    if (key.isEmpty())
        return false;
    const int id = object.metaType().id();
    if (id == QMetaType::QVariantMap) {
        QVariantMap map = object.toMap();
        // Json::null() is a valid value, so it is stored as a null entry, not removed.
        if (value.isValid())
            map.insert(key, value);
        else
            map.remove(key);
        object = map;
        return true;
    }
    if (id == QMetaType::QVariantHash) {
        QVariantHash hash = object.toHash();
        if (value.isValid())
            hash.insert(key, value);
        else
            hash.remove(key);
        object = hash;
        return true;
    }
    if (object.metaType() == QMetaType::fromType<KeyValueCodingPtr>()) {
        const KeyValueCodingPtr target = object.value<KeyValueCodingPtr>();
        return target && target->setValueForKey(value, key);
    }
    if (QObject *target = objectOf(object)) {
        const QByteArray name = key.toUtf8();
        if (target->metaObject()->indexOfProperty(name.constData()) >= 0)
            return target->setProperty(name.constData(), value);
        // Only properties the object has: setProperty would otherwise invent one.
        if (!target->dynamicPropertyNames().contains(name))
            return false;
        // setProperty reports false for a dynamic property even when it stores it, so its result
        // is not used.
        target->setProperty(name.constData(), value);
        return true;
    }
    if (isList(object)) {
        QVariantList list = listOf(object);
        bool ok = true;
        for (QVariant &element : list)
            ok = setValueForKey(element, value, key) && ok;
        object = list;
        return ok;
    }
    return false;
}

QVariant valueForKeyPath(const QVariant &object, const QString &keyPath)
{
    if (keyPath.isEmpty())
        return {};
    QVariant current = object;
    qsizetype start = 0;
    // `<=` lets the step after the last dot be read: in "a.b" start reaches 2, dot becomes 3, step
    // "b", then start 4 ends the loop.
    while (start <= keyPath.size()) {
        qsizetype dot = keyPath.indexOf(QLatin1Char('.'), start);
        if (dot < 0)
            dot = keyPath.size();
        const QString step = keyPath.mid(start, dot - start);
        // A leading, doubled or trailing dot gives an empty step: "a." reads "a", then an empty
        // step at 2.
        if (step.isEmpty())
            return {};
        if (step.startsWith(QLatin1Char('@'))) {
            if (!isList(current))
                return {};
            const QString rest = dot < keyPath.size() ? keyPath.mid(dot + 1) : QString();
            // "@sum." has a dot but no rest and is refused.
            if (dot < keyPath.size() && rest.isEmpty())
                return {};
            return aggregate(step, listOf(current), rest);
        }
        current = valueForKey(current, step);
        // A stored null is valid and passes here; the next step on it then gives invalid.
        if (!current.isValid())
            return {};
        start = dot + 1;
    }
    return current;
}

bool setValueForKeyPath(QVariant &object, const QVariant &value, const QString &keyPath)
{
    if (keyPath.isEmpty())
        return false;
    // split keeps empty parts, so setPath can refuse "a..b".
    return setPath(object, value, keyPath.split(QLatin1Char('.')), 0);
}

} // namespace KVC
