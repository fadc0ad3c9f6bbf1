#pragma once

#include "ZVBRKeyedTableModel.h"

#include <QVariant>
#include <QVariantList>
#include <memory>

class ZVBRProductService;

// A product's stock activity as rows for the Stock tab and the stock activity view: one per
// delivered invoice line (out), received supplier-order line (in) and stock adjustment,
// newest first. Keys: "quantity" (selling units, negative for stock out), "type",
// "reference", "warehouseID", "warehouseName", "date".
class ZVBRProductStockActivity
{
public:
    static QVariantList buildStockDataArray(const std::shared_ptr<ZVBRProductService> &product);
    // The rows of one warehouse; all of them for an invalid ID.
    static QVariantList rowsForWarehouseID(const QVariantList &rows, const QVariant &warehouseID);
    // The columns of an activity table: date, type, reference, warehouse, quantity.
    // The quantity column shows the unit the callback gives.
    static QList<ZVBRKeyedTableModel::Column> columns(std::function<QString()> unit = {});
};
