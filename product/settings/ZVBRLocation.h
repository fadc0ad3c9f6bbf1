#pragma once

#include "ZVBRConfigurationRecord.h"

class ZVBRCurrency;
class ZVBRTax;

// A business location: a named trading place with four address lines, five free-text
// detail lines, a default currency and a default tax. Never deleted, only made inactive;
// the first listing of an empty store creates "Untitled Location" (ID 0). Works on the
// stored dictionary itself.
class ZVBRLocation : public ZVBRConfigurationRecord
{
public:
    static constexpr const char *LocationDataKey = "ZVBRLocationData";
    static constexpr const char *UntitledLocationName = "Untitled Location";
    static constexpr int AddressLineCount = 4;
    static constexpr int DetailsLineCount = 5;

    ZVBRLocation();
    // Shares the dictionary with the caller (a new empty one for nullptr).
    explicit ZVBRLocation(std::shared_ptr<QVariantMap> objectData);
    explicit ZVBRLocation(const QVariantMap &objectData);

    // The stored location under the ID (a number or its decimal text); an empty record when
    // none is stored or no ID is given. Never nullptr.
    static std::shared_ptr<ZVBRLocation> locationWithLocationID(const QVariant &locationID);
    // Key count: IDs run 0, 1, 2 …
    static qint64 nextLocationID();
    // Sorted by display order; seeds "Untitled Location" when the store holds none.
    static QList<std::shared_ptr<ZVBRLocation>> allLocations();
    static QList<std::shared_ptr<ZVBRLocation>> activeLocations();

    std::optional<qint64> locationID() const { return recordID(); }
    void setLocationID(std::optional<qint64> id) { setRecordID(id); }
    // Null when unset (no read-time default).
    QString name() const;
    void setName(const QString &name);
    qint64 displayOrder() const;
    void setDisplayOrder(qint64 order);
    bool active() const;
    void setActive(bool active);

    // Lines 1…4 and 1…5; a number out of range reads as null and is not stored. Setting an
    // empty value removes the key.
    QString addressLine(int line) const;
    void setAddressLine(int line, const QString &value);
    QString detailsLine(int line) const;
    void setDetailsLine(int line, const QString &value);
    QString addressLine1() const { return addressLine(1); }
    QString addressLine2() const { return addressLine(2); }
    QString addressLine3() const { return addressLine(3); }
    QString addressLine4() const { return addressLine(4); }
    QString detailsLine1() const { return detailsLine(1); }
    QString detailsLine2() const { return detailsLine(2); }
    QString detailsLine3() const { return detailsLine(3); }
    QString detailsLine4() const { return detailsLine(4); }
    QString detailsLine5() const { return detailsLine(5); }

    // The stored currency (nullptr for a code no longer supported), else the primary one,
    // so an unset location follows the primary currency.
    std::shared_ptr<ZVBRCurrency> defaultCurrency() const;
    // Stores the currency's code; nullptr stores the primary currency's code.
    void setDefaultCurrency(const ZVBRCurrency *currency);
    // The stored tax (by ID, active or not), else the system's default tax (may be nullptr).
    std::shared_ptr<ZVBRTax> defaultTax() const;
    // Stores the tax's ID; nullptr pins the system's current default tax's ID (the key is
    // removed when there is none).
    void setDefaultTax(const ZVBRTax *tax);

    [[nodiscard]] bool saveChanges();
};
