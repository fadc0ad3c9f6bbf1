/*
 * Sets the plugin up: it keeps the bundle path for zvbrBundlePath and hands a non-empty one to the
 * plugin bundle. It then registers classes under name strings, along with the entity keys,
 * screens, preference panels, side-bar views and report data providers. Anything that creates
 * these classes by name or reads the registered keys relies on this having run first.
 */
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
#include "ZVBRCurrenciesPreferencePanel.h"
#include "ZVBRDocumentSummarySideBarView.h"
#include "ZVBREditorScreens.h"
#include "ZVBRObjectTabScreens.h"
#include "ZVBRPlaceholderView.h"
#include "ZVBRPluginBundle.h"
#include "ZVBRProductReorderingSideBarView.h"
#include "ZVBRProductScreens.h"
#include "ZVBRProductSideBarView.h"
#include "ZVBRGlobalReportingViewController.h"
#include "ZVBRReportDataProviders.h"
#include "ZVBRReportingSideBarView.h"
#include "ZVBRSalesPendingStockSummarySideBarView.h"
#include "ZVBRStockQuantitySideBarView.h"
#include "ZVBRStockValuationSideBarView.h"
#include "ZVBRTabsScreens.h"
#include "ZVBRTaxPreferencesDialogController.h"
#include "ZVBRTaxesPreferencePanel.h"
#include "ZVBRTimeAndBudgetServiceMappingPreferenceViewController.h"
#include "ZVBRUnbilledActivitiesSideBarView.h"
#include "ZVDayliteBidrell.h"

namespace {
QString &bundlePathStorage()
{
    // A function-local static is built on first use, so the path exists whichever caller comes
    // first. It stays empty until zvbrRegisterClasses stores one.
    static QString path;
    return path;
}
} // namespace

void zvbrRegisterClasses(const QString &bundlePath)
{
    // Stored even when empty. A later call with an empty path clears what zvbrBundlePath returns,
    // while the plugin bundle keeps the path it was last given.
    bundlePathStorage() = bundlePath;
    if (!bundlePath.isEmpty())
        zvbrSetPluginBundlePath(bundlePath);
    // Each REGISTER_CLASS_NAMED pairs a class with the string callers use to create it; every
    // string here matches its class name, so a lookup by class name finds it.
    REGISTER_CLASS_NAMED(ZVDayliteBidrell, "ZVDayliteBidrell");
    REGISTER_CLASS_NAMED(ZVBRGeneralPreference, "ZVBRGeneralPreference");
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
    // Preference panels are made by class name when their item is chosen.
    REGISTER_CLASS_NAMED(ZVBRTimeAndBudgetServiceMappingPreferenceViewController,
                         "ZVBRTimeAndBudgetServiceMappingPreferenceViewController");
    REGISTER_CLASS_NAMED(ZVBRCurrenciesPreferencePanel, "ZVBRCurrenciesPreferencePanel");
    REGISTER_CLASS_NAMED(ZVBRBankAccountsPreferencePanel, "ZVBRBankAccountsPreferencePanel");
    REGISTER_CLASS_NAMED(ZVBRTaxesPreferencePanel, "ZVBRTaxesPreferencePanel");
    // The older tax settings window, for callers that open it by name.
    REGISTER_CLASS_NAMED(ZVBRTaxPreferencesDialogController, "ZVBRTaxPreferencesDialogController");
    // The side-bar and object-tab hosts; each shows a titled placeholder for a screen not built yet.
    REGISTER_CLASS_NAMED(ZVBRReportingSideBarView, "ZVBRReportingSideBarView");
    REGISTER_CLASS_NAMED(ZVBRDocumentSummarySideBarView, "ZVBRDocumentSummarySideBarView");
    REGISTER_CLASS_NAMED(ZVBRProductSideBarView, "ZVBRProductSideBarView");
    REGISTER_CLASS_NAMED(ZVBRStockValuationSideBarView, "ZVBRStockValuationSideBarView");
    REGISTER_CLASS_NAMED(ZVBRStockQuantitySideBarView, "ZVBRStockQuantitySideBarView");
    REGISTER_CLASS_NAMED(ZVBRSalesPendingStockSummarySideBarView, "ZVBRSalesPendingStockSummarySideBarView");
    REGISTER_CLASS_NAMED(ZVBRProductReorderingSideBarView, "ZVBRProductReorderingSideBarView");
    REGISTER_CLASS_NAMED(ZVBRActivitySideBarView, "ZVBRActivitySideBarView");
    REGISTER_CLASS_NAMED(ZVBRUnbilledActivitiesSideBarView, "ZVBRUnbilledActivitiesSideBarView");
    REGISTER_CLASS_NAMED(ZVBRBidrellStackView, "ZVBRBidrellStackView");
    REGISTER_CLASS_NAMED(ZVBRGlobalReportingViewController, "ZVBRGlobalReportingViewController");
    // Report pages call the data providers by name while they merge.
    zvbrRegisterReportDataProviders();
}

QString zvbrBundlePath()
{
    // Empty before zvbrRegisterClasses has run, or when it was given an empty path.
    return bundlePathStorage();
}
