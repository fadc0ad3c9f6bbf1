#pragma once

#include "DLPObject.h"

#include <QHash>
#include <QList>
#include <QString>

class DLPObjectContext;

// Lists the host's pop-ups offer, computed once and kept until the context saves:
//   "activeUsers"                  active users
//   "activeTaskCategories"         active categories for tasks (likewise "Timeblock",
//   "activeTimeblockCategories"    "Organization", "Project", "Opportunity")
//   "activeOrganizationCategories"
//   "activeProjectCategories"
//   "activeOpportunityCategories"
//   "activeOpportunityTypes"       active opportunity types
// each sorted by name, case-insensitively. An unknown key gives an empty list.
class DLPOptionsCache
{
public:
    explicit DLPOptionsCache(DLPObjectContext &context);

    QList<DLPObjectPtr> objectsForKey(const QString &key);
    // The same as a QVariantList of records (for key-value readers).
    QVariant valueForKey(const QString &key);
    void invalidate();

private:
    DLPObjectContext &m_context;
    QHash<QString, QList<DLPObjectPtr>> m_cache;
};
