/*
 * Builds the tree of preference items the plug-in shows, and runs a one-time repair of stored
 * links. preferenceItems registers each panel class with its title and icon through panelItem,
 * then gathers the items into groups. The general panels are always shown, and the administrator
 * panels are added only for admin or super users. Lumafen items appear only with that feature.
 * Time-and-budget items come from the adapter when that plug-in is present; otherwise the
 * product's own timed activity panels are used. repairSchemaLinkingCheck updates links once,
 * guarded by a flag kept in the preference dictionary.
 */
#include "ZVBRLocalHelper.h"

#include "DLImageLibrary.h"
#include "DLPObjectContext.h"
#include "GWUser.h"
#include "Logging.h"
#include "MCUserDefaults+ZVKF.h"
#include "MCUserDefaults.h"
#include "ZVBRDocument.h"
#include "ZVBRPayment.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRFeature.h"
#include "ZVBRLumafenHelper.h"
#include "ZVBRPreferenceItem.h"
#include "ZVBRTimeAndBudgetAdapter.h"
#include "ZVDayliteBidrell.h"

namespace {

// One panel class to register: its class name, the title it is listed under and an optional icon.
struct Panel
{
    const char *className;
    const char *title;
    const char *iconName = nullptr; // an image of the bundle's Resources
};

// The product's panel classes with the titles they give themselves.
const Panel GeneralPanels[] = {
    {"ZVBRDocumentSettingsPreferenceViewController", "Document Settings", "document_settings"},
    {"ZVBRNumberingPreferencePanel", "Document Numbering", "document_settings"},
    {"ZVBRCurrenciesPreferencePanel", "Currencies", "currency"},
    {"ZVBRTaxesPreferencePanel", "Tax Rates", "tax"},
    {"ZVBRBankAccountsPreferencePanel", "Bank Accounts", "bank"},
    {"ZVBRTermsAndConditionsPreferencePanel", "Terms and Conditions", "document_settings"},
    {"ZVBRLocationsPreferencePanel", "Locations", "location"},
    {"ZVBRSupplierPreferencePanel", "Suppliers", "supplier"},
    {"ZVBRWarehousePreferenceViewController", "Warehouses", "warehouse"},
    {"ZVBRProductGroupingPreferenceView", "Product Groupings", "group"},
    {"ZVBRLineItemGroupingPreferencePanel", "Line Item Groupings", "group"},
    {"ZVBRPaymentMethodsPreferencePanel", "Payment Methods", "payment_method"},
};
// Added to the General Settings group only when the active user is an admin or super user.
const Panel AdministratorPanels[] = {
    {"ZVBRUserRestrictionsPreferencePanel", "User Restrictions", "access_restriction"},
    {"ZVBRSalesApprovalPreferencePanel", "Sales Approval", "document_settings"},
};
// Used only when the time-and-budget plug-in is absent; with no icon names, panelItem passes an
// empty QIcon for each.
const Panel TimedActivityPanels[] = {
    {"ZVBRTimedActivitySettingsPreferencePanel", "Activity Settings"},
    {"ZVBRTimedActivityCategoriesPreferencePanel", "Category Settings"},
    {"ZVBRTimedActivityRatesPreferencePanel", "User Rates"},
};
// Gets a group of its own, added only when the rights usage plug-in is present.
const Panel RightsUsagePanel = {"ZVBRRightsUsageProductGroupingPreferenceViewController",
                                "BUR Applicable Product Groupings"};

// Registers the class with its title, an empty third string and its icon, then asks for an item by
// that same class name, so each call registers before it looks up.
ZVBRPreferenceItemPtr panelItem(const Panel &panel)
{
    const QString className = QString::fromLatin1(panel.className);
    const QIcon icon = panel.iconName ? DLImageLibrary::iconNamed(QLatin1String(panel.iconName)) : QIcon();
    ZVBRPreferenceItem::registerPreferencePanelClass(className, QString::fromUtf8(panel.title), QString(), icon);
    return ZVBRPreferenceItem::preferenceItemWithPreferencePanelClass(className);
}

// N is deduced from the array, so a table is passed without a separate count; items keep the
// table's order.
template<std::size_t N> void appendPanels(QList<ZVBRPreferenceItemPtr> &items, const Panel (&panels)[N])
{
    for (const Panel &panel : panels)
        items.append(panelItem(panel));
}

// Identifiers are read as Latin-1 and titles as UTF-8, matching how panelItem reads class names
// and titles.
ZVBRPreferenceItemPtr group(const char *identifier, const char *title, const QList<ZVBRPreferenceItemPtr> &children)
{
    auto item = ZVBRPreferenceItem::create(QString::fromLatin1(identifier), QString::fromUtf8(title));
    item->setChildItems(children);
    return item;
}

} // namespace

// Groups come in a fixed order: General, then Lumafen, then time, then rights usage.
QList<ZVBRPreferenceItemPtr> ZVBRLocalHelper::preferenceItems()
{
    QList<ZVBRPreferenceItemPtr> items;

    QList<ZVBRPreferenceItemPtr> general;
    appendPanels(general, GeneralPanels);
    // With no active user, only the general panels are listed.
    const auto user = activeUser();
    if (user && user->isAdminOrSuperUser())
        appendPanels(general, AdministratorPanels);
    items.append(group("ZVBR_GeneralGroup", "General Settings", general));

    if (ZVBRFeature::currentUserHasFeatureWithID(QStringLiteral("ZVBR_Lumafen")))
        items.append(ZVBRLumafenHelper::preferenceItems());

    // A null plugin gives the product's timed activity panels and no rights usage group.
    const ZVDayliteBidrell *plugin = ZVDayliteBidrell::instance();
    if (plugin && plugin->timeAndBudgetPluginPresent()) {
        items.append(ZVBRTimeAndBudgetAdapter::preferenceItems());
    } else {
        QList<ZVBRPreferenceItemPtr> timed;
        appendPanels(timed, TimedActivityPanels);
        items.append(group("ZVBR_TimedActivityGroup", "Timed Activity Settings", timed));
    }

    if (plugin && plugin->rightsUsagePluginPresent())
        items.append(group("ZVBR_RightsUsageGroup", "Rights Usage Integration Settings", {panelItem(RightsUsagePanel)}));
    return items;
}

// Returns without work or logging when there is no object context or defaults, or when the flag is
// already set.
void ZVBRLocalHelper::repairSchemaLinkingCheck()
{
    DLPObjectContext *context = objectContext();
    MCUserDefaults *defaults = mcUserDefaults();
    if (!context || !defaults)
        return;
    const QString dataKey = QString::fromLatin1(PreferenceDataKey);
    const QString flagKey = QString::fromLatin1(RepairSchemaLinkingKey);
    // The lambda re-reads the dictionary on each call, so the check inside the transaction sees a
    // flag stored by another user meanwhile.
    const auto repaired = [&] { return defaults->dictionaryForKey(dataKey).value(flagKey).toBool(); };
    if (repaired())
        return;
    // The repaired links and the flag saying they are done are stored together: a flag stored
    // alone, by a program ended before its next save, would leave the links unrepaired for
    // good. Users signing in at once take turns, and the later one finds the flag.
    QString error;
    const bool done = context->performAsOneTransaction(
        [&](QString *failure) {
            // Locking the combined key makes concurrent users take turns; a failed lock ends the
            // transaction with its failure.
            if (!context->lockName(dataKey + QLatin1Char('/') + flagKey, failure))
                return false;
            // Checked again after the lock, because the first check ran unlocked.
            if (repaired())
                return true;
            ZVBRDocument::updateEstimateSendToValues();
            ZVBRPayment::updateCMapLinks();
            ZVBRPaymentAllocation::updateCMapLinks();
            // Saves only if the three updates changed something.
            if (context->hasChanges() && !context->saveChanges(failure))
                return false;
            // Only the flag is written, so settings written meanwhile are kept.
            return zvbrSetValuesInDictionaryForKey(*defaults, dataKey, {{flagKey, true}});
        },
        &error);
    // Logs the transaction's own error, or the defaults' last error when the transaction left
    // none.
    if (!done)
        HLOG(QStringLiteral("error: the stored data could not be repaired: %1")
                 .arg(error.isEmpty() ? defaults->lastError() : error));
}
