#pragma once

#include "ZVBRPlugin.h"
#include "ZVBRPluginServices.h"
#include "ZVBRProductServiceSelectionHandler.h"

#include <QDateTime>
#include <QIcon>
#include <QPointer>
#include <QVariantMap>
#include <memory>
#include <optional>

// The bundle's principal class, created by the host by name. It registers what the host
// shows for the plug-in and holds the signed-in user's rights.
class QAction;
class QMenu;
class ZVBRAccountingConnector;
class ViewController;
class ZVBRProductServiceSelector;
class ZVBRTimeAndBudgetAdapter;

class ZVDayliteBidrell : public ZVBRPlugin, public ZVBRPluginServices, public ZVBRProductServiceSelectionHandler
{
    Q_OBJECT
public:
    static constexpr const char *SidebarPrefix = "com.zenvika.vendamo";
    static constexpr const char *PreferenceGroupName = "Zenvika";
    static constexpr const char *GeneralPreferencePaneClass = "ZVBRGeneralPreference";

    explicit ZVDayliteBidrell(QObject *parent = nullptr);
    ~ZVDayliteBidrell() override;

    static ZVDayliteBidrell *instance();

    QString connectorMapForeignAppName() const override;
    QUrl builtInReportsFolderURL() const override;
    QUrl builtInReportsSharedResourcesURL() const override;
    QUrl customReportsFolderURL() const override;
    QUrl urlForUserGuide() const override;
    // The update information file named by the bundle's Info value
    // "ZVKFUpdateInformationURL" (set when the bundle is built); none when it is empty or
    // not an https address, and then no update is ever fetched. There is no upgrade address.
    static constexpr const char *UpdateInformationURLKey = "ZVKFUpdateInformationURL";
    QUrl urlForUpdateInformation() const override;
    static QUrl updateInformationURLFromInfoDictionary(const QVariantMap &info);

    void dayliteHasFinishedLaunching() override;
    void userDidSignIn(const NotificationCenter::Notification &notification) override;

    // Switches over the feature flags.
    bool supplierOrdersEnabled() const override;
    [[nodiscard]] bool setSupplierOrdersEnabled(bool enabled) override;
    bool stockControlEnabled() const override;
    [[nodiscard]] bool setStockControlEnabled(bool enabled) override;
    bool orderAcknowledgementEnabled() const override;
    // The plug-in bills timed activities itself only when the Time & Budget plug-in is absent.
    bool activitiesEnabled() const override { return !m_timeAndBudgetPresent; }

    // Rights of the signed-in user, taken at sign-in.
    bool currentUserCanViewReports() const override { return m_currentUserCanViewReports; }
    bool currentUserCanViewCosts() const override { return m_currentUserCanViewCosts; }
    bool currentUserCanEditProducts() const override { return m_currentUserCanEditProducts; }
    void updateUserRights();

    // Sibling plug-ins found by class name at launch, bound to their shared instances. The
    // accounting connector and the rights-usage plug-in are handed to documents as well.
    // The first connector found; nullptr when none is installed.
    std::shared_ptr<ZVBRAccountingConnector> accountingPlugin() const { return m_accountingPlugin; }
    // The accounting system of that connector: "Xero", "MoneyWorks" or "Saasu".
    QString accountingPluginName() const override { return m_accountingPluginName; }
    // The connector's own icon, else the host's server image.
    QIcon accountingPluginIcon() const override { return m_accountingPluginIcon; }
    QObject *rightsUsagePlugin() const { return m_rightsUsagePlugin; }
    bool rightsUsagePluginPresent() const override { return m_rightsUsagePlugin != nullptr; }
    std::shared_ptr<ViewController>
    rightsUsageSummaryViewControllerForEstimate(const std::shared_ptr<GWEstimate> &estimate) const override;
    bool timeAndBudgetPluginPresent() const override { return m_timeAndBudgetPresent; }
    // The connector handed to Time & Budget at launch; nullptr without it.
    ZVBRTimeAndBudgetAdapter *timeAndBudgetAdapter() const { return m_timeAndBudgetAdapter.get(); }
    void discoverSiblingPlugins();
    // Asked by the accounting connector, by name across plug-ins: the rate of a currency
    // made for the code (a Decimal; nothing when the currency has no rate). One rate is kept
    // per currency, so buying and selling give the same.
    Q_INVOKABLE QVariant buyRateForCurrencyCode(const QString &currencyCode) const;
    Q_INVOKABLE QVariant sellRateForCurrencyCode(const QString &currencyCode) const;

    // The product-ID map cache.
    QVariantMap cachedProductDataMapping() const override { return m_cachedProductDataMapping; }
    QDateTime cachedProductDataMappingDate() const override { return m_cachedProductDataMappingDate; }
    void setCachedProductDataMapping(const QVariantMap &map, const QDateTime &date) override;
    std::optional<QVariantMap> preferenceDataAsRead(const DLPObjectContext *context) const override;
    void setPreferenceDataAsRead(const DLPObjectContext *context, const QVariantMap &data) override;

    // The sidebar identifiers, titles, icons and view classes, in table order.
    struct SidebarItem
    {
        QString identifierSuffix;
        QString title;
        QString imageName;
        QString viewClassName;
    };
    static QList<SidebarItem> sidebarItems();
    static QString sidebarIdentifier(const QString &suffix);

    // ---- Plugins menu (ZVDayliteBidrell+Menu.cpp) ----
    // Appends "Vendamo" with its submenu; every entry is enabled (an entry whose check fails
    // answers with an alert).
    void addSubmenusForPluginsMenu(QMenu *menu) override;
    bool validateMenuItem(QAction *item) override;
    // The about sheet on the key window.
    void displayAboutDialog();
    void displayUserGuide();
    // The host preferences on the plug-in's general pane.
    void showGeneralPreferences();
    // "Edit products...": after the permission check, the product chooser with the plug-in as
    // handler, kept as activeProductSelector until it closes.
    void editProducts();
    std::shared_ptr<ZVBRProductServiceSelector> activeProductSelector() const { return m_activeProductSelector; }
    // The chooser's handler: "Edit product..." opens the first chosen product in the editor
    // and reloads the chooser when the editor closes.
    QString zvbrProductServiceSelectionHandlerActionName() const override;
    std::optional<bool> zvbrProductServiceSelectionHandlerAllowsMultipleSelections() const override { return true; }
    bool zvbrProductServiceSelectionHandlerClosesOnSelection() const override { return false; }
    void zvbrHandleProductSelection(const QList<std::shared_ptr<ZVBRProductService>> &products) override;
    // The permission alert for users who may not edit products; true when they may.
    bool checkProductEditPermission() const;
    // The stock-control alert when it is off; true when it is on.
    bool checkStockControlEnabled() const;
    void showComingSoonAlert();

private:
    void registerWithHost();

    bool m_currentUserCanViewReports = true;
    bool m_currentUserCanViewCosts = true;
    bool m_currentUserCanEditProducts = true;
    std::shared_ptr<ZVBRAccountingConnector> m_accountingPlugin;
    QString m_accountingPluginName;
    QIcon m_accountingPluginIcon;
    QPointer<QObject> m_rightsUsagePlugin;
    bool m_timeAndBudgetPresent = false;
    // Whether this instance looked for its siblings: the launch step runs once per process,
    // an instance made later in it (the host reopening its plug-ins) looks at its sign-in.
    bool m_siblingsDiscovered = false;
    std::unique_ptr<ZVBRTimeAndBudgetAdapter> m_timeAndBudgetAdapter;
    QVariantMap m_cachedProductDataMapping;
    QDateTime m_cachedProductDataMappingDate;
    const DLPObjectContext *m_preferenceDataContext = nullptr;
    QVariantMap m_preferenceDataAsRead;
    std::shared_ptr<ZVBRProductServiceSelector> m_activeProductSelector;
    quint64 m_productSelectorGeneration = 0;
};
