#pragma once

#include "ZVBRConfigurationRecord.h"

// A place where products' stock is counted: named, coded, with a postal address. Never
// deleted, only made inactive; the first listing of an empty store creates
// "Default Warehouse" (ID 1). Works on the stored dictionary itself.
class ZVBRWarehouse : public ZVBRConfigurationRecord
{
public:
    static constexpr const char *WarehouseDataKey = "ZVBRWarehouseData";
    static constexpr const char *DefaultWarehouseName = "Default Warehouse";
    static constexpr const char *UntitledWarehouseName = "Untitled Warehouse";
    static constexpr const char *NoWarehouseCode = "NONE";

    ZVBRWarehouse();
    // Shares the dictionary with the caller (a new empty one for nullptr).
    explicit ZVBRWarehouse(std::shared_ptr<QVariantMap> objectData);
    explicit ZVBRWarehouse(const QVariantMap &objectData);

    // The stored warehouse under the ID (a number or its decimal text); an empty record
    // ("Untitled Warehouse", no ID) when none is stored or no ID is given. Never nullptr.
    static std::shared_ptr<ZVBRWarehouse> warehouseWithID(const QVariant &warehouseID);
    // Key count plus one: IDs run 1, 2, 3 …
    static qint64 nextWarehouseID();
    // Sorted by display order; seeds "Default Warehouse" when the store holds none.
    static QList<std::shared_ptr<ZVBRWarehouse>> allWarehouses();
    // Empty when every warehouse is inactive (nothing is created then).
    static QList<std::shared_ptr<ZVBRWarehouse>> activeWarehouses();
    // The first active warehouse; nullptr when there is none.
    static std::shared_ptr<ZVBRWarehouse> defaultWarehouse();

    std::optional<qint64> warehouseID() const { return recordID(); }
    // "Untitled Warehouse" when unset (not written into the record).
    QString name() const;
    void setName(const QString &name);
    // "NONE" when unset (not written into the record).
    QString warehouseCode() const;
    void setWarehouseCode(const QString &code);
    bool active() const;
    void setActive(bool active);
    qint64 displayOrder() const;
    void setDisplayOrder(qint64 order);

    // Address fields; setting an empty value removes the key.
    QString street1() const;
    void setStreet1(const QString &value);
    QString street2() const;
    void setStreet2(const QString &value);
    QString city() const;
    void setCity(const QString &value);
    QString state() const;
    void setState(const QString &value);
    QString postcode() const;
    void setPostcode(const QString &value);
    QString country() const;
    void setCountry(const QString &value);

    [[nodiscard]] bool saveChanges();
};
