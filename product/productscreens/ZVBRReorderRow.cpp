#include "ZVBRReorderRow.h"

#include "DLPObjectContext.h"
#include "GWOrganization.h"
#include "KeyValueCoding.h"
#include "ZVBRProductService.h"
#include "ZVKFReadSnapshot.h"

#include <QHash>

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

ZVBRReorderRows ZVBRReorderRow::rowsForProducts(DLPObjectContext &context, const std::atomic<bool> &cancelled,
                                                std::optional<qint64> warehouseID, std::optional<qint64> supplierID,
                                                const BatchRead &batchRead)
{
    constexpr qsizetype FirstBatchSize = 25;
    constexpr qsizetype BatchSize = 250;
    qsizetype limit = FirstBatchSize;
    // The products' lines, documents and suppliers are read for the whole catalogue at once.
    const ZVKFReadSnapshot snapshot(&context);
    const ZVBRProductService::ConnectorMapIndexScope products(context);
    ZVBRReorderRows rows;
    QHash<qint64, QString> supplierNames;
    const QVariant warehouse = warehouseID ? QVariant(*warehouseID) : QVariant();
    for (const auto &product : ZVBRProductService::allProductServices(&context)) {
        if (cancelled.load())
            return {};
        if (!product->isInventoried() || (supplierID && product->supplierOrgID() != supplierID))
            continue;
        const Decimal onHand = warehouseID ? product->stockQuantityAtWarehouseID(warehouse)
                                           : product->totalStockQuantity();
        const Decimal threshold = warehouseID ? product->thresholdQuantityForWarehouseID(warehouse).value_or(Decimal())
                                              : product->thresholdQuantity();
        const Decimal onOrder = warehouseID ? product->pendingSupplierOrderQuantityForWarehouseID(warehouse)
                                            : product->pendingSupplierOrderQuantity();
        const Decimal pendingSales = warehouseID ? product->pendingSalesQuantityForWarehouseID(warehouse)
                                                 : product->pendingSalesQuantity();
        auto row = make(onHand, onOrder, pendingSales, threshold, product->unitConversionValue(), product->reorderQty());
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
                                            supplier ? supplier->valueForKey(QStringLiteral("name")).toString() : QString());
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
    return rows;
}
