/*
 * Keeps insertion order in m_keys beside a QHash holding the values, so every mutator must update
 * both; values() walks m_keys in order, while toVariantMap() walks the hash.
 */
#include "OrderedVariantMap.h"

QVariantList OrderedVariantMap::values() const
{
    QVariantList result;
    result.reserve(m_keys.size());
    for (const QString &key : m_keys)
        result << m_values.value(key);
    return result;
}

void OrderedVariantMap::insert(const QString &key, const QVariant &value)
{
    if (!m_values.contains(key))
        m_keys << key;
    m_values.insert(key, value);
}

bool OrderedVariantMap::remove(const QString &key)
{
    // The hash decides whether the key existed, so removing a missing key leaves m_keys untouched
    // and reports false.
    if (!m_values.remove(key))
        return false;
    m_keys.removeOne(key);
    return true;
}

void OrderedVariantMap::clear()
{
    m_keys.clear();
    m_values.clear();
}

QVariantMap OrderedVariantMap::toVariantMap() const
{
    QVariantMap result;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        result.insert(it.key(), it.value());
    return result;
}
