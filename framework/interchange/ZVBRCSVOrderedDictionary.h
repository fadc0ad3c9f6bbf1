#pragma once

#include <QMetaType>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// An immutable record keyed by column names that remembers the column order: keys and values
// in the order of the file, plus a plain dictionary for lookups. Keys may repeat; the plain
// dictionary then holds the first of the repeated columns, and count() counts distinct keys.
class ZVBRCSVOrderedDictionary
{
public:
    ZVBRCSVOrderedDictionary() = default;
    // Throws std::invalid_argument when the two lists differ in length.
    ZVBRCSVOrderedDictionary(const QVariantList &objects, const QStringList &keys);
    ZVBRCSVOrderedDictionary(const QVariant *objects, const QString *keys, qsizetype count);

    QStringList allKeys() const { return m_keys; }
    QVariantList allValues() const { return m_values; }
    qsizetype count() const { return m_dictionary.size(); }
    // An invalid QVariant for an unknown key.
    QVariant objectForKey(const QString &key) const { return m_dictionary.value(key); }
    // The value of the key at that column. Throws std::out_of_range outside the columns.
    QVariant objectAtIndex(qsizetype index) const;
    QVariant operator[](qsizetype index) const { return objectAtIndex(index); }
    const QVariantMap &dictionary() const { return m_dictionary; }

    // Enumerates the keys in column order.
    QStringList::const_iterator begin() const { return m_keys.cbegin(); }
    QStringList::const_iterator end() const { return m_keys.cend(); }

    // Equal as dictionaries and in column order.
    bool operator==(const ZVBRCSVOrderedDictionary &other) const;
    bool operator!=(const ZVBRCSVOrderedDictionary &other) const { return !(*this == other); }

private:
    QStringList m_keys;
    QVariantList m_values;
    QVariantMap m_dictionary;
};

size_t qHash(const ZVBRCSVOrderedDictionary &record, size_t seed = 0);

Q_DECLARE_METATYPE(ZVBRCSVOrderedDictionary)
