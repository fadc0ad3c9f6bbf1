/*
 * Builds the filtered, name-sorted record lists behind a fixed set of keys and keeps each one in
 * memory until invalidate() clears them all. A key picks an entity and, for categories, an extra
 * boolean attribute. The list holds the context's records of that entity that are active and carry
 * that flag.
 */
#include "DLPOptionsCache.h"

#include "DLPObjectContext.h"

#include <algorithm>

DLPOptionsCache::DLPOptionsCache(DLPObjectContext &context)
    : m_context(context)
{
}

QList<DLPObjectPtr> DLPOptionsCache::objectsForKey(const QString &key)
{
    // A list computed earlier is returned as it was kept, even an empty one, without asking the
    // context again.
    auto it = m_cache.constFind(key);
    if (it != m_cache.constEnd())
        return *it;

    // Each category key names the boolean attribute a category must also have set, e.g.
    // "activeTaskCategories" keeps only categories whose forTask is true.
    static const QHash<QString, QString> categoryFlags = {
        {QStringLiteral("activeTaskCategories"), QStringLiteral("forTask")},
        {QStringLiteral("activeTimeblockCategories"), QStringLiteral("forTimeblock")},
        {QStringLiteral("activeOrganizationCategories"), QStringLiteral("forOrganization")},
        {QStringLiteral("activeProjectCategories"), QStringLiteral("forProject")},
        {QStringLiteral("activeOpportunityCategories"), QStringLiteral("forOpportunity")},
    };
    QString entity;
    QString flag;
    if (key == QLatin1String("activeUsers")) {
        entity = QStringLiteral("User");
    } else if (key == QLatin1String("activeOpportunityTypes")) {
        entity = QStringLiteral("OpportunityType");
    } else if (categoryFlags.contains(key)) {
        entity = QStringLiteral("Category");
        flag = categoryFlags.value(key);
    } else {
        // Unknown keys return before the insert below, so they are never cached and cost nothing
        // to ask again.
        return {};
    }
    QList<DLPObjectPtr> list;
    for (const DLPObjectPtr &o : m_context.objectsForEntityNamed(entity)) {
        if (o->boolValue(QStringLiteral("active")) && (flag.isEmpty() || o->boolValue(flag)))
            list.append(o);
    }
    // The stable sort keeps the fetch order (stored records by key, then unsaved inserts) among
    // names equal apart from case, e.g. "acme" and "Acme".
    std::stable_sort(list.begin(), list.end(), [](const DLPObjectPtr &a, const DLPObjectPtr &b) {
        return QString::compare(a->textValue(QStringLiteral("name")),
                                b->textValue(QStringLiteral("name")), Qt::CaseInsensitive)
               < 0;
    });
    m_cache.insert(key, list);
    return list;
}

QVariant DLPOptionsCache::valueForKey(const QString &key)
{
    QVariantList list;
    for (const DLPObjectPtr &o : objectsForKey(key))
        list.append(KVC::wrap(o));
    return list;
}

void DLPOptionsCache::invalidate()
{
    m_cache.clear();
}
