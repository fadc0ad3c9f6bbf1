#pragma once

#include "ZVBRLocalHelper.h"

#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <memory>

class Decimal;
class ZVBRProductService;

// The window-quoting module's settings: one dictionary "ZVBRLumafenPreferenceData" in the
// host's database-stored user defaults, shared by every user of the database. Every reader
// goes back to the store, so a panel's save is seen by the next call; readers never write.
class ZVBRLumafenHelper : public ZVBRLocalHelper
{
public:
    // The feature that turns the module on for a user.
    static constexpr const char *LumafenFeatureID = "ZVBR_Lumafen";
    static constexpr const char *LumafenPreferenceDataKey = "ZVBRLumafenPreferenceData";

    static constexpr const char *QuoteMarkupPercentageKey = "quoteMarkupPercentage";
    static constexpr const char *MinimumFrameInstallationValueKey = "minimumFrameInstallationValue";
    static constexpr const char *AluminiumProductKey = "aluminiumProductServiceID";
    static constexpr const char *GlassSupplyProductKey = "glassSupplyProductServiceID";
    static constexpr const char *HardwareProductKey = "hardwareProductServiceID";
    static constexpr const char *FrameInstallationRateServiceKey
        = "frameInstallationRateProductServiceID";
    static constexpr const char *FactoryLabourRateServiceKey = "factoryLabourRateProductServiceID";
    static constexpr const char *SingleGlazingRateServiceKey = "singleGlazingRateProductServiceID";
    static constexpr const char *DoubleGlazingRateServiceKey = "doubleGlazingRateProductServiceID";
    static constexpr const char *CommissioningServiceKey = "commissioningProductServiceID";
    static constexpr const char *DeliveryServiceKey = "deliveryProductServiceID";
    static constexpr const char *GlassDeliveryServiceKey = "glassDeliveryProductServiceID";
    static constexpr const char *SiteMeasureServiceKey = "siteMeasureProductServiceID";
    static constexpr const char *FlyscreenProductGroupingIDKey = "flyscreenProductGroupingID";
    static constexpr const char *DefaultProductIDsKey = "defaultProductIDs";

    // One group "ZVBR_LumafenGroup", "Lumafen Settings", with the panels "Job Settings",
    // "Systems & Ratings", "Contract Exclusions" and "Default Additional Items", new at
    // each call.
    static QList<ZVBRPreferenceItemPtr> preferenceItems();

    // A copy of the stored dictionary (empty when none is stored or nobody is signed in);
    // changing it stores nothing.
    static QVariantMap lumafenPreferenceData();
    // Writes the whole dictionary back; false when nobody is signed in or the write fails.
    static bool setLumafenPreferenceData(const QVariantMap &data);
    // Writes only the keys in which `data` differs from `base`, the dictionary as the caller
    // read it, over the dictionary as it is stored now, so that what another user saved
    // meanwhile stays; `base` then holds what is stored. false as above.
    static bool saveLumafenPreferenceData(const QVariantMap &data, QVariantMap &base);

    // The stored numbers; zero when unset or not a number. The markup is a fraction of one
    // (0.35 for 35 %).
    static Decimal quoteMarkupPercentage();
    static Decimal minimumFrameInstallationValue();

    // The products and services the settings name for each part of a job: nullptr when the
    // key is unset or its host record is gone.
    static std::shared_ptr<ZVBRProductService> aluminiumProduct();
    static std::shared_ptr<ZVBRProductService> glassSupplyProduct();
    static std::shared_ptr<ZVBRProductService> hardwareProduct();
    static std::shared_ptr<ZVBRProductService> frameInstallationRateService();
    static std::shared_ptr<ZVBRProductService> factoryLabourRateService();
    static std::shared_ptr<ZVBRProductService> singleGlazingRateService();
    static std::shared_ptr<ZVBRProductService> doubleGlazingRateService();
    static std::shared_ptr<ZVBRProductService> commissioningService();
    static std::shared_ptr<ZVBRProductService> deliveryService();
    static std::shared_ptr<ZVBRProductService> glassDeliveryService();
    static std::shared_ptr<ZVBRProductService> siteMeasureService();

    // The stored grouping ID as it stands; invalid when unset.
    static QVariant flyscreenProductGroupingID();
    // The products every new job starts with, in order (empty when unset).
    static QVariantList defaultProductIDs();

private:
    static std::shared_ptr<ZVBRProductService> productForKey(const char *key);
    static Decimal decimalForKey(const char *key);
};
