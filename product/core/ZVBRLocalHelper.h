#pragma once

#include "ZVBRHelper.h"

#include <QList>
#include <QVariantMap>
#include <memory>
#include <optional>

class DLPObject;
class Decimal;
class QDateTime;
class ZVBRDocument;
class GWOpportunity;
class GWOrganization;
class GWProject;
class ZVBRNumberFormatter;
class ZVBRRoundingHandler;
class ZVBRPreferenceItem;
using ZVBRPreferenceItemPtr = std::shared_ptr<ZVBRPreferenceItem>;
class QComboBox;
class QMenu;
class QAction;

// The product's static helper: settings readers over the host's database-stored user
// defaults, read afresh at every call. Its other groups are defined in the areas whose
// records they use (each section names its file), so product/core names none of them.
class ZVBRLocalHelper : public ZVBRHelper
{
public:
    static constexpr const char *PreferenceDataKey = "ZVBRPreferenceData";
    static constexpr const char *ProductServiceDataKey = "ZVBRProductServiceData";
    static constexpr int ProductMappingCacheSeconds = 5 * 60;

    // The settings dictionary "ZVBRPreferenceData" (empty when signed off or unset) and its
    // whole-dictionary write. Several users share the dictionary: the write applies the keys
    // in which `data` differs from the dictionary as this session last read it through
    // preferenceData() (or wrote it here), over the dictionary as stored now and under its
    // lock, so keys other users saved meanwhile stay. A caller that holds its copy while
    // other code may read passes the dictionary it started from as `base`.
    static QVariantMap preferenceData();
    static bool setPreferenceData(const QVariantMap &data);
    static bool setPreferenceData(const QVariantMap &data, const QVariantMap &base);
    // Sets one key (an invalid value removes it) / several keys of the dictionary as stored
    // now, under its lock, so keys other users save at the same time are kept.
    static bool setPreferenceValue(const QString &key, const QVariant &value);
    static bool setPreferenceValues(const QVariantMap &changes);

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
    // Writes the entries that differ from the map as last read or written here (the cache)
    // over the map as stored now, so entries other users wrote meanwhile stay; none clears
    // the whole map (an empty dictionary is stored).
    [[nodiscard]] static bool setProductMappingData(const std::optional<QVariantMap> &data);

    // ---- Record helpers and status texts (parties/ZVBRLocalHelper+Records.cpp) ----
    static constexpr const char *CreatedByKeywordName = "Created by Vendamo";
    static constexpr const char *SupplierBreakpointFormName = "Supplier Breakpoint Pricing";
    // Texts of the stock fulfilment and payment status codes 0 to 3, as written (not
    // localised); a null text for any other code.
    static QString displayStringForStockFulfillmentStatus(qint64 status);
    static QString displayStringForDocumentPaymentStatus(qint64 status);
    // The key a document type is numbered under ("quote" for 1 and unknown types).
    static QString numberingPluginKeyForDocumentType(qint64 documentType);
    // A new saved opportunity marked with the plug-in's keyword; for a client (person or
    // organisation) linked to it with the client as its three parties; for a project won
    // at once, named after it. nullptr when it cannot be saved.
    static std::shared_ptr<GWOpportunity> createOpportunityForClient(const std::shared_ptr<DLPObject> &client,
                                                                     const std::shared_ptr<GWProject> &project);
    // The project's opportunity as stored now, else one made for it as above: users and
    // screens opening one project at once make one between them, so the job's settings
    // stay together. nullptr when it cannot be saved.
    static std::shared_ptr<GWOpportunity> opportunityForProject(const std::shared_ptr<GWProject> &project);
    // A new saved project marked with the plug-in's keyword, for the opportunity (a new one
    // for the client when none is given), named and described as it and linked to what it
    // is linked to; the opportunity is marked won. nullptr when it cannot be saved.
    static std::shared_ptr<GWProject> createProjectForClient(const std::shared_ptr<DLPObject> &client,
                                                             const std::shared_ptr<GWOpportunity> &opportunity);
    // The client's opportunities, then its projects (only open ones with activeOnly), each
    // once, by name.
    static QList<std::shared_ptr<DLPObject>> objectivesForClient(const std::shared_ptr<DLPObject> &client,
                                                                 bool activeOnly);
    // The organisations of the supplier category set in the preferences, by name; none
    // (after an alert saying so) when no such category is set or found.
    static std::optional<QList<std::shared_ptr<GWOrganization>>> supplierOrgs();
    // Adds the keyword "Created by Vendamo" (made when missing, and made active and usable for
    // opportunities and projects) to the opportunity or project. Saves nothing.
    static void addCreatedByKeywordToObject(const std::shared_ptr<DLPObject> &object);
    // (catalogue/ZVBRLocalHelper+Pricing.cpp) Buy-price breakpoints from the host custom forms "Supplier Breakpoint Pricing": each
    // product takes those of its latest form (by "Product Code"). Saves nothing.
    static void importBreakpointBuyPricingFromCustomRecordSets();
    // The plug-in object's switches and the signed-in user's rights (false without it), asked
    // through ZVBRPluginServices.
    static bool supplierOrdersEnabled();
    [[nodiscard]] static bool setSupplierOrdersEnabled(bool enabled);
    static bool stockControlEnabled();
    [[nodiscard]] static bool setStockControlEnabled(bool enabled);
    static bool activitiesEnabled();
    static bool currentUserCanViewReports();
    static bool currentUserCanViewCosts();
    static bool currentUserCanEditProducts();

    // ---- Rounding and number formatters (settings/ZVBRLocalHelper+Rounding.cpp) ----
    // Rounding rules, all to nearest with ties away from zero, raising DecimalError on
    // overflow, underflow and division by zero. An amount, total or tax rounds to its
    // currency's own places (2 for most, 0 for JPY, 3 for KWD); unit prices by
    // "unitPriceRounding" (default 2) in a currency of two places, to the currency's own in
    // the others; currency rates by "currencyRateRounding" (default 4). Settings are read
    // at each call.
    static ZVBRRoundingHandler decimalNumberHandlerWithScale(std::optional<int> scale);
    // The primary currency's amounts.
    static ZVBRRoundingHandler defaultRoundingHandler();
    static ZVBRRoundingHandler unitPriceRoundingHandler();
    static ZVBRRoundingHandler currencyRateRoundingHandler();
    // The places of money in the currency (the primary currency's for an empty code); a
    // setting's places, when given, stand for a currency of two places only, since a yen
    // has no fractions and a dinar three whatever a setting made for dollars says.
    static int placesForCurrencyCode(const QString &currencyCode,
                                     std::optional<int> twoPlaceCurrencyPlaces = std::nullopt);
    static ZVBRRoundingHandler roundingHandlerForCurrencyCode(const QString &currencyCode);
    // Unit prices in the currency: the places given (a document's kept ones) or the setting's.
    static ZVBRRoundingHandler unitPriceRoundingHandlerForCurrencyCode(
        const QString &currencyCode, std::optional<int> unitPricePlaces = std::nullopt);
    // Currency formatters: the given code or the primary currency's, that many places (the
    // currency's own when none, or when it has other than two), the user's locale
    // conventions only for the primary currency, lenient.
    static ZVBRNumberFormatter numberFormatterForCurrencyCode(const QString &currencyCode,
                                                              std::optional<int> scale);
    static ZVBRNumberFormatter defaultNumberFormatterForCurrencyCode(const QString &currencyCode = QString());
    static ZVBRNumberFormatter unitPriceNumberFormatterForCurrencyCode(const QString &currencyCode = QString());
    // Decimal style with "currencyRateRounding" places, in the user's locale.
    static ZVBRNumberFormatter currencyRateNumberFormatter();
    // A rate as lists and messages show it: at least "currencyRateRounding" places, and below
    // 0.1 as many more as it has zeros after the point, so a small rate keeps its significant
    // digits ("0.0007222", "0.00004") and never shows as zero.
    static QString currencyRateString(const Decimal &rate);
    // A percentage as the editors show it: at most two decimals and " %" ("88.89 %"); empty
    // text for none.
    static QString percentString(const std::optional<Decimal> &percentage);
    // Quantities as lists show them: the locale's digits, no trailing zeros, at most four
    // decimals, then the unit when there is one ("12.5 hours", "3"); empty text for none.
    static constexpr int QuantityFractionDigits = 4;
    static ZVBRNumberFormatter quantityNumberFormatter();
    static QString quantityString(const std::optional<Decimal> &quantity,
                                  const QString &unit = QString());
    // "h:mm" of a number of hours (1.5 → "1:30"); minutes rounded once from the total.
    static QString hoursStringForDecimalNumber(const Decimal &hours);

    // ---- Schema repair and preference tree (plugin/ZVBRLocalHelper+Preferences.cpp) ----
    static constexpr const char *RepairSchemaLinkingKey = "repairSchemaLinking";
    // Once per database (flag "repairSchemaLinking" in the settings): fills in the estimates'
    // send-to contacts and the payment and allocation rows' links, stored in one transaction
    // with the flag (what else is pending in the context is stored with them).
    static void repairSchemaLinkingCheck();
    // The preference tree for the signed-in user and the sibling plug-ins present, new at
    // each call.
    static QList<ZVBRPreferenceItemPtr> preferenceItems();

    // ---- Menu fillers (settings/ZVBRLocalHelper+Menus.cpp) ----
    // Each appends one item per active record, in the record kind's own order: title the
    // name ("" when none; currencies their code), represented object the record (a
    // std::shared_ptr of its class), tag its ID (currencies none). They only append: the
    // caller clears first and adds its own items. A null pop-up or menu is ignored.
    static void addCurrencyMenuItemsToPopUpButton(QComboBox *popUp);
    static void addSupplierMenuItemsToMenu(QComboBox *popUp);
    static void addSupplierMenuItemsToMenu(QMenu *menu);
    static void addWarehouseMenuItemsToPopUpButton(QComboBox *popUp);
    static void addTaxMenuItemsToMenu(QComboBox *popUp);
    static void addTaxMenuItemsToMenu(QMenu *menu);
    static void addBankAccountItemsToMenu(QComboBox *popUp);
    static void addBankAccountItemsToMenu(QMenu *menu);
    static void addTermsAndConditionsItemsToMenu(QComboBox *popUp);
    static void addTermsAndConditionsItemsToMenu(QMenu *menu);
    static void addLineItemGroupingItemsToMenu(QComboBox *popUp);
    static void addLineItemGroupingItemsToMenu(QMenu *menu);
    static void addActiveUserItemsToMenu(QComboBox *popUp);
    static void addActiveUserItemsToMenu(QMenu *menu);
    static void addLocationItemsToMenu(QComboBox *popUp);
    static void addLocationItemsToMenu(QMenu *menu);
    static void addProductGroupingItemsToMenu(QComboBox *popUp);
    static void addProductGroupingItemsToMenu(QMenu *menu);
    // Of a QMenu item made by the fillers: its tag (0 when none).
    static qint64 tagOfMenuAction(const QAction *action);

    // ---- Report data providers (reports/ZVBRLocalHelper+Reports.cpp) ----
    // Ready-made data for report pages, read afresh at each call; amounts are Decimals.
    static constexpr const char *UnlinkedGroupKey = "Unlinked";
    // Aged groups, one per accounting contact ("key", "invoices" (documents, wrapped for
    // key-value coding), "notYetDue", "0-30", "31-60", "61-90", "over90", "balance", and
    // "contact" and "contactName" when known), sorted by "contactName". Amounts are in the
    // primary currency, each converted amount rounded to 2 places; a document in a currency
    // without a usable rate is left out (logged). A document's aged amounts add up to its
    // outstanding balance: payments beyond its instalments reduce the part no instalment
    // covers.
    static QVariantList agedDebtorsReportData();
    static QVariantList agedCreditorsReportData();
    static QVariantList agedReportDataForDocumentType(unsigned documentTypeCode);
    // "notYetDue" below 0 days, "0-30", "31-60", "61-90", "over90" from 91 days.
    static QString ageKeyForDays(qint64 days);
    // One row per line of each supplier order due between the dates: "supplierName",
    // "objectiveName", "dueDate", "idCode", "units", "pendingQuantity". Not sorted.
    static QVariantList supplierOrderLineItemsDataWithStartDate(const QDateTime &startDate, const QDateTime &endDate);
    // One row per line of each won quote created between the dates: "customerName",
    // "objective" (absent when the quote has none), "date", "idCode", "units",
    // "documentNumber". Not sorted.
    static QVariantList wonQuoteLineItemsDataWithStartDate(const QDateTime &startDate, const QDateTime &endDate);
    // The invoices created between the dates of the objectives of a saved list (0: every
    // objective), by create date. An unknown list gives none.
    static QList<std::shared_ptr<ZVBRDocument>> salesSummaryDataWithSourceListID(const QVariant &sourceListID,
                                                                                 const QDateTime &startDate,
                                                                                 const QDateTime &endDate);
    // One row per project of a saved list (0: every project), in fetch order: "project",
    // the six "...String" totals in the project's currency, "nativeOverallBalance" (primary
    // currency, not rounded) and "nativeOverallBalanceString". Records of the list that are
    // not projects, and amounts in a currency without a usable rate, are left out (logged).
    static QVariantList projectStatusDataWithSourceListID(const QVariant &sourceListID);

    // ---- The host window (ZVBRLocalHelper+Windows.cpp) ----
    // The host's main window shows the record in its section (in a new tab when asked), with
    // the plug-in's tab chosen on it. Nothing without a main window or a section for it.
    static void showObject(const std::shared_ptr<DLPObject> &object, bool inNewTab);
    // Chooses the plug-in's tab on the record shown, when the record has one.
    static void selectTabItem();
};
