/*
 * Gathers a product's stock movements from its invoice and supplier-order lines and from its stock
 * adjustments into key-value rows, then sorts them newest first. Every row is shaped by one
 * helper, so both sources carry the same keys, and warehouse names come through a cache that lives
 * for one build. A separate filter narrows finished rows to one warehouse, and the column list
 * tells an activity table how to show them.
 */
#include "ZVBRProductStockActivity.h"

#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRProductService.h"
#include "ZVBRStockAdjustment.h"
#include "ZVBRWarehouse.h"

#include <QDateTime>
#include <QHash>
#include <algorithm>

namespace {

const QString QuantityKey = QStringLiteral("quantity");
const QString WarehouseIDKey = QStringLiteral("warehouseID");
const QString DateKey = QStringLiteral("date");

// Nullopt when the value does not convert to an integer, an invalid QVariant included, so a
// missing warehouse stays apart from ID 0.
std::optional<qint64> idFrom(const QVariant &value)
{
    bool ok = false;
    const qint64 id = value.toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// Each warehouse is looked up once per build.
class WarehouseNames
{
public:
    QString nameFor(const std::optional<qint64> &id)
    {
        if (!id)
            return QString();
        // A warehouse that is not found is cached with an empty name too, so its next row does not
        // look it up again.
        auto found = m_names.find(*id);
        if (found == m_names.end()) {
            const auto warehouse = ZVBRWarehouse::warehouseWithID(*id);
            found = m_names.insert(*id, warehouse ? warehouse->name() : QString());
        }
        return found.value();
    }

private:
    QHash<qint64, QString> m_names;
};

QVariantMap row(const Decimal &quantity, const QString &type, const QString &reference,
                const std::optional<qint64> &warehouseID, const QString &warehouseName,
                const QDateTime &date)
{
    // A null reference becomes an empty string and a missing warehouse an invalid QVariant, which
    // rowsForWarehouseID reads back as no warehouse.
    return {{QuantityKey, QVariant::fromValue(quantity)},
            {QStringLiteral("type"), type},
            {QStringLiteral("reference"), reference.isNull() ? QStringLiteral("") : reference},
            {WarehouseIDKey, warehouseID ? QVariant(*warehouseID) : QVariant()},
            {QStringLiteral("warehouseName"), warehouseName},
            {DateKey, date}};
}

} // namespace

QVariantList
ZVBRProductStockActivity::buildStockDataArray(const std::shared_ptr<ZVBRProductService> &product)
{
    QVariantList rows;
    if (!product)
        return rows;
    WarehouseNames names;
    const Decimal conversion = product->unitConversionValue();
    for (const auto &line : product->lineItems()) {
        const int type = line->documentTypeCode();
        // Only invoices and supplier orders move stock here; lines with nothing fulfilled or
        // without a document give no row.
        if (type != int(ZVBRDocument::Invoice) && type != int(ZVBRDocument::SupplierOrder))
            continue;
        // For example, 3 fulfilled on an invoice gives -3, and 3 buying units on a supplier order
        // with a conversion of 12 give 36 selling units.
        const Decimal fulfilled = line->fulfilledQuantity();
        if (fulfilled <= Decimal(0))
            continue;
        const auto document = line->document();
        if (!document)
            continue;
        // Supplier orders count buying units; stock moved by the conversion into selling units.
        const Decimal quantity
            = type == int(ZVBRDocument::Invoice) ? -fulfilled : fulfilled * conversion;
        const auto warehouseID = idFrom(line->effectiveWarehouseID());
        rows.append(row(quantity, document->documentTypeDisplayString(), document->estimateNumber(),
                        warehouseID, names.nameFor(warehouseID), document->createDate()));
    }
    for (const auto &adjustment : ZVBRStockAdjustment::stockAdjustmentsForProduct(product)) {
        // Stock-out adjustments subtract; every other type code counts as stock in.
        const Decimal quantity = adjustment->typeCode() == ZVBRStockAdjustment::StockOut
            ? -adjustment->quantity()
            : adjustment->quantity();
        const auto warehouseID = adjustment->warehouseID();
        rows.append(row(quantity, QStringLiteral("Adjustment"), adjustment->reason(), warehouseID,
                        names.nameFor(warehouseID), adjustment->adjustmentDate()));
    }
    // Newest first; because the sort is stable, rows with the same date keep their build order, so
    // line rows stay ahead of adjustments.
    std::stable_sort(rows.begin(), rows.end(), [](const QVariant &a, const QVariant &b) {
        return a.toMap().value(DateKey).toDateTime() > b.toMap().value(DateKey).toDateTime();
    });
    return rows;
}

QVariantList ZVBRProductStockActivity::rowsForWarehouseID(const QVariantList &rows,
                                                          const QVariant &warehouseID)
{
    const auto id = idFrom(warehouseID);
    // An invalid or non-numeric ID filters nothing; a row without a warehouse never matches a
    // given ID, since its ID reads as nullopt.
    if (!warehouseID.isValid() || !id)
        return rows;
    QVariantList matching;
    for (const QVariant &entry : rows) {
        if (idFrom(entry.toMap().value(WarehouseIDKey)) == id)
            matching.append(entry);
    }
    return matching;
}

QList<ZVBRKeyedTableModel::Column> ZVBRProductStockActivity::columns(std::function<QString()> unit)
{
    // The date column uses the same key the build sorts by; the quantity column's format takes the
    // unit callback, which defaults to empty.
    return {{DateKey, QStringLiteral("Date")},
            {QStringLiteral("type"), QStringLiteral("Type")},
            {QStringLiteral("reference"), QStringLiteral("Reference")},
            {QStringLiteral("warehouseName"), QStringLiteral("Warehouse")},
            {QuantityKey, QStringLiteral("Quantity"), false,
             ZVBRKeyedTableModel::quantityFormat(std::move(unit))}};
}
