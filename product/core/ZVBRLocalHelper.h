#pragma once

#include "ZVBRHelper.h"

#include <QVariantMap>
#include <optional>

class Decimal;

// The product's static helper: settings readers over the host's database-stored user
// defaults, read afresh at every call.
class ZVBRLocalHelper : public ZVBRHelper
{
public:
    static constexpr const char *PreferenceDataKey = "ZVBRPreferenceData";
    static constexpr const char *ProductServiceDataKey = "ZVBRProductServiceData";
    static constexpr int ProductMappingCacheSeconds = 5 * 60;

    // The settings dictionary "ZVBRPreferenceData" (empty when signed off or unset) and its
    // whole-dictionary write.
    static QVariantMap preferenceData();
    static bool setPreferenceData(const QVariantMap &data);
    // Reads the dictionary, sets one key (an invalid value removes it) and writes it back.
    static bool setPreferenceValue(const QString &key, const QVariant &value);

    static bool salesApprovalEnabled();
    // The stored percentage as a fraction (15 → 0.15); none when no threshold is set.
    static std::optional<Decimal> approvalMarginThreshold();
    static std::optional<Decimal> approvalValueThreshold();
    static bool currentUserCanApproveSales();
    static int defaultValidToDaysForDocumentType(int documentType);
    static int currencyRateRounding();
    static int unitPriceRounding();
    static QVariant supplierCategoryID();

    // The product-ID map, cached on the plug-in object for five minutes.
    static QVariantMap productMappingData();
    static bool setProductMappingData(const std::optional<QVariantMap> &data);
};
