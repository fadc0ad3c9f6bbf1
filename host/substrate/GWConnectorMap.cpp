/*
 * Filters connector-map rows by their three identity texts. The DLPObject overload keeps only rows
 * that are connector maps and passes them to the typed overload, so both overloads use one
 * matching rule.
 */
#include "GWConnectorMap.h"

#include "GWContact.h"
#include "GWEstimate.h"
#include "GWOrganization.h"
#include "GWProject.h"

DLP_TO_ONE_IMPL(GWConnectorMap, GWContact, contact, setContact, "contact")
DLP_TO_ONE_IMPL(GWConnectorMap, GWOrganization, organization, setOrganization, "organization")
DLP_TO_ONE_IMPL(GWConnectorMap, GWEstimate, estimate, setEstimate, "estimate")
DLP_TO_ONE_IMPL(GWConnectorMap, GWProject, project, setProject, "project")

namespace {
// A null wanted text is a wildcard. An empty but non-null text must equal the value exactly.
bool matches(const QString &wanted, const QString &value)
{
    return wanted.isNull() || wanted == value;
}
} // namespace

QList<GWConnectorMapPtr> GWConnectorMap::getConnectorMapsFromArray(
    const QList<GWConnectorMapPtr> &rows, const QString &foreignAppName,
    const QString &foreignDatabase, const QString &foreignEntityType)
{
    QList<GWConnectorMapPtr> result;
    // Null pointers are skipped, and matching rows keep their input order.
    for (const GWConnectorMapPtr &row : rows) {
        if (row && matches(foreignAppName, row->foreignAppName())
            && matches(foreignDatabase, row->foreignDatabase())
            && matches(foreignEntityType, row->foreignEntityType()))
            result.append(row);
    }
    return result;
}

QList<GWConnectorMapPtr> GWConnectorMap::getConnectorMapsFromArray(
    const QList<DLPObjectPtr> &rows, const QString &foreignAppName,
    const QString &foreignDatabase, const QString &foreignEntityType)
{
    QList<GWConnectorMapPtr> maps;
    for (const DLPObjectPtr &row : rows) {
        // Objects of any other class are dropped without notice.
        if (auto map = std::dynamic_pointer_cast<GWConnectorMap>(row))
            maps.append(map);
    }
    return getConnectorMapsFromArray(maps, foreignAppName, foreignDatabase, foreignEntityType);
}
