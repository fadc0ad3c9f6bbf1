#include "ZVBRReorderRow.h"

#include "DLPObjectContext.h"
#include "GWOrganization.h"
#include "GWProductService.h"
#include "KeyValueCoding.h"
#include "ZVBRCatalogueValues.h"
#include "ZVBRProductService.h"
#include "ZVBRProductServiceContext.h"
#include "ZVKFReadSnapshot.h"

#include <QHash>
#include <algorithm>

std::optional<ZVBRReorderRow> ZVBRReorderRow::make(const Decimal &onHand, const Decimal &onOrder,
                                                   const Decimal &pendingSales, const Decimal &threshold,
                                                   const Decimal &unitConversion, const Decimal &reorderQty)
{
    const Decimal net = onHand + onOrder - pendingSales;
    if (!(threshold > net))
        return std::nullopt;
    ZVBRReorderRow row;
    row.totalStockQuantity = onHand;
    row.pendingSupplierOrderQuantity = onOrder;
    row.pendingSalesQuantity = pendingSales;
    row.netQuantity = net;
    row.thresholdQuantity = threshold;
    row.requiredQuantity = threshold - net;
    const Decimal perBuyingUnit = unitConversion > Decimal() ? unitConversion : Decimal(1);
    row.requiredBuyingUnits = (row.requiredQuantity / perBuyingUnit).rounded(0, Decimal::RoundingMode::Up);
    row.suggestedBuyingUnits = row.requiredBuyingUnits > reorderQty ? row.requiredBuyingUnits : reorderQty;
    return row;
}

namespace {

// The data rows of one step's products read in one statement: what is asked of them next
// (lines, documents, suppliers) is then read for this step's products together, the newest
// read group, not for a thousand products by key.
void readStep(DLPObjectContext &context, const QList<std::shared_ptr<GWProductService>> &records)
{
    QList<qint64> rows;
    for (const auto &record : records) {
        if (const auto row = ZVBRCatalogue::integerFrom(
                ZVBRProductServiceContext::mappingEntry(context, QString::number(record->primaryKey()))))
            rows.append(*row);
    }
    context.prefetchObjectsForEntityNamed(QStringLiteral("ConnectorMap"), rows);
}

} // namespace

ZVBRReorderRows ZVBRReorderRow::rowsForProducts(DLPObjectContext &context, const std::atomic<bool> &cancelled,
                                                std::optional<qint64> warehouseID, std::optional<qint64> supplierID,
                                                const BatchRead &batchRead)
{
    constexpr qsizetype FirstBatchSize = 25;
    constexpr qsizetype BatchSize = 250;
    // The catalogue is walked in steps that grow from a small first one, so that the first
    // rows do not wait for the figures of a thousand products.
    constexpr qsizetype FirstStep = 32;
    constexpr qsizetype Step = 1024;
    qsizetype limit = FirstBatchSize;
    const ZVKFReadSnapshot snapshot(&context);
    // Entries for products seen the first time are written once for all of them.
    ZVBRProductServiceContext::MappingBatch mapping(context);
    // Only the order is read up front; each step fetches its own products.
    const ZVBRProductService::RecordsByName records(context);
    ZVBRReorderRows rows;
    QHash<qint64, QString> supplierNames;
    const QVariant warehouse = warehouseID ? QVariant(*warehouseID) : QVariant();
    const bool oneStep = records.size() <= Step;
    qsizetype step = oneStep ? records.size() : FirstStep;
    for (qsizetype first = 0; first < records.size(); first += step, step = std::min(step * 8, Step)) {
        const QList<std::shared_ptr<GWProductService>> stepRecords = records.records(first, step);
        readStep(context, stepRecords);
        for (const auto &record : stepRecords) {
            if (cancelled.load())
                return {};
            const auto product = ZVBRProductService::initWithProductService(record);
            if (!product || !product->isInventoried() || (supplierID && product->supplierOrgID() != supplierID))
                continue;
            const Decimal onHand = warehouseID ? product->stockQuantityAtWarehouseID(warehouse)
                                               : product->totalStockQuantity();
            const Decimal threshold = warehouseID
                ? product->thresholdQuantityForWarehouseID(warehouse).value_or(Decimal())
                : product->thresholdQuantity();
            const Decimal onOrder = warehouseID ? product->pendingSupplierOrderQuantityForWarehouseID(warehouse)
                                                : product->pendingSupplierOrderQuantity();
            const Decimal pendingSales = warehouseID ? product->pendingSalesQuantityForWarehouseID(warehouse)
                                                     : product->pendingSalesQuantity();
            auto row = make(onHand, onOrder, pendingSales, threshold, product->unitConversionValue(),
                            product->reorderQty());
            if (!row)
                continue;
            row->productServiceID = product->productServiceID().toLongLong();
            row->idCode = product->idCode();
            row->name = product->name();
            row->sellingUnit = product->sellingUnit();
            row->buyingUnit = product->buyingUnit();
            row->supplierOrgID = product->supplierOrgID();
            if (row->supplierOrgID) {
                // A few suppliers serve the whole catalogue: each is read once.
                auto name = supplierNames.constFind(*row->supplierOrgID);
                if (name == supplierNames.cend()) {
                    const auto supplier = product->supplierOrg();
                    name = supplierNames.insert(*row->supplierOrgID,
                                                supplier ? supplier->valueForKey(QStringLiteral("name")).toString()
                                                         : QString());
                }
                row->supplierName = *name;
            }
            rows.append(*row);
            if (batchRead && rows.size() >= limit) {
                batchRead(rows);
                rows.clear();
                limit = BatchSize;
            }
        }
        // Until the first rows are out, what a step found shows while the next is read.
        if (batchRead && limit == FirstBatchSize && !oneStep && !rows.isEmpty()) {
            batchRead(rows);
            rows.clear();
            limit = BatchSize;
        }
    }
    return rows;
}
