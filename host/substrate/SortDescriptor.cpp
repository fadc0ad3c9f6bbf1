#include "SortDescriptor.h"

#include "PredicateSql.h"

SortDescriptor::SortDescriptor(const QString &keyPath, bool ascending, bool caseInsensitive)
    : m_keyPath(keyPath)
    , m_ascending(ascending)
    , m_caseInsensitive(caseInsensitive)
{}

SortDescriptor SortDescriptor::reversed() const
{
    return SortDescriptor(m_keyPath, !m_ascending, m_caseInsensitive);
}

int SortDescriptor::compareObjects(const QVariant &, const QVariant &) const { return 0; }
void SortDescriptor::sort(QVariantList &, const QList<SortDescriptor> &) {}
QVariantList SortDescriptor::sorted(QVariantList objects, const QList<SortDescriptor> &descriptors)
{
    sort(objects, descriptors);
    return objects;
}
std::optional<QString> SortDescriptor::sqlOrderBy(const QList<SortDescriptor> &, SqlKeyPathResolver &, SqlDialect)
{
    return std::nullopt;
}
