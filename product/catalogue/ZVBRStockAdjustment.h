#pragma once

#include "Decimal.h"
#include "KeyValueCoding.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

class DLPObjectContext;
class GWConnectorMap;
class GWUser;
class ZVBRProductService;
class ZVBRWarehouse;

// One movement of one product's stock at one warehouse that no document line explains (a
// transfer, a write-off, a receipt, a stocktake correction), stored as a standalone
// connector-map row with its JSON in the foreign ID. Creating one does not change the
// product's stored stock: the caller moves that separately. Its ID is the row's key.
//
// Queries take the object context to read (the signed-in one when none is given); a worker
// thread passes its own.
class ZVBRStockAdjustment : public KeyValueCoding
{
public:
    static constexpr const char *EntityType = "ZVBRStockAdjustment";
    enum TypeCode : qint64 { StockOut = 0, StockIn = 1 };

    // Every adjustment of the database, in the host's order.
    static QList<std::shared_ptr<ZVBRStockAdjustment>> allStockAdjustments(DLPObjectContext *context = nullptr);
    // Those of the product (read in the product's context); empty for no product.
    static QList<std::shared_ptr<ZVBRStockAdjustment>>
    stockAdjustmentsForProduct(const std::shared_ptr<ZVBRProductService> &product);
    // Those of the product at the warehouse; empty when either is missing.
    static QList<std::shared_ptr<ZVBRStockAdjustment>>
    stockAdjustmentsForProduct(const std::shared_ptr<ZVBRProductService> &product,
                               const std::shared_ptr<ZVBRWarehouse> &warehouse);
    // The adjustment of that row; nullptr for a row of another kind; a bare adjustment (no
    // values, no date, no user) when there is no such row.
    static std::shared_ptr<ZVBRStockAdjustment> stockAdjustmentWithID(const QVariant &adjustmentID,
                                                                      DLPObjectContext *context = nullptr);
    // A new saved adjustment; nullptr (nothing stored) without product or warehouse, or for
    // a quantity of 0 or less, or when it cannot be saved.
    static std::shared_ptr<ZVBRStockAdjustment>
    createStockAdjustmentForProduct(const std::shared_ptr<ZVBRProductService> &product,
                                    const std::shared_ptr<ZVBRWarehouse> &warehouse, qint64 typeCode,
                                    const Decimal &quantity, const QString &reason);

    // Inside an action of the context: stores what is pending, locks the product's row until
    // the action ends and takes its stock levels as stored now, so a level moves from what
    // other users left rather than from what the wrapper read earlier.
    static bool lockStockLevels(DLPObjectContext &context, ZVBRProductService &product, QString *error);
    // Moves the quantity out of `from` (a stock-out adjustment, the level lowered) and into
    // `to` (a stock-in adjustment, the level raised); either side may be none. Both sides are
    // saved in one transaction: when the save fails, no adjustment is recorded and every level
    // is as it was. False (and *error) then, or without product, side or a quantity above 0.
    static bool moveStock(const std::shared_ptr<ZVBRProductService> &product,
                          const std::shared_ptr<ZVBRWarehouse> &from, const std::shared_ptr<ZVBRWarehouse> &to,
                          const Decimal &quantity, const QString &reason, QString *error = nullptr);

    // A bare adjustment in the signed-in context.
    ZVBRStockAdjustment();
    // Values from the dictionary when one is given, else from the row's JSON. nullptr for a
    // row that is not one of this plug-in's stock adjustments. Without a date the moment of
    // loading is taken, without a user the signed-in user.
    static std::shared_ptr<ZVBRStockAdjustment> initWithObjectData(const std::optional<QVariantMap> &data,
                                                                   const std::shared_ptr<GWConnectorMap> &map);
    // Re-reads the values from the dictionary; a missing date or user keeps the current one.
    void refreshWithObjectData(const QVariantMap &data);

    // Creates the row when needed, writes the JSON and saves the context at once; false when
    // the save fails (logged; the change stays pending).
    [[nodiscard]] bool saveChanges();
    // Deletes the row (no trash) and saves; the product's stock is not changed back.
    bool deleteAdjustment();

    std::optional<qint64> productServiceID() const { return m_productServiceID; }
    void setProductServiceID(std::optional<qint64> id) { m_productServiceID = id; }
    std::optional<qint64> warehouseID() const { return m_warehouseID; }
    void setWarehouseID(std::optional<qint64> id) { m_warehouseID = id; }
    // 0 stock out, 1 stock in; other codes are kept but move no stock figure.
    qint64 typeCode() const { return m_typeCode; }
    void setTypeCode(qint64 code) { m_typeCode = code; }
    Decimal quantity() const { return m_quantity; }
    void setQuantity(const Decimal &quantity) { m_quantity = quantity; }
    QString reason() const { return m_reason; }
    void setReason(const QString &reason) { m_reason = reason; }
    // Whole seconds once saved.
    QDateTime adjustmentDate() const { return m_adjustmentDate; }
    void setAdjustmentDate(const QDateTime &date) { m_adjustmentDate = date; }
    std::shared_ptr<GWUser> adjustedBy() const { return m_adjustedBy; }
    void setAdjustedBy(const std::shared_ptr<GWUser> &user) { m_adjustedBy = user; }
    std::shared_ptr<GWConnectorMap> cMap() const { return m_cMap; }
    // The row's key; invalid before the first save.
    QVariant adjustmentID() const;

    // The JSON dictionary as it is stored.
    QVariantMap objectData() const;

    QVariant valueForKey(const QString &key) const override;

private:
    // A new adjustment of the product, not yet written.
    static std::shared_ptr<ZVBRStockAdjustment> newAdjustment(const std::shared_ptr<ZVBRProductService> &product,
                                                              const std::shared_ptr<ZVBRWarehouse> &warehouse,
                                                              qint64 typeCode, const Decimal &quantity,
                                                              const QString &reason);
    // Creates the row when needed and writes the JSON into it, leaving the save to the caller.
    bool writeToRow();
    void readValues(const QVariantMap &data);
    void fillMissing();
    DLPObjectContext *context() const;

    DLPObjectContext *m_context = nullptr;
    std::optional<qint64> m_productServiceID;
    std::optional<qint64> m_warehouseID;
    qint64 m_typeCode = 0;
    Decimal m_quantity;
    QString m_reason;
    QDateTime m_adjustmentDate;
    std::shared_ptr<GWUser> m_adjustedBy;
    std::shared_ptr<GWConnectorMap> m_cMap;
};

using ZVBRStockAdjustmentPtr = std::shared_ptr<ZVBRStockAdjustment>;
