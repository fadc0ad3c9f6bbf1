/*
 * Builds a record from parallel value and key lists, keeping both in column order and a map for
 * lookups. Positional access goes through the key, so with repeated keys it answers from the map,
 * not from the column list.
 */
#include "ZVBRCSVOrderedDictionary.h"

#include <QHashFunctions>

#include <stdexcept>

ZVBRCSVOrderedDictionary::ZVBRCSVOrderedDictionary(const QVariantList &objects,
                                                   const QStringList &keys)
    : m_keys(keys)
    , m_values(objects)
{
    // Checked after the members are set; the throw means no object is made.
    if (objects.size() != keys.size())
        throw std::invalid_argument("ZVBRCSVOrderedDictionary: count of objects and keys differ");
    // For keys [a, b, a] and values [1, 2, 3] the map is {a: 1, b: 2} and count() is 2, while
    // allValues() still has all three.
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (!m_dictionary.contains(keys.at(i)))
            m_dictionary.insert(keys.at(i), objects.at(i));
    }
}

// Copies count elements from each array; both must hold that many.
ZVBRCSVOrderedDictionary::ZVBRCSVOrderedDictionary(const QVariant *objects, const QString *keys,
                                                   qsizetype count)
    : ZVBRCSVOrderedDictionary(QVariantList(objects, objects + count),
                               QStringList(keys, keys + count))
{
}

QVariant ZVBRCSVOrderedDictionary::objectAtIndex(qsizetype index) const
{
    if (index < 0 || index >= m_keys.size())
        throw std::out_of_range("ZVBRCSVOrderedDictionary: index beyond the columns");
    // Looked up by key, so with keys [a, b, a] index 2 gives 1, the first a's value.
    return objectForKey(m_keys.at(index));
}

bool ZVBRCSVOrderedDictionary::operator==(const ZVBRCSVOrderedDictionary &other) const
{
    // Only the key order and the map are compared; the value lists are not.
    return m_keys == other.m_keys && m_dictionary == other.m_dictionary;
}

size_t qHash(const ZVBRCSVOrderedDictionary &record, size_t seed)
{
    // Hashes the map in its key order, values by their text. Records equal under == have equal
    // maps and so equal hashes.
    size_t hash = seed;
    const QVariantMap &dictionary = record.dictionary();
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it)
        hash = qHashMulti(hash, it.key(), it.value().toString());
    return hash;
}
