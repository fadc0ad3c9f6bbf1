// The product's groupings and its default line-item grouping.
#include "ZVBRProductService.h"
#include "ZVBRRefusedSave.h"

#include "ZVBRCatalogueValues.h"
#include "ZVBRLineItemGrouping.h"
#include "ZVBRProductGrouping.h"
#include "ZVBRProductServiceContext.h"

using ZVBRCatalogue::integerFrom;

// ---- Groupings ----

namespace {

// The list key is the current form and the single-ID key the older one. putGroupingIDs drops the
// older key whenever it writes the list, so after one edit only the list remains.
const QString GroupingIDsKey = QStringLiteral("productGroupingIDs");
const QString LegacyGroupingIDKey = QStringLiteral("productGroupingID");

// The grouping IDs a data dictionary holds: its list, or the single ID products kept before.
QList<qint64> groupingIDsIn(const QVariantMap &data)
{
    // Non-integer and repeated entries are dropped, keeping first-seen order, so [3, "x", 3, 7]
    // gives [3, 7]. The older single ID is used only when the list yields nothing: an empty list
    // with an older ID of 5 gives [5].
    QList<qint64> ids;
    for (const QVariant &value : data.value(GroupingIDsKey).toList()) {
        if (const auto id = integerFrom(value); id && !ids.contains(*id))
            ids.append(*id);
    }
    if (ids.isEmpty()) {
        if (const auto legacy = integerFrom(data.value(LegacyGroupingIDKey)))
            ids.append(*legacy);
    }
    return ids;
}

// The list is written even when empty, and the older key removed. Removing every grouping
// therefore cannot let groupingIDsIn fall back to the older ID again.
void putGroupingIDs(QVariantMap &data, const QList<qint64> &ids)
{
    QVariantList list;
    for (qint64 id : ids)
        list.append(id);
    data.insert(GroupingIDsKey, list);
    data.remove(LegacyGroupingIDKey);
}

} // namespace

// The method is not const because a read may migrate the older single ID into the stored list.
QList<qint64> ZVBRProductService::productGroupingIDs()
{
    const QList<qint64> ids = groupingIDsIn(m_objectData);
    // The single ID of older products moves into the list the first time it is read.
    if (!ids.isEmpty() && m_objectData.value(GroupingIDsKey).toList().isEmpty())
        editProductGroupingIDs([](QList<qint64> &) {});
    return ids;
}

// Other users file the product under groupings too: the list is edited as stored when the
// row is saved, so a grouping chosen here joins theirs instead of replacing the list.
void ZVBRProductService::editProductGroupingIDs(const std::function<void(QList<qint64> &ids)> &edit)
{
    // Both keys are named so that removing the older key is part of the recorded edit.
    editStored({GroupingIDsKey, LegacyGroupingIDKey}, [edit](QVariantMap &data) {
        QList<qint64> ids = groupingIDsIn(data);
        edit(ids);
        putGroupingIDs(data, ids);
    });
}

// The product's single grouping is simply the first of its list.
std::optional<qint64> ZVBRProductService::productGroupingID()
{
    const QList<qint64> ids = productGroupingIDs();
    return ids.isEmpty() ? std::nullopt : std::optional<qint64>(ids.first());
}

// Setting an ID moves it to the front without dropping others: [4, 9, 2] with 9 set becomes [9, 4,
// 2]. Setting nullopt removes only the first ID.
void ZVBRProductService::setProductGroupingID(const std::optional<qint64> &groupingID)
{
    if (groupingID) {
        const qint64 id = *groupingID;
        editProductGroupingIDs([id](QList<qint64> &ids) {
            ids.removeAll(id);
            ids.prepend(id);
        });
        return;
    }
    // The grouping this copy shows first is the one taken off.
    const QList<qint64> shown = productGroupingIDs();
    if (shown.isEmpty())
        return;
    const qint64 first = shown.first();
    editProductGroupingIDs([first](QList<qint64> &ids) { ids.removeAll(first); });
}

// The early return checks this copy's list. The closure checks again because the stored list it
// edits may already hold the ID.
void ZVBRProductService::addToProductGroupingIDs(const std::optional<qint64> &groupingID)
{
    if (!groupingID || productGroupingIDs().contains(*groupingID))
        return;
    const qint64 id = *groupingID;
    editProductGroupingIDs([id](QList<qint64> &ids) {
        if (!ids.contains(id))
            ids.append(id);
    });
}

// As with adding, an ID absent from this copy is not removed, even if the stored list holds it.
void ZVBRProductService::removeFromProductGroupingIDs(const std::optional<qint64> &groupingID)
{
    if (!groupingID || !productGroupingIDs().contains(*groupingID))
        return;
    const qint64 id = *groupingID;
    editProductGroupingIDs([id](QList<qint64> &ids) { ids.removeAll(id); });
}

// Groupings that are inactive or have no groupingID are left out of the result, but their IDs stay
// in the stored list.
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

// Only the first ID is looked at: if that grouping is inactive, the result is null even when a
// later grouping is active.
std::shared_ptr<ZVBRProductGrouping> ZVBRProductService::productGrouping()
{
    const auto id = productGroupingID();
    if (!id)
        return nullptr;
    ZVBRProductServiceContext route(objectContext());
    auto grouping = ZVBRProductGrouping::productGroupingWithID(*id);
    return grouping && grouping->groupingID() && grouping->active() ? grouping : nullptr;
}

// A grouping without an ID is saved first, and a refused save is reported through
// zvbrTellRefusedSave. If it still has no ID afterwards, the product's groupings stay unchanged.
void ZVBRProductService::setProductGrouping(const std::shared_ptr<ZVBRProductGrouping> &grouping)
{
    if (!grouping) {
        setProductGroupingID(std::nullopt);
        return;
    }
    if (!grouping->groupingID()) {
        ZVBRProductServiceContext route(objectContext());
        if (!grouping->saveChanges())
            zvbrTellRefusedSave(QStringLiteral("The new grouping could not be saved."));
    }
    if (grouping->groupingID())
        setProductGroupingID(grouping->groupingID());
}

// A grouping without an ID is ignored here, unlike setProductGrouping, which saves it first.
void ZVBRProductService::addToProductGroupings(const std::shared_ptr<ZVBRProductGrouping> &grouping)
{
    addToProductGroupingIDs(grouping ? grouping->groupingID() : std::nullopt);
}

void ZVBRProductService::removeFromProductGroupings(const std::shared_ptr<ZVBRProductGrouping> &grouping)
{
    removeFromProductGroupingIDs(grouping ? grouping->groupingID() : std::nullopt);
}

// The default line-item grouping is a single stored ID, with no list and no older form to migrate.
std::optional<qint64> ZVBRProductService::defaultLineItemGroupingID() const
{
    return integerFrom(stored("defaultLineItemGroupingID"));
}

void ZVBRProductService::setDefaultLineItemGroupingID(const std::optional<qint64> &groupingID)
{
    store("defaultLineItemGroupingID", groupingID ? QVariant(*groupingID) : QVariant());
}

// A grouping that is inactive or has no groupingID reads as none, although its ID stays stored.
std::shared_ptr<ZVBRLineItemGrouping> ZVBRProductService::defaultLineItemGrouping() const
{
    const auto id = defaultLineItemGroupingID();
    if (!id)
        return nullptr;
    ZVBRProductServiceContext route(objectContext());
    auto grouping = ZVBRLineItemGrouping::lineItemGroupingWithID(*id);
    return grouping && grouping->groupingID() && grouping->active() ? grouping : nullptr;
}

// This follows setProductGrouping: a grouping without an ID is saved first, and nothing is set if
// the save leaves it without one.
void ZVBRProductService::setDefaultLineItemGrouping(const std::shared_ptr<ZVBRLineItemGrouping> &grouping)
{
    if (!grouping) {
        setDefaultLineItemGroupingID(std::nullopt);
        return;
    }
    if (!grouping->groupingID()) {
        ZVBRProductServiceContext route(objectContext());
        if (!grouping->saveChanges())
            zvbrTellRefusedSave(QStringLiteral("The new grouping could not be saved."));
    }
    if (grouping->groupingID())
        setDefaultLineItemGroupingID(grouping->groupingID());
}
