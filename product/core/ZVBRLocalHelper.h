#pragma once

#include "ZVBRHelper.h"

#include <QVariantMap>
#include <optional>

class Decimal;
class ZVBRNumberFormatter;
class ZVBRRoundingHandler;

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

    // ---- Rounding and number formatters (ZVBRLocalHelper+Rounding.cpp) ----
    // Rounding rules, all to nearest with ties away from zero, raising DecimalError on
    // overflow, underflow and division by zero. Amounts, totals and tax round by the
    // default rule (2 places); unit prices by "unitPriceRounding" (default 2); currency
    // rates by "currencyRateRounding" (default 4). Settings are read at each call.
    static ZVBRRoundingHandler decimalNumberHandlerWithScale(std::optional<int> scale);
    static ZVBRRoundingHandler defaultRoundingHandler();
    static ZVBRRoundingHandler unitPriceRoundingHandler();
    static ZVBRRoundingHandler currencyRateRoundingHandler();
    // Currency formatters: the given code or the primary currency's, that many places (2
    // when none), the user's locale conventions only for the primary currency, lenient.
    static ZVBRNumberFormatter numberFormatterForCurrencyCode(const QString &currencyCode,
                                                              std::optional<int> scale);
    static ZVBRNumberFormatter defaultNumberFormatterForCurrencyCode(const QString &currencyCode = QString());
    static ZVBRNumberFormatter unitPriceNumberFormatterForCurrencyCode(const QString &currencyCode = QString());
    // Decimal style with "currencyRateRounding" places, in the user's locale.
    static ZVBRNumberFormatter currencyRateNumberFormatter();
    // "h:mm" of a number of hours (1.5 → "1:30"); minutes rounded once from the total.
    static QString hoursStringForDecimalNumber(const Decimal &hours);
};
