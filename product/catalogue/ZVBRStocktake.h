#pragma once

#include "Decimal.h"
#include "ZVBRConfigurationRecord.h"

#include <QDateTime>

class ZVBRWarehouse;

// The count sheet of one warehouse: when started it records, for every stock-tracked
// product, the stored stock at that warehouse (the snapshot); the user enters what was
// counted; finalising turns each difference between count and snapshot into a stock
// adjustment and moves the stored stock by the same amount. Active until finalised; an
// active one may be deleted outright, a finalised one stays for good. Works on the stored
// dictionary itself.
class ZVBRStocktake : public ZVBRConfigurationRecord
{
public:
    static constexpr const char *StocktakeDataKey = "ZVBRStocktakeData";
    static constexpr const char *AdjustmentReason = "Stocktake";

    ZVBRStocktake();
    // Shares the dictionary with the caller (a new empty one for nullptr).
    explicit ZVBRStocktake(std::shared_ptr<QVariantMap> objectData);

    // One more than the highest stored ID; 0 for an empty store.
    static qint64 nextStocktakeID();
    // The stored stocktake under the ID; an empty record when none. Never nullptr.
    static std::shared_ptr<ZVBRStocktake> stocktakeWithStocktakeID(const QVariant &stocktakeID);
    // Oldest first.
    static QList<std::shared_ptr<ZVBRStocktake>> allStocktakes();
    static QList<std::shared_ptr<ZVBRStocktake>> activeStocktakes();
    // The oldest active stocktake of the warehouse; nullptr when none.
    static std::shared_ptr<ZVBRStocktake> activeStocktakeForWarehouseID(const QVariant &warehouseID);
    // A new, unsaved stocktake of the warehouse, created now, its sheet filled.
    static std::shared_ptr<ZVBRStocktake> createNewStocktakeForWarehouseID(const QVariant &warehouseID);

    std::optional<qint64> stocktakeID() const { return recordID(); }
    void setStocktakeID(std::optional<qint64> id) { setRecordID(id); }
    std::optional<qint64> warehouseID() const;
    void setWarehouseID(std::optional<qint64> id);
    std::shared_ptr<ZVBRWarehouse> warehouse() const;
    // Whole seconds; an invalid date removes it.
    QDateTime createDate() const;
    void setCreateDate(const QDateTime &date);
    QDateTime finalisedDate() const;
    std::optional<qint64> finalisedByUserID() const;
    bool active() const { return !finalisedDate().isValid(); }
    bool isFinalised() const { return !active(); }

    // Product ID text → {"productServiceID", "snapshot", "counted"}.
    QVariantMap stocktakeData() const;
    void setStocktakeData(const QVariantMap &data);
    // Records the counted quantity of a product (none removes the count).
    void setCountedQuantity(const QVariant &productServiceID, const std::optional<Decimal> &counted);

    // Snapshots every inventoried product's stored stock at the warehouse, keeping counts
    // already entered (in memory; saved with the next saveChanges).
    void createInitialStocktakeData();
    // Gives an ID and a create date when missing and writes the record.
    bool saveChanges();
    // Adjusts and moves stock by count − snapshot for every counted product, then marks the
    // stocktake finalised and saves. Does nothing for a stocktake already finalised.
    bool finaliseStocktake();
    // Removes an active, saved stocktake from the store and clears its ID; false otherwise.
    bool deleteStocktake();
};
