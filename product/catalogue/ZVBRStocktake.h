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
    // Texts of the refusals below.
    static constexpr const char *FinalisedSinceOpenedReason
        = "The stocktake has been finalised since it was opened.";
    static constexpr const char *DeletedSinceOpenedReason
        = "The stocktake has been deleted since it was opened.";
    static constexpr const char *FinalisedCannotBeDeletedReason
        = "Stocktake has been finalised and cannot be deleted.";
    static constexpr const char *ActiveStocktakeExistsReason
        = "Please finalise the existing stocktake before starting a new stocktake.";

    // Gives an ID and a create date when missing and writes what this copy changed over the
    // record as stored now (a new one whole). A saved stocktake is written only while it is
    // stored and active: false with the reason when another user (or
    // window) has finalised or deleted it since this copy was read. With
    // `onlyWhileItsWarehouseHasNone`, a new one is written only while its warehouse has no
    // active stocktake as stored now (the screens keep one active stocktake per warehouse).
    [[nodiscard]] bool saveChanges(QString *reason = nullptr, bool onlyWhileItsWarehouseHasNone = false);
    // Adjusts and moves stock by count − snapshot for every counted product, marks the
    // stocktake finalised and saves, all in one transaction and only when the stocktake as
    // stored now is active (a new one: while its warehouse has no other active one): the
    // difference is booked once however many copies or sheets finalise it. false with the
    // reason otherwise (nothing booked).
    bool finaliseStocktake(QString *reason = nullptr);
    // Removes a saved stocktake that is active as stored now and clears its ID; false (with
    // the reason where there is one) otherwise. A sheet still open on it can then neither
    // save nor finalise it: it is never stored again from that copy.
    bool deleteStocktake(QString *reason = nullptr);

private:
    // The record as this copy read or last wrote it: a save writes what differs from it (a
    // count of one product) over the record as stored then, so that users counting one sheet
    // at once keep each other's counts.
    QVariantMap m_baseData;
    bool m_deleted = false;
};
