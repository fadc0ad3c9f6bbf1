/*
 * Registers the plug-in's classes and hooks with the host's registries in one pass. It first
 * stores the bundle path and installs the updater and the preferences presenter. It then adds key
 * registrations for several record types, installs the screen sets and registers two
 * navigation-item factories. Last come the preference panels, side-bar views and report data
 * providers, each under the class name it is created by. zvbrBundlePath returns only what this
 * pass stored.
 */
#include "ZVBRDocument.h"
#include "ZVBRClassRegistration.h"

#include "ClassRegistry.h"
#include "GWContact+ZVBR.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOrganization+ZVBR.h"
#include "GWProductService+ZVBR.h"
#include "GWEstimate+ZVBRReportAccessors.h"
#include "GWLineItem+ZVBR.h"
#include "GWProject+ZVBR.h"
#include "ZVBRActivitySideBarView.h"
#include "ZVBRBankAccountsPreferencePanel.h"
#include "ZVBRBidrellStackView.h"
#include "ZVBRDocumentSettingsPreferenceViewController.h"
#include "ZVBRCurrenciesPreferencePanel.h"
#include "ZVBRDocumentSummarySideBarView.h"
#include "ZVBREditorScreens.h"
#include "ZVBRNumberingPreferencePanel.h"
#include "ZVBRObjectTabScreens.h"
#include "ZVBRGeneralPreference.h"
#include "ZVBRPlugin.h"
#include "ZVBRPreferenceDialogController.h"
#include "ZVBRPluginBundle.h"
#include "ZVBRProductReorderingSideBarView.h"
#include "ZVBRProductScreens.h"
#include "ZVBRProductSideBarView.h"
#include "ZVBRGlobalReportingViewController.h"
#include "ZVBRLumafenContractExclusionPreferenceView.h"
#include "ZVBRLumafenDefaultAdditionalItemsViewController.h"
#include "ZVBRLumafenInstallationSystemSummaryViewController.h"
#include "ZVBRLumafenObjectiveBudgetViewController.h"
#include "ZVBRLumafenObjectiveStatistics.h"
#include "ZVBRLumafenObjectiveStatisticsViewController.h"
#include "ZVBRLumafenPreferenceViewController.h"
#include "ZVBRLocationsPreferencePanel.h"
#include "ZVBRReportDataProviders.h"
#include "ZVBRReportingSideBarView.h"
#include "ZVBRSalesApprovalPreferencePanel.h"
#include "ZVBRSalesPendingStockSummarySideBarView.h"
#include "ZVBRStockQuantitySideBarView.h"
#include "ZVBRStockValuationSideBarView.h"
#include "ZVBRSupplierPreferencePanel.h"
#include "ZVBRTabsScreens.h"
#include "ZVBRTaxPreferencesDialogController.h"
#include "ZVBRTaxesPreferencePanel.h"
#include "ZVBRTimeAndBudgetServiceMappingPreferenceViewController.h"
#include "ZVBRProductGroupingPreferenceView.h"
#include "ZVBRLineItemGroupingPreferencePanel.h"
#include "ZVBRPaymentMethodsPreferencePanel.h"
#include "ZVBRTermsAndConditionsPreferencePanel.h"
#include "ZVBRRightsUsageProductGroupingPreferenceViewController.h"
#include "ZVBRUnbilledActivitiesSideBarView.h"
#include "ZVBRUserRestrictionsPreferencePanel.h"
#include "ZVBRTimedActivityCategoriesPreferencePanel.h"
#include "ZVBRTimedActivityRatesPreferencePanel.h"
#include "ZVBRTimedActivitySettingsPreferencePanel.h"
#include "ZVBRWarehousePreferenceViewController.h"
#include "ZVDayliteBidrell.h"
#include "ZVKFPluginUpdater.h"

namespace {
// A function-local static, so the string exists on first use whatever the static initialization
// order across files, and the setter and zvbrBundlePath share it.
QString &bundlePathStorage()
{
    static QString path;
    return path;
}
} // namespace

void zvbrRegisterClasses(const QString &bundlePath)
{
    // The path is stored even when it is empty, so zvbrBundlePath then returns an empty string.
    // Only a non-empty path is passed to zvbrSetPluginBundlePath.
    bundlePathStorage() = bundlePath;
    if (!bundlePath.isEmpty())
        zvbrSetPluginBundlePath(bundlePath);
    // The second argument is the name the class is registered under; every call here keeps it
    // equal to the class's own name.
    REGISTER_CLASS_NAMED(ZVDayliteBidrell, "ZVDayliteBidrell");
    // The plug-in base fetches and shows updates through this (it knows no windows itself).
    if (!ZVBRPlugin::updater())
        ZVBRPlugin::setUpdater(std::make_shared<ZVKFPluginUpdater>());
    REGISTER_CLASS_NAMED(ZVBRGeneralPreference, "ZVBRGeneralPreference");
    // The lambda captures nothing. Each time the plug-in base asks for preferences, it passes the
    // items it is given to showPreferencesSheet.
    ZVBRPlugin::setPreferencesDialogPresenter([](const QList<ZVBRPreferenceItemPtr> &items) {
        ZVBRPreferenceDialogController::showPreferencesSheet(items);
    });
    zvbrInstallPrimaryCurrencyChange();
    ZVBRLumafenObjectiveStatistics::installPrimaryCurrencyChange();
    // Calling zvbrRegisterClasses again repeats every registration below; of the hooks set above,
    // only the updater is kept when one is already set.
    zvbrRegisterProductServiceKeys();
    zvbrRegisterOpportunityKeys();
    zvbrRegisterProjectKeys();
    zvbrRegisterContactKeys();
    zvbrRegisterOrganizationKeys();
    zvbrRegisterEstimateReportKeys();
    zvbrRegisterLineItemReportKeys();
    zvbrInstallEditorScreens();
    zvbrInstallProductScreens();
    zvbrInstallObjectTabScreens();
    zvbrInstallTabsScreens();
    // The window-quoting items of an opportunity or project (the stack view adds them only
    // for users with the feature).
    ZVBRBidrellStackView::registerNavigationItemClass(
        QStringLiteral("ZVBRLumafenObjectiveStatisticsViewController"),
        [](const std::shared_ptr<ZVBRDayliteBridgingObject> &object) -> std::shared_ptr<ViewController> {
            // The factory receives the bridging object and returns whatever initWithBridgingObject
            // gives, null included, as the navigation item's view controller.
            return ZVBRLumafenObjectiveStatisticsViewController::initWithBridgingObject(object);
        });
    ZVBRBidrellStackView::registerNavigationItemClass(
        QStringLiteral("ZVBRLumafenObjectiveBudgetViewController"),
        [](const std::shared_ptr<ZVBRDayliteBridgingObject> &object) -> std::shared_ptr<ViewController> {
            return ZVBRLumafenObjectiveBudgetViewController::initWithBridgingObject(object);
        });
    // Preference panels are made by class name when their item is chosen.
    REGISTER_CLASS_NAMED(ZVBRTimeAndBudgetServiceMappingPreferenceViewController,
                         "ZVBRTimeAndBudgetServiceMappingPreferenceViewController");
    REGISTER_CLASS_NAMED(ZVBRDocumentSettingsPreferenceViewController,
                         "ZVBRDocumentSettingsPreferenceViewController");
    REGISTER_CLASS_NAMED(ZVBRNumberingPreferencePanel, "ZVBRNumberingPreferencePanel");
    REGISTER_CLASS_NAMED(ZVBRSalesApprovalPreferencePanel, "ZVBRSalesApprovalPreferencePanel");
    REGISTER_CLASS_NAMED(ZVBRUserRestrictionsPreferencePanel,
                         "ZVBRUserRestrictionsPreferencePanel");
    REGISTER_CLASS_NAMED(ZVBRProductGroupingPreferenceView, "ZVBRProductGroupingPreferenceView");
    REGISTER_CLASS_NAMED(ZVBRLineItemGroupingPreferencePanel, "ZVBRLineItemGroupingPreferencePanel");
    REGISTER_CLASS_NAMED(ZVBRPaymentMethodsPreferencePanel, "ZVBRPaymentMethodsPreferencePanel");
    REGISTER_CLASS_NAMED(ZVBRTermsAndConditionsPreferencePanel, "ZVBRTermsAndConditionsPreferencePanel");
    REGISTER_CLASS_NAMED(ZVBRRightsUsageProductGroupingPreferenceViewController,
                         "ZVBRRightsUsageProductGroupingPreferenceViewController");
    REGISTER_CLASS_NAMED(ZVBRLumafenPreferenceViewController, "ZVBRLumafenPreferenceViewController");
    REGISTER_CLASS_NAMED(ZVBRLumafenInstallationSystemSummaryViewController,
                         "ZVBRLumafenInstallationSystemSummaryViewController");
    REGISTER_CLASS_NAMED(ZVBRLumafenContractExclusionPreferenceView,
                         "ZVBRLumafenContractExclusionPreferenceView");
    REGISTER_CLASS_NAMED(ZVBRLumafenDefaultAdditionalItemsViewController,
                         "ZVBRLumafenDefaultAdditionalItemsViewController");
    REGISTER_CLASS_NAMED(ZVBRLocationsPreferencePanel, "ZVBRLocationsPreferencePanel");
    REGISTER_CLASS_NAMED(ZVBRWarehousePreferenceViewController,
                         "ZVBRWarehousePreferenceViewController");
    REGISTER_CLASS_NAMED(ZVBRSupplierPreferencePanel, "ZVBRSupplierPreferencePanel");
    REGISTER_CLASS_NAMED(ZVBRTimedActivitySettingsPreferencePanel,
                         "ZVBRTimedActivitySettingsPreferencePanel");
    REGISTER_CLASS_NAMED(ZVBRTimedActivityCategoriesPreferencePanel,
                         "ZVBRTimedActivityCategoriesPreferencePanel");
    REGISTER_CLASS_NAMED(ZVBRTimedActivityRatesPreferencePanel,
                         "ZVBRTimedActivityRatesPreferencePanel");
    REGISTER_CLASS_NAMED(ZVBRCurrenciesPreferencePanel, "ZVBRCurrenciesPreferencePanel");
    REGISTER_CLASS_NAMED(ZVBRBankAccountsPreferencePanel, "ZVBRBankAccountsPreferencePanel");
    REGISTER_CLASS_NAMED(ZVBRTaxesPreferencePanel, "ZVBRTaxesPreferencePanel");
    // The older tax settings window, for callers that open it by name.
    REGISTER_CLASS_NAMED(ZVBRTaxPreferencesDialogController, "ZVBRTaxPreferencesDialogController");
    // The side-bar and object-tab hosts.
    REGISTER_CLASS_NAMED(ZVBRReportingSideBarView, "ZVBRReportingSideBarView");
    REGISTER_CLASS_NAMED(ZVBRDocumentSummarySideBarView, "ZVBRDocumentSummarySideBarView");
    REGISTER_CLASS_NAMED(ZVBRProductSideBarView, "ZVBRProductSideBarView");
    REGISTER_CLASS_NAMED(ZVBRStockValuationSideBarView, "ZVBRStockValuationSideBarView");
    REGISTER_CLASS_NAMED(ZVBRStockQuantitySideBarView, "ZVBRStockQuantitySideBarView");
    REGISTER_CLASS_NAMED(ZVBRSalesPendingStockSummarySideBarView, "ZVBRSalesPendingStockSummarySideBarView");
    REGISTER_CLASS_NAMED(ZVBRProductReorderingSideBarView, "ZVBRProductReorderingSideBarView");
    REGISTER_CLASS_NAMED(ZVBRActivitySideBarView, "ZVBRActivitySideBarView");
    REGISTER_CLASS_NAMED(ZVBRUnbilledActivitiesSideBarView, "ZVBRUnbilledActivitiesSideBarView");
    // The stack view is also registered by name, apart from the navigation-item factories
    // registered for it above.
    REGISTER_CLASS_NAMED(ZVBRBidrellStackView, "ZVBRBidrellStackView");
    REGISTER_CLASS_NAMED(ZVBRGlobalReportingViewController, "ZVBRGlobalReportingViewController");
    // Report pages call the data providers by name while they merge.
    zvbrRegisterReportDataProviders();
}

// Empty until zvbrRegisterClasses has run, and still empty afterwards if that call was given an
// empty path.
QString zvbrBundlePath()
{
    return bundlePathStorage();
}
