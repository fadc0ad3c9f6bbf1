#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

// A string-keyed dictionary that remembers the order in which keys were first inserted.
// Storing under a key already present replaces the value in place (the key keeps its
// position); removing a key closes the gap. Used where a caller relies on "the
// dictionary's own order", such as the detail-edit configuration.
class OrderedVariantMap
{
public:
    OrderedVariantMap() = default;

    bool isEmpty() const { return m_keys.isEmpty(); }
    int size() const { return int(m_keys.size()); }
    bool contains(const QString &key) const { return m_values.contains(key); }
    const QStringList &keys() const { return m_keys; }
    QVariantList values() const;

    // An invalid QVariant for a missing key.
    QVariant value(const QString &key) const { return m_values.value(key); }
    void insert(const QString &key, const QVariant &value);
    // true when the key was present.
    bool remove(const QString &key);
    void clear();

    // A QVariantMap with the same entries (the order is lost).
    QVariantMap toVariantMap() const;

    bool operator==(const OrderedVariantMap &other) const
    {
        return m_keys == other.m_keys && m_values == other.m_values;
    }

private:
    QStringList m_keys;
    QHash<QString, QVariant> m_values;
};
