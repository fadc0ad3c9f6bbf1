#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <optional>

class SqlKeyPathResolver;
enum class SqlDialect;

// Orders objects by the value at a key path: missing values first when ascending, numbers
// exactly, strings by code point (or case-insensitively), dates as instants.
class SortDescriptor
{
public:
    SortDescriptor() = default;
    explicit SortDescriptor(const QString &keyPath, bool ascending = true,
                            bool caseInsensitive = false);

    QString keyPath() const { return m_keyPath; }
    bool ascending() const { return m_ascending; }
    bool caseInsensitive() const { return m_caseInsensitive; }
    SortDescriptor reversed() const;

    // <0, 0, >0 for the two objects' values, honouring ascending and case-insensitivity.
    int compareObjects(const QVariant &a, const QVariant &b) const;

    // Stable sort by the descriptors in turn.
    static void sort(QVariantList &objects, const QList<SortDescriptor> &descriptors);
    static QVariantList sorted(QVariantList objects, const QList<SortDescriptor> &descriptors);

    // ORDER BY text (without the keywords) giving the same order as sort(); nullopt when a key
    // path does not map, or when SQL cannot order it the same way (case-insensitive, decimals
    // kept as text): the caller then sorts in memory.
    static std::optional<QString> sqlOrderBy(const QList<SortDescriptor> &descriptors,
                                             SqlKeyPathResolver &resolver, SqlDialect dialect);

    bool operator==(const SortDescriptor &) const = default;

private:
    QString m_keyPath;
    bool m_ascending = true;
    bool m_caseInsensitive = false;
};
