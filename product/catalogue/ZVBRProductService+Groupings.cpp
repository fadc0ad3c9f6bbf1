// The product's groupings and its default line-item grouping.
#include "ZVBRProductService.h"

#include "ZVBRCatalogueValues.h"
#include "ZVBRLineItemGrouping.h"
#include "ZVBRProductGrouping.h"
#include "ZVBRProductServiceContext.h"

using ZVBRCatalogue::integerFrom;

// ---- Groupings ----

QList<qint64> ZVBRProductService::productGroupingIDs()
{
    QList<qint64> ids;
    for (const QVariant &value : stored("productGroupingIDs").toList()) {
        if (const auto id = integerFrom(value); id && !ids.contains(*id))
            ids.append(*id);
    }
    if (ids.isEmpty()) {
        if (const auto legacy = integerFrom(stored("productGroupingID"))) {
            ids.append(*legacy);
            m_objectData.remove(QStringLiteral("productGroupingID"));
            writeProductGroupingIDs(ids);
        }
    }
    return ids;
}

void ZVBRProductService::writeProductGroupingIDs(const QList<qint64> &ids)
{
    QVariantList list;
    for (qint64 id : ids)
        list.append(id);
    store("productGroupingIDs", list);
}

std::optional<qint64> ZVBRProductService::productGroupingID()
{
    const QList<qint64> ids = productGroupingIDs();
    return ids.isEmpty() ? std::nullopt : std::optional<qint64>(ids.first());
}

void ZVBRProductService::setProductGroupingID(const std::optional<qint64> &groupingID)
{
    QList<qint64> ids = productGroupingIDs();
    if (groupingID) {
        ids.removeAll(*groupingID);
        ids.prepend(*groupingID);
    } else if (!ids.isEmpty()) {
        ids.removeFirst();
    } else {
        return;
    }
    writeProductGroupingIDs(ids);
}

void ZVBRProductService::addToProductGroupingIDs(const std::optional<qint64> &groupingID)
{
    QList<qint64> ids = productGroupingIDs();
    if (!groupingID || ids.contains(*groupingID))
        return;
    ids.append(*groupingID);
    writeProductGroupingIDs(ids);
}

void ZVBRProductService::removeFromProductGroupingIDs(const std::optional<qint64> &groupingID)
{
    QList<qint64> ids = productGroupingIDs();
    if (!groupingID || !ids.contains(*groupingID))
        return;
    ids.removeAll(*groupingID);
    writeProductGroupingIDs(ids);
}

QList<std::shared_ptr<ZVBRProductGrouping>> ZVBRProductService::productGroupings()
{
    ZVBRProductServiceContext route(objectContext());
    QList<std::shared_ptr<ZVBRProductGrouping>> result;
    for (qint64 id : productGroupingIDs()) {
        auto grouping = ZVBRProductGrouping::productGroupingWithID(id);
        if (grouping && grouping->groupingID() && grouping->active())
            result.append(grouping);
    }
    return result;
}

std::shared_ptr<ZVBRProductGrouping> ZVBRProductService::productGrouping()
{
    const auto id = productGroupingID();
    if (!id)
        return nullptr;
    ZVBRProductServiceContext route(objectContext());
    auto grouping = ZVBRProductGrouping::productGroupingWithID(*id);
    return grouping && grouping->groupingID() && grouping->active() ? grouping : nullptr;
}

void ZVBRProductService::setProductGrouping(const std::shared_ptr<ZVBRProductGrouping> &grouping)
{
    if (!grouping) {
        setProductGroupingID(std::nullopt);
        return;
    }
    if (!grouping->groupingID()) {
        ZVBRProductServiceContext route(objectContext());
        grouping->saveChanges();
    }
    if (grouping->groupingID())
        setProductGroupingID(grouping->groupingID());
}

void ZVBRProductService::addToProductGroupings(const std::shared_ptr<ZVBRProductGrouping> &grouping)
{
    addToProductGroupingIDs(grouping ? grouping->groupingID() : std::nullopt);
}

void ZVBRProductService::removeFromProductGroupings(const std::shared_ptr<ZVBRProductGrouping> &grouping)
{
    removeFromProductGroupingIDs(grouping ? grouping->groupingID() : std::nullopt);
}

std::optional<qint64> ZVBRProductService::defaultLineItemGroupingID() const
{
    return integerFrom(stored("defaultLineItemGroupingID"));
}

void ZVBRProductService::setDefaultLineItemGroupingID(const std::optional<qint64> &groupingID)
{
    store("defaultLineItemGroupingID", groupingID ? QVariant(*groupingID) : QVariant());
}

std::shared_ptr<ZVBRLineItemGrouping> ZVBRProductService::defaultLineItemGrouping() const
{
    const auto id = defaultLineItemGroupingID();
    if (!id)
        return nullptr;
    ZVBRProductServiceContext route(objectContext());
    auto grouping = ZVBRLineItemGrouping::lineItemGroupingWithID(*id);
    return grouping && grouping->groupingID() && grouping->active() ? grouping : nullptr;
}

void ZVBRProductService::setDefaultLineItemGrouping(const std::shared_ptr<ZVBRLineItemGrouping> &grouping)
{
    if (!grouping) {
        setDefaultLineItemGroupingID(std::nullopt);
        return;
    }
    if (!grouping->groupingID()) {
        ZVBRProductServiceContext route(objectContext());
        grouping->saveChanges();
    }
    if (grouping->groupingID())
        setDefaultLineItemGroupingID(grouping->groupingID());
}
