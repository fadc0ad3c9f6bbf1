#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

// Key-value access, answered by host records, the plug-in's wrappers and QVariantMap alike.
// Report templates, merge templates, table columns, sort keys and predicates read through it.
class KeyValueCoding
{
public:
    virtual ~KeyValueCoding() = default;
    // An invalid QVariant for an unknown key.
    virtual QVariant valueForKey(const QString &key) const = 0;
    // false when the key is unknown or read-only.
    virtual bool setValueForKey(const QVariant &value, const QString &key)
    {
        Q_UNUSED(value);
        Q_UNUSED(key);
        return false;
    }
};

// How objects answering key-value access travel inside a QVariant.
using KeyValueCodingPtr = std::shared_ptr<KeyValueCoding>;
Q_DECLARE_METATYPE(KeyValueCodingPtr)

namespace KVC {

inline QVariant wrap(const KeyValueCodingPtr &object)
{
    return object ? QVariant::fromValue(object) : QVariant();
}

template<class T>
std::shared_ptr<T> unwrap(const QVariant &value)
{
    if (value.metaType() != QMetaType::fromType<KeyValueCodingPtr>())
        return nullptr;
    return std::dynamic_pointer_cast<T>(value.value<KeyValueCodingPtr>());
}

// A list whose items are made as they are first read: a long report page writes (and a viewer
// shows) its first rows before its last are made. What is made is kept, so the list reads again
// from its start as any list does; whatever needs it whole (a count, a sum, a key on every item)
// makes the rest first. It is read on one thread, the one that reads the page.
class LazyList
{
public:
    // Makes the next item; none after the last, and it is not called again then.
    using Next = std::function<std::optional<QVariant>()>;
    explicit LazyList(Next next)
        : m_next(std::move(next))
    { }
    // Whether there is an item at `index`, making the items up to it.
    bool has(qsizetype index);
    // The items made so far.
    const QVariantList &made() const { return m_made; }
    const QVariantList &all();

private:
    Next m_next;
    QVariantList m_made;
};
using LazyListPtr = std::shared_ptr<LazyList>;

// The lazy list a value holds (QVariant::fromValue(LazyListPtr)); null for any other value.
LazyListPtr lazyListOf(const QVariant &value);

// One key on any value: QVariantMap (or QVariantHash) entry, KeyValueCodingPtr, QObject
// property. On a list (QVariantList, QStringList) the key is applied to every element and
// gives a list of the same length, with an invalid QVariant where an element has no value
// (a lazy list is made whole first).
// An unknown key, or a value that answers no keys, gives an invalid QVariant.
QVariant valueForKey(const QVariant &object, const QString &key);
// On a dictionary an invalid `value` removes the key; on a QObject only existing
// properties are set; on a list every element is set (false if any refuses).
bool setValueForKey(QVariant &object, const QVariant &value, const QString &key);

// "a.b.c"; a missing step gives an invalid QVariant. On lists the aggregates
// "@count", "@sum.x", "@avg.x", "@min.x", "@max.x", "@unionOfObjects.x" and
// "@distinctUnionOfObjects.x" (as a path step, e.g. "lineItems.@sum.total"; without ".x"
// they work on the elements themselves). Sums and averages are exact Decimals, and skip
// missing and null values; a value that is not a number makes them invalid. @avg, @min
// and @max of no values are invalid; @sum of none is 0. @min and @max give the value itself.
QVariant valueForKeyPath(const QVariant &object, const QString &keyPath);
// Sets the last step of the path on what the earlier steps lead to, writing changed
// dictionaries and lists back along the way. False when a step is missing or refuses.
bool setValueForKeyPath(QVariant &object, const QVariant &value, const QString &keyPath);

// The order @min and @max use: numbers by value (whatever their type), dates, then text;
// nullopt when the two cannot be compared.
std::optional<int> compareValues(const QVariant &a, const QVariant &b);

} // namespace KVC

Q_DECLARE_METATYPE(KVC::LazyListPtr)
