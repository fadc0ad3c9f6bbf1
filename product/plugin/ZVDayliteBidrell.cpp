/*
 * Sets the plug-in up with the host and answers the host's and documents' questions about it. The
 * constructor's registerWithHost loads user defaults, adds the sidebar tree, object tabs,
 * preference group and pane, product features and detail-edit configurations. After launch, or at
 * sign-in when this instance missed launch, discoverSiblingPlugins binds the first installed
 * accounting connector and the rights-usage plug-in to bridges handed to ZVBRDocument, and keeps a
 * Time & Budget adapter while that plug-in exists. Sign-in then prepares demo data, repairs links,
 * rebuilds preference items and reads the user's rights from restriction features. Feature
 * switches, currency rates and two small caches are answered here too.
 */
#include "ZVDayliteBidrell.h"

#include "ZVBRAccountingPluginBridge.h"
#include "ZVBRCurrency.h"
#include "ZVBRDemoRecords.h"
#include "ZVBRDemoSettings.h"
#include "ZVBRDocument.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRProductServiceSelector.h"
#include "ZVBRRightsUsagePluginBridge.h"
#include "ZVBRTimeAndBudgetAdapter.h"

#include "Bundle.h"
#include "ClassRegistry.h"
#include "DLImageLibrary.h"
#include "Decimal.h"
#include "DLObjectTabView.h"
#include "DLSidebarRegistry.h"
#include "Logging.h"
#include "MCDetailEditView.h"
#include "MCPreferencePaneRegistry.h"
#include "MCUserDefaults.h"
#include "OrderedVariantMap.h"
#include "PluginLoader.h"
#include "PropertyList.h"
#include "ZVBRFeature.h"
#include "ZVKFPluginUpdater.h"

#include <QDir>
#include <QStandardPaths>
#include <utility>

namespace {
// Each of these host entities gets the plug-in's object tab in step 4 of registerWithHost.
const QStringList kObjectTabEntities{QStringLiteral("Contact"), QStringLiteral("Organization"),
                                     QStringLiteral("Opportunity"), QStringLiteral("Project")};
// The accounting connectors by class name, in the order they are looked for, with the name
// of the accounting system each one talks to.
struct AccountingConnector
{
    const char *className;
    const char *name;
};
// Order decides the winner: discoverSiblingPlugins stops at the first class the host knows, so
// with Xero and Saasu both installed, Xero is used.
constexpr AccountingConnector kAccountingConnectors[] = {
    {"ZVXeroConnector", "Xero"},
    {"ZVMoneyWorksConnector", "MoneyWorks"},
    {"ZVSaasuConnector", "Saasu"},
};
} // namespace

ZVDayliteBidrell::ZVDayliteBidrell(QObject *parent)
    : ZVBRPlugin(parent)
{
    // Registration runs in the constructor, so it happens each time an instance is made.
    registerWithHost();
}

// std::exchange empties m_activeProductSelector before closing, so a close handler that resets the
// member finds it already empty, while the local copy keeps the chooser alive until the call ends.
ZVDayliteBidrell::~ZVDayliteBidrell()
{
    // The chooser hands its choices to the plug-in: it closes while the plug-in is whole.
    if (const auto selector = std::exchange(m_activeProductSelector, nullptr))
        selector->closeSelector();
}

ZVDayliteBidrell *ZVDayliteBidrell::instance()
{
    // nullptr when there is no shared plug-in or it is not of this class.
    return qobject_cast<ZVDayliteBidrell *>(sharedPlugin());
}

QString ZVDayliteBidrell::connectorMapForeignAppName() const
{
    return QStringLiteral("ZVBR");
}

QUrl ZVDayliteBidrell::builtInReportsFolderURL() const
{
    return QUrl::fromLocalFile(QDir(bundle()->resourcePath()).filePath(QStringLiteral("Reports")));
}

QUrl ZVDayliteBidrell::builtInReportsSharedResourcesURL() const
{
    // Built on the reports folder, giving <resources>/Reports/shared.
    return QUrl::fromLocalFile(QDir(builtInReportsFolderURL().toLocalFile()).filePath(QStringLiteral("shared")));
}

QUrl ZVDayliteBidrell::customReportsFolderURL() const
{
    // Not created here: the report viewer makes it when it stores a report.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // The path is <generic data location>/<host bundle identifier>/Vendamo.
    return QUrl::fromLocalFile(QDir(base).filePath(dayliteBundleIdentifier() + QStringLiteral("/Vendamo")));
}

QUrl ZVDayliteBidrell::urlForUserGuide() const
{
    // The menu's validity checks test this address only, not whether index.html exists on disk.
    return QUrl::fromLocalFile(QDir(bundle()->resourcePath()).filePath(QStringLiteral("UserGuide/index.html")));
}

QUrl ZVDayliteBidrell::urlForUpdateInformation() const
{
    return updateInformationURLFromInfoDictionary(bundle()->infoDictionary());
}

QUrl ZVDayliteBidrell::updateInformationURLFromInfoDictionary(const QVariantMap &info)
{
    // Trimming drops stray whitespace from the Info value, and StrictMode turns a malformed value
    // into an invalid URL; a missing key gives an empty one.
    const QUrl url(info.value(QString::fromLatin1(UpdateInformationURLKey)).toString().trimmed(), QUrl::StrictMode);
    // Any address the updater does not accept becomes an empty QUrl.
    return ZVKFPluginUpdater::isAcceptableAddress(url) ? url : QUrl();
}

QList<ZVDayliteBidrell::SidebarItem> ZVDayliteBidrell::sidebarItems()
{
    // Index 0 is the parent item, and registerWithHost picks the children by position, so
    // reordering or inserting rows changes the nesting and display order.
    return {
        {QStringLiteral(".sidebaritem"), QStringLiteral("Vendamo"), QStringLiteral("VendamoIconSmall"), QStringLiteral("ZVBRReportingSideBarView")},
        {QStringLiteral(".documents"), QStringLiteral("Document Summary"), QStringLiteral("DLSmallFile"), QStringLiteral("ZVBRDocumentSummarySideBarView")},
        {QStringLiteral(".products"), QStringLiteral("Products"), QStringLiteral("DLSmallProductService"), QStringLiteral("ZVBRProductSideBarView")},
        {QStringLiteral(".stock.valuation"), QStringLiteral("Stock Valuation"), QStringLiteral("DLSmallProductService"), QStringLiteral("ZVBRStockValuationSideBarView")},
        {QStringLiteral(".stock.quantity"), QStringLiteral("Stock Quantities"), QStringLiteral("DLSmallProductService"), QStringLiteral("ZVBRStockQuantitySideBarView")},
        {QStringLiteral(".stock.documents"), QStringLiteral("Sales Pending Stock"), QStringLiteral("DLSmallFile"), QStringLiteral("ZVBRSalesPendingStockSummarySideBarView")},
        {QStringLiteral(".stock.reorder"), QStringLiteral("Reorder Quantities"), QStringLiteral("DLSmallProductService"), QStringLiteral("ZVBRProductReorderingSideBarView")},
        {QStringLiteral(".activities.summary"), QStringLiteral("Activity Summary"), QStringLiteral("activities_icon"), QStringLiteral("ZVBRActivitySideBarView")},
        {QStringLiteral(".activities.unbilled"), QStringLiteral("Unbilled Activities"), QStringLiteral("activities_icon"), QStringLiteral("ZVBRUnbilledActivitiesSideBarView")},
    };
}

QString ZVDayliteBidrell::sidebarIdentifier(const QString &suffix)
{
    // The prefix has no trailing dot and the suffixes begin with one: ".products" gives
    // "com.zenvika.vendamo.products".
    return QString::fromLatin1(SidebarPrefix) + suffix;
}

void ZVDayliteBidrell::registerWithHost()
{
    const Bundle *pluginBundle = bundle();

    // 1. Host user defaults.
    const QString defaultsPath = pluginBundle->pathForResource(QStringLiteral("MCUserDefaults"), QStringLiteral("plist"));
    QString error;
    // A failure is only logged; registration goes on with the remaining steps.
    if (!MCUserDefaults::registerUserDefaultsAtPath(defaultsPath, &error))
        HLOG(QStringLiteral("cannot register the host defaults from %1: %2").arg(defaultsPath, error));

    // 2-3. Sidebar items: the first at the top level, the others under it in this order.
    DLImageLibrary::addSearchFolder(pluginBundle->resourcePath());
    const QList<SidebarItem> items = sidebarItems();
    // An icon is set only when a PNG of that name is in the bundle, while iconName is always kept
    // for lookup through the image-library search folder added just above.
    auto definitionFor = [&](const SidebarItem &item) {
        DLSidebarItemDefinition definition;
        definition.identifier = sidebarIdentifier(item.identifierSuffix);
        definition.title = item.title;
        definition.iconName = item.imageName;
        const QString iconPath = pluginBundle->pathForResource(item.imageName, QStringLiteral("png"));
        if (!iconPath.isEmpty())
            definition.icon = QIcon(iconPath);
        definition.viewClassName = item.viewClassName;
        return definition;
    };
    DLSidebarRegistry &sidebar = DLSidebarRegistry::sharedRegistry();
    const QString parent = sidebarIdentifier(items.at(0).identifierSuffix);
    sidebar.addItemWithDefinition(definitionFor(items.at(0)));
    // Children go in display order, not table order: Document Summary, Sales Pending Stock,
    // Products, Stock Valuation, Stock Quantities, Reorder Quantities, Activity Summary, Unbilled
    // Activities.
    for (int index : {1, 5, 2, 3, 4, 6, 7, 8})
        sidebar.addItemWithDefinition(definitionFor(items.at(index)), parent);

    // 4. The object tab on people, organisations, opportunities and projects.
    for (const QString &entity : kObjectTabEntities) {
        // The same class name serves as both the tab identifier and the tab's view class.
        DLObjectTabView::registerTabForTabViewIdentifier(entity, QString::fromLatin1(ObjectTabViewClass), displayName(),
                                                         QStringLiteral("VendamoTabViewIcon"),
                                                         QString::fromLatin1(ObjectTabViewClass));
    }

    // 5. The maker's preference group (once, whoever registers it first) and the pane.
    MCPreferencePaneRegistry &panes = MCPreferencePaneRegistry::sharedRegistry();
    bool groupPresent = false;
    // The loop does not stop at a match; it only records whether any group carries the name.
    for (const QVariant &group : panes.groupNames()) {
        if (group.toMap().value(QString::fromLatin1(MCPreferencePaneRegistry::GroupNameKey)).toString()
            == QLatin1String(PreferenceGroupName))
            groupPresent = true;
    }
    if (!groupPresent) {
        const QString name = QString::fromLatin1(PreferenceGroupName);
        // Name, identifier and localized name are all the same string.
        panes.registerGroup({{QString::fromLatin1(MCPreferencePaneRegistry::GroupNameKey), name},
                             {QString::fromLatin1(MCPreferencePaneRegistry::GroupIdentKey), name},
                             {QString::fromLatin1(MCPreferencePaneRegistry::LocalizedGroupNameKey), name}});
    }
    panes.registerPaneClassName(QString::fromLatin1(GeneralPreferencePaneClass));

    // 6. Product features, after the framework's: the product file wins on a shared identifier.
    ZVBRFeature::registerFeaturesWithConfigFile(
        pluginBundle->pathForResource(QStringLiteral("ZVBRFeatures"), QStringLiteral("json")));

    // 7. Detail-edit configurations, replacing the host's entry of the same identifier.
    const QString configPath = pluginBundle->pathForResource(QStringLiteral("ZVBRDetailEditConfiguration"),
                                                             QStringLiteral("plist"));
    const auto configuration = PropertyList::readFile(configPath);
    // An unreadable file ends registration here; every earlier step is already in place.
    if (!configuration.ok()) {
        HLOG(QStringLiteral("cannot read %1: %2").arg(configPath, configuration.error));
        return;
    }
    OrderedVariantMap &detailEdit = MCDetailEditView::detailEditConfiguration();
    // Entries without an Identifier are skipped.
    for (const QVariant &entry : configuration.value.toList()) {
        const QVariantMap dictionary = entry.toMap();
        const QString identifier = dictionary.value(QStringLiteral("Identifier")).toString();
        if (!identifier.isEmpty())
            detailEdit.insert(identifier, dictionary);
    }
}

void ZVDayliteBidrell::dayliteHasFinishedLaunching()
{
    ZVBRPlugin::dayliteHasFinishedLaunching();
    // Sets m_siblingsDiscovered, so a later sign-in of this instance does not repeat the search.
    discoverSiblingPlugins();
}

namespace {
// The sibling's shared instance when its class is known to the host.
QObject *siblingNamed(const char *className)
{
    const QString name = QString::fromLatin1(className);
    // A class the registry does not know yields nullptr without asking the loader.
    if (!ClassRegistry::shared().hasClass(name))
        return nullptr;
    return PluginLoader::sharedPluginInstance(name);
}
} // namespace

void ZVDayliteBidrell::discoverSiblingPlugins()
{
    // Earlier results are cleared first, so a rerun after a connector is removed leaves none
    // behind.
    m_siblingsDiscovered = true;
    m_accountingPlugin.reset();
    m_accountingPluginName.clear();
    m_accountingPluginIcon = QIcon();
    // Only the first connector found is bound; its icon falls back to the host's server image when
    // the bridge gives a null icon.
    for (const AccountingConnector &connector : kAccountingConnectors) {
        if (QObject *sibling = siblingNamed(connector.className)) {
            auto bridge = std::make_shared<ZVBRAccountingPluginBridge>(sibling);
            m_accountingPluginIcon = bridge->accountingSystemIcon();
            if (m_accountingPluginIcon.isNull())
                m_accountingPluginIcon = DLImageLibrary::iconNamed(
                    QStringLiteral("DLLoginAddRemoteConnectionServerFound"));
            m_accountingPlugin = bridge;
            m_accountingPluginName = QString::fromLatin1(connector.name);
            break;
        }
    }
    // Documents are told on every run, with nullptr when no connector was found.
    ZVBRDocument::setAccountingConnector(m_accountingPlugin);

    // Held as a QPointer, so it becomes null if the sibling object is destroyed.
    m_rightsUsagePlugin = siblingNamed(RightsUsageClassName);
    ZVBRDocument::setRightsUsageConnector(
        m_rightsUsagePlugin ? std::make_shared<ZVBRRightsUsagePluginBridge>(m_rightsUsagePlugin.data())
                            : nullptr);

    // One connector for the life of the process, handed to Time & Budget when it is there.
    m_timeAndBudgetPresent = ClassRegistry::shared().hasClass(QString::fromLatin1(TimeAndBudgetClassName));
    // An existing adapter survives reruns, so Time & Budget keeps its one connector; it is dropped
    // only when the class is gone.
    if (!m_timeAndBudgetPresent)
        m_timeAndBudgetAdapter.reset();
    else if (!m_timeAndBudgetAdapter)
        m_timeAndBudgetAdapter = ZVBRTimeAndBudgetAdapter::create();
}

std::shared_ptr<ViewController>
ZVDayliteBidrell::rightsUsageSummaryViewControllerForEstimate(const std::shared_ptr<GWEstimate> &estimate) const
{
    if (!m_rightsUsagePlugin)
        return nullptr;
    // A temporary bridge over the same sibling, made for this call only.
    ZVBRRightsUsagePluginBridge bridge(m_rightsUsagePlugin.data());
    return bridge.rightsUsageSummaryViewControllerForEstimate(estimate);
}

QVariant ZVDayliteBidrell::buyRateForCurrencyCode(const QString &currencyCode) const
{
    const auto currency = ZVBRCurrency::currencyWithCode(currencyCode);
    // An unknown currency and one without a rate both give an invalid QVariant.
    const auto rate = currency ? currency->rate() : std::nullopt;
    return rate ? toVariant(*rate) : QVariant();
}

QVariant ZVDayliteBidrell::sellRateForCurrencyCode(const QString &currencyCode) const
{
    return buyRateForCurrencyCode(currencyCode);
}

void ZVDayliteBidrell::userDidSignIn(const NotificationCenter::Notification &notification)
{
    ZVBRPlugin::userDidSignIn(notification);
    // Searches only when this instance has not already searched, as at launch.
    if (!m_siblingsDiscovered)
        discoverSiblingPlugins();
    // A demo database gets what quoting and invoicing need before anything reads settings
    // (the primary currency would otherwise be taken from the user's locale).
    const bool newDemo = ZVBRDemoSettings::recordIfDemoDatabase();
    // The data repair runs before anything reads the links it fills in.
    ZVBRLocalHelper::repairSchemaLinkingCheck();
    // Preference items are built from the module switches, so they come after the demo settings
    // and the repair above.
    setPreferenceItems(ZVBRLocalHelper::preferenceItems());
    updateUserRights();
    // The program's own demo also gets sample work, once the user's rights are known, as
    // they decide what may be made.
    if (newDemo && ZVBRDemoRecords::areWanted()) {
        ZVBRDemoRecords::record();
        // The records switch modules on (window quoting brings its own settings panels):
        // what was built from the switches before is built again.
        setPreferenceItems(ZVBRLocalHelper::preferenceItems());
        updateUserRights();
    }
}

void ZVDayliteBidrell::updateUserRights()
{
    // Holding a restriction feature denies the right: with ZVBR_Restriction.Reports held,
    // currentUserCanViewReports is false.
    m_currentUserCanViewReports = !ZVBRFeature::currentUserHasFeatureWithID(QStringLiteral("ZVBR_Restriction.Reports"));
    // Example: Costs restricted and ProductEdit not gives costs false, so product editing is false
    // too.
    m_currentUserCanViewCosts = !ZVBRFeature::currentUserHasFeatureWithID(QStringLiteral("ZVBR_Restriction.Costs"));
    // Whoever may not see costs may never edit products.
    m_currentUserCanEditProducts = m_currentUserCanViewCosts
        && !ZVBRFeature::currentUserHasFeatureWithID(QStringLiteral("ZVBR_Restriction.ProductEdit"));
}

bool ZVDayliteBidrell::supplierOrdersEnabled() const
{
    return ZVBRFeature::currentUserHasFeatureWithID(QStringLiteral("ZVBR_SupplierOrders"));
}

bool ZVDayliteBidrell::setSupplierOrdersEnabled(bool enabled)
{
    ZVBRFeature *feature = ZVBRFeature::featureForID(QStringLiteral("ZVBR_SupplierOrders"));
    // False when the feature is unknown or setting it fails.
    return feature && feature->setActiveForAllUsers(enabled);
}

bool ZVDayliteBidrell::stockControlEnabled() const
{
    // With ZVBR_StockControl on but ZVBR_SupplierOrders off, this is false.
    return supplierOrdersEnabled() && ZVBRFeature::currentUserHasFeatureWithID(QStringLiteral("ZVBR_StockControl"));
}

bool ZVDayliteBidrell::setStockControlEnabled(bool enabled)
{
    ZVBRFeature *feature = ZVBRFeature::featureForID(QStringLiteral("ZVBR_StockControl"));
    return feature && feature->setActiveForAllUsers(enabled);
}

bool ZVDayliteBidrell::orderAcknowledgementEnabled() const
{
    return ZVBRFeature::currentUserHasFeatureWithID(QStringLiteral("ZVBR_OrderAcknowledgement"));
}

void ZVDayliteBidrell::setCachedProductDataMapping(const QVariantMap &map, const QDateTime &date)
{
    // The map and its date are replaced together; nothing here checks the date.
    m_cachedProductDataMapping = map;
    m_cachedProductDataMappingDate = date;
}

std::optional<QVariantMap> ZVDayliteBidrell::preferenceDataAsRead(const DLPObjectContext *context) const
{
    // A null context, or any context other than the one stored with the data, gives nothing, so
    // data read for one object context is never returned for another.
    if (!context || context != m_preferenceDataContext)
        return std::nullopt;
    return m_preferenceDataAsRead;
}

void ZVDayliteBidrell::setPreferenceDataAsRead(const DLPObjectContext *context, const QVariantMap &data)
{
    // The pointer is only compared, never dereferenced here; one context's data is kept at a time,
    // and each call replaces the last.
    m_preferenceDataContext = context;
    m_preferenceDataAsRead = data;
}
