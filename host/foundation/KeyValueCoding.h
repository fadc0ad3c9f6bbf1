#pragma once

#include <QString>
#include <QVariant>
#include <memory>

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

// One key on any value: QVariantMap entry, KeyValueCodingPtr, QObject property.
// On a QVariantList the key is applied to every element and gives a list.
QVariant valueForKey(const QVariant &object, const QString &key);
bool setValueForKey(QVariant &object, const QVariant &value, const QString &key);

// "a.b.c"; on lists the aggregates "@sum.x", "@count", "@min.x", "@max.x", "@avg.x"
// (as a path step, e.g. "lineItems.@sum.total"). Sums and averages are exact (Decimal).
QVariant valueForKeyPath(const QVariant &object, const QString &keyPath);

} // namespace KVC
