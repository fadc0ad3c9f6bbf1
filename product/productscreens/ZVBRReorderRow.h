#pragma once

#include "Decimal.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>

class DLPObjectContext;

// One product below its reorder threshold, as plain values computed on the reorder list's
// worker. Quantities are in selling units but for the two buying-unit figures.
struct ZVBRReorderRow
{
    qint64 productServiceID = 0;
    QString idCode;
    QString name;
    QString sellingUnit;
    QString buyingUnit;
    std::optional<qint64> supplierOrgID;
    QString supplierName;
    Decimal totalStockQuantity; // on hand (at the chosen warehouse when one is)
    Decimal pendingSupplierOrderQuantity;
    Decimal pendingSalesQuantity;
    Decimal netQuantity;
    Decimal thresholdQuantity;
    Decimal requiredQuantity;
    Decimal requiredBuyingUnits;
    Decimal suggestedBuyingUnits;

    // The row for these figures; nullopt unless the threshold is above the net stock.
    // `unitConversion` is selling units per buying unit (taken as 1 when not above 0).
    static std::optional<ZVBRReorderRow> make(const Decimal &onHand, const Decimal &onOrder,
                                              const Decimal &pendingSales, const Decimal &threshold,
                                              const Decimal &unitConversion, const Decimal &reorderQty);

    // The rows of the stocked products (of the supplier when one is given), with every
    // figure at the warehouse when one is given, read through the context; empty once
    // `cancelled` turns true. With `batchRead` the rows are handed over as they are found,
    // 25 first (or, walking a long catalogue, those of the first step that finds any) and then
    // 250 at a time, and only the rest is returned.
    using BatchRead = std::function<void(const QList<ZVBRReorderRow> &batch)>;
    static QList<ZVBRReorderRow> rowsForProducts(DLPObjectContext &context, const std::atomic<bool> &cancelled,
                                                 std::optional<qint64> warehouseID, std::optional<qint64> supplierID,
                                                 const BatchRead &batchRead = {});
};

using ZVBRReorderRows = QList<ZVBRReorderRow>;
Q_DECLARE_METATYPE(ZVBRReorderRows)
