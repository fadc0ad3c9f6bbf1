#include "ZVBRTimeAndBudgetAdapter.h"

#include "Bundle.h"
#include "ClassRegistry.h"
#include "DLPObjectContext.h"
#include "GWConnectorMap.h"
#include "GWNote.h"
#include "GWTask.h"
#include "GWTimeblock.h"
#include "Logging.h"
#include "MCUserDefaults.h"
#include "ZVBRHelper.h"
#include "ZVBRPlugin.h"
#include "ZVBRProductService.h"
#include "ZVBRPluginServices.h"

namespace {

const QString Title = QStringLiteral("Vendamo");

ZVBRTimeAndBudgetAdapter::InvoicingSheetPresenter &sheetPresenter()
{
    static ZVBRTimeAndBudgetAdapter::InvoicingSheetPresenter presenter;
    return presenter;
}

void presentMessage(const QString &subtitle, const QString &message)
{
    if (ZVBRPlugin *plugin = ZVBRPlugin::sharedPlugin())
        plugin->presentMessageWithTitle(Title, subtitle, message);
}

QString idText(const QVariant &id)
{
    return QString::number(id.toLongLong());
}

} // namespace

std::unique_ptr<ZVBRTimeAndBudgetAdapter> ZVBRTimeAndBudgetAdapter::create()
{
    const QString className = QString::fromLatin1(ZVBRPluginServices::TimeAndBudgetClassName);
    const ClassRegistry &registry = ClassRegistry::shared();
    if (!registry.hasClass(className))
        return nullptr;
    auto adapter = std::make_unique<ZVBRTimeAndBudgetAdapter>();
    // The sibling's shared object lives as long as the sibling: it is not ours to delete.
    QObject *sibling = registry.createInstance(className);
    if (sibling
        && QMetaObject::invokeMethod(sibling, "setRozaverConnector", Qt::DirectConnection,
                                     Q_ARG(QObject *, adapter.get()))) {
        ZVBRPlugin *plugin = ZVBRPlugin::sharedPlugin();
        const Bundle *bundle = plugin ? plugin->bundle() : nullptr;
        if (bundle) {
            const QString path =
                bundle->pathForResource(QStringLiteral("ZVBRTimeAndBudgetAdapterMCUserDefaults"), QStringLiteral("plist"));
            QString error;
            if (!path.isEmpty() && !MCUserDefaults::registerUserDefaultsAtPath(path, &error))
                HLOG(QStringLiteral("cannot register the Time & Budget defaults from %1: %2").arg(path, error));
        }
    }
    return adapter;
}

QString ZVBRTimeAndBudgetAdapter::invoiceActivitiesButtonTitle() const
{
    return QStringLiteral("Invoice with Vendamo...");
}

bool ZVBRTimeAndBudgetAdapter::isActivityInvoiced(const std::shared_ptr<DLPObject> &activity) const
{
    return connectorMapForActivity(activity, false) != nullptr;
}

bool ZVBRTimeAndBudgetAdapter::supportsInvoicingForActivitiesRelatedToObjectWithEntityNamed(const QString &entityName) const
{
    return entityName == QLatin1String("Project") || entityName == QLatin1String("Opportunity");
}

void ZVBRTimeAndBudgetAdapter::invoiceActivities(const ActivityList &activities,
                                                 const std::shared_ptr<DLPObject> &relatedObject,
                                                 std::function<void(const ActivityList &)> completion)
{
    if (!sheetPresenter()) {
        HLOG(QStringLiteral("error: no invoicing sheet is installed"));
        return;
    }
    sheetPresenter()(activities, relatedObject, *this,
                     [completion](qint64 result, const ActivityList &invoiced) {
                         if (result == 0)
                             return;
                         presentMessage(QString(), QStringLiteral("A new invoice has been created."));
                         if (completion)
                             completion(invoiced);
                     });
}

void ZVBRTimeAndBudgetAdapter::invoiceActivitiy(const std::shared_ptr<DLPObject> &activity,
                                                const std::shared_ptr<DLPObject> &,
                                                std::function<void(bool)> completion)
{
    const bool marked = connectorMapForActivity(activity, true) != nullptr;
    if (completion)
        completion(marked);
}

std::optional<bool> ZVBRTimeAndBudgetAdapter::lockInvoicing(const std::shared_ptr<DLPObject> &activity,
                                                            QString *error)
{
    if (!activity)
        return false;
    // A marker made in this context and not saved yet counts as well.
    const bool markedHere = connectorMapForActivity(activity, false) != nullptr;
    DLPObjectContext *context = activity->objectContext();
    const QString keyAttribute = dynamic_cast<const GWTask *>(activity.get())       ? QStringLiteral("taskID")
                                 : dynamic_cast<const GWTimeblock *>(activity.get()) ? QStringLiteral("timeblockID")
                                 : dynamic_cast<const GWNote *>(activity.get())      ? QStringLiteral("noteID")
                                                                                     : QString();
    // Nobody else can know an activity not yet saved.
    if (!context || !activity->hasPrimaryKey() || keyAttribute.isEmpty())
        return markedHere;
    // A name, not the marker's row: the first user to invoice an activity has no row to lock.
    if (!context->lockName(QStringLiteral("IOTBLineItem-") + activity->stringReferenceIdentifier(), error))
        return std::nullopt;
    const QString app = QString::fromLatin1(MarkerAppName);
    const auto stored = context->objects<GWConnectorMap>(
        QStringLiteral("ConnectorMap"),
        keyAttribute + QStringLiteral(" = $key AND foreignAppName = $app AND foreignDatabase = $app AND "
                                      "foreignEntityType = $type"),
        {{QStringLiteral("key"), activity->primaryKey()},
         {QStringLiteral("app"), app},
         {QStringLiteral("type"), QString::fromLatin1(MarkerEntityType)}});
    for (const auto &marker : stored) {
        if (!marker->isDeleted())
            return true;
    }
    return markedHere;
}

void ZVBRTimeAndBudgetAdapter::removeInvoiceFromActivitiy(const std::shared_ptr<DLPObject> &activity,
                                                          const std::shared_ptr<DLPObject> &,
                                                          std::function<void(bool)> completion)
{
    const auto marker = connectorMapForActivity(activity, false);
    if (!marker) {
        if (completion)
            completion(false);
        return;
    }
    if (!marker->foreignID().isEmpty())
        presentMessage(QStringLiteral("Activity has been sent to Vendamo."),
                       QStringLiteral("You will need to adjust Vendamo records accordingly."));
    if (DLPObjectContext *context = marker->objectContext()) {
        context->deleteObject(marker);
        QString error;
        if (!context->saveChanges(&error))
            HLOG(QStringLiteral("error: %1").arg(error));
    }
    if (completion)
        completion(true);
}

std::shared_ptr<GWConnectorMap> ZVBRTimeAndBudgetAdapter::connectorMapForActivity(const std::shared_ptr<DLPObject> &activity,
                                                                                 bool createIfNeccessary)
{
    if (!activity)
        return nullptr;
    const QString app = QString::fromLatin1(MarkerAppName);
    const QString type = QString::fromLatin1(MarkerEntityType);
    const auto markers = GWConnectorMap::getConnectorMapsFromArray(activity->connectorMaps(), app, app, type);
    for (const auto &marker : markers) {
        if (!marker->isDeleted())
            return marker;
    }
    if (!createIfNeccessary)
        return nullptr;
    auto marker = activity->createAndAddToConnectorMaps();
    if (!marker)
        return nullptr;
    marker->setForeignAppName(app);
    marker->setForeignDatabase(app);
    marker->setForeignEntityType(type);
    return marker;
}

std::shared_ptr<ZVBRProductService> ZVBRTimeAndBudgetAdapter::productServiceForActivity(const std::shared_ptr<DLPObject> &activity)
{
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    if (!activity || !defaults || std::dynamic_pointer_cast<GWNote>(activity))
        return nullptr;
    QString mappingKey;
    QString rowKey;
    if (defaults->intForKey(QString::fromLatin1(ProceedsModeKey)) != 1) {
        const QVariant owner = activity->customValueForKey(QStringLiteral("iotbOwnerID"));
        if (!owner.isValid() || owner.isNull())
            return nullptr;
        mappingKey = QString::fromLatin1(UserMappingKey);
        rowKey = idText(owner);
    } else {
        const QVariant category = activity->valueForKey(QStringLiteral("categoryID"));
        if (!category.isValid() || category.isNull())
            return nullptr;
        if (std::dynamic_pointer_cast<GWTimeblock>(activity))
            mappingKey = QString::fromLatin1(TimeblockMappingKey);
        else if (std::dynamic_pointer_cast<GWTask>(activity))
            mappingKey = QString::fromLatin1(TaskMappingKey);
        else
            return nullptr;
        rowKey = idText(category);
    }
    const QVariant serviceID = defaults->dictionaryForKey(mappingKey).value(rowKey);
    if (!serviceID.isValid() || serviceID.isNull())
        return nullptr;
    return ZVBRProductService::initWithProductServiceID(serviceID);
}

QList<ZVBRPreferenceItemPtr> ZVBRTimeAndBudgetAdapter::preferenceItems()
{
    const QString panelClass = QString::fromLatin1(ServiceMappingPanelClass);
    ZVBRPreferenceItem::registerPreferencePanelClass(panelClass, QStringLiteral("Service Mappings"));
    auto group = ZVBRPreferenceItem::create(QStringLiteral("ZVBR_TimeAndBudgetGroup"),
                                            QStringLiteral("Time&Budget Integration Settings"));
    group->setChildItems({ZVBRPreferenceItem::preferenceItemWithPreferencePanelClass(panelClass)});
    return {group};
}

void ZVBRTimeAndBudgetAdapter::setInvoicingSheetPresenter(InvoicingSheetPresenter presenter)
{
    sheetPresenter() = std::move(presenter);
}
