/*
 * Connects this program to a sibling plug-in found by class name in the class registry, and
 * answers that plug-in's invoicing protocol calls. An activity counts as invoiced while it carries
 * a connector map whose foreign app name, foreign database and foreign entity type match the
 * marker constants. markInvoiced and removeMarkers add or delete such maps under a named database
 * lock taken by lockInvoicing. They run either inside the caller's running transaction or in a
 * child context of their own. Invoicing many activities goes through one sheet presenter shared by
 * every adapter, and productServiceForActivity reads service IDs from user-defaults dictionaries.
 */
#include "ZVBRTimeAndBudgetAdapter.h"

#include "Bundle.h"
#include "ClassRegistry.h"
#include "DLPObjectContext+ZVKF.h"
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
#include "ZVBRRefusedSave.h"
#include "ZVBRPluginServices.h"
#include "SqlStore.h"

namespace {

const QString Title = QStringLiteral("Vendamo");

// A function-local static, so one presenter serves every adapter in the process; it stays empty
// until setInvoicingSheetPresenter installs one, which invoiceActivities checks before calling it.
ZVBRTimeAndBudgetAdapter::InvoicingSheetPresenter &sheetPresenter()
{
    static ZVBRTimeAndBudgetAdapter::InvoicingSheetPresenter presenter;
    return presenter;
}

// Without a shared plugin the message is silently dropped.
void presentMessage(const QString &subtitle, const QString &message)
{
    if (ZVBRPlugin *plugin = ZVBRPlugin::sharedPlugin())
        plugin->presentMessageWithTitle(Title, subtitle, message);
}

// Renders the ID as a whole number so it matches the string keys of the mapping dictionaries; an
// ID held as the double 42.0 still gives "42".
QString idText(const QVariant &id)
{
    return QString::number(id.toLongLong());
}

// The attribute by which a connector map points at the activity; empty for other records.
QString keyAttributeOf(const DLPObject &activity)
{
    // Only these three record kinds have a column a connector map can point through; an empty
    // result makes callers skip every query against the store.
    return dynamic_cast<const GWTask *>(&activity)       ? QStringLiteral("taskID")
           : dynamic_cast<const GWTimeblock *>(&activity) ? QStringLiteral("timeblockID")
           : dynamic_cast<const GWNote *>(&activity)      ? QStringLiteral("noteID")
                                                          : QString();
}

// The activity's invoiced markers as stored now, read in the activity's context.
QList<std::shared_ptr<GWConnectorMap>> storedMarkers(DLPObject &activity)
{
    // An unsaved activity, one without a context, or one of another kind yields an empty list, so
    // callers fall back to the maps held in memory.
    DLPObjectContext *context = activity.objectContext();
    const QString keyAttribute = keyAttributeOf(activity);
    if (!context || !activity.hasPrimaryKey() || keyAttribute.isEmpty())
        return {};
    const QString app = QString::fromLatin1(ZVBRTimeAndBudgetAdapter::MarkerAppName);
    // Reads from the store with bound parameters rather than from the activity's loaded maps, so
    // markers other users saved since loading are included.
    return context->objects<GWConnectorMap>(
        QStringLiteral("ConnectorMap"),
        keyAttribute + QStringLiteral(" = $key AND foreignAppName = $app AND foreignDatabase = $app AND "
                                      "foreignEntityType = $type"),
        {{QStringLiteral("key"), activity.primaryKey()},
         {QStringLiteral("app"), app},
         {QStringLiteral("type"), QString::fromLatin1(ZVBRTimeAndBudgetAdapter::MarkerEntityType)}});
}

} // namespace

std::unique_ptr<ZVBRTimeAndBudgetAdapter> ZVBRTimeAndBudgetAdapter::create()
{
    // Without the sibling's class registered there is no adapter at all.
    const QString className = QString::fromLatin1(ZVBRPluginServices::TimeAndBudgetClassName);
    const ClassRegistry &registry = ClassRegistry::shared();
    if (!registry.hasClass(className))
        return nullptr;
    auto adapter = std::make_unique<ZVBRTimeAndBudgetAdapter>();
    // The sibling's shared object lives as long as the sibling: it is not ours to delete.
    QObject *sibling = registry.createInstance(className);
    // A direct connection makes the hand-over run before create returns; invokeMethod fails when
    // the object has no such invokable, and then the defaults are not registered.
    if (sibling
        && QMetaObject::invokeMethod(sibling, "setRozaverConnector", Qt::DirectConnection,
                                     Q_ARG(QObject *, adapter.get()))) {
        ZVBRPlugin *plugin = ZVBRPlugin::sharedPlugin();
        const Bundle *bundle = plugin ? plugin->bundle() : nullptr;
        if (bundle) {
            const QString path =
                bundle->pathForResource(QStringLiteral("ZVBRTimeAndBudgetAdapterMCUserDefaults"), QStringLiteral("plist"));
            QString error;
            // A missing resource gives an empty path and is skipped; a failed registration is only
            // logged.
            if (!path.isEmpty() && !MCUserDefaults::registerUserDefaultsAtPath(path, &error))
                HLOG(QStringLiteral("cannot register the Time & Budget defaults from %1: %2").arg(path, error));
        }
    }
    // The adapter is returned even when the sibling did not take it.
    return adapter;
}

QString ZVBRTimeAndBudgetAdapter::invoiceActivitiesButtonTitle() const
{
    return QStringLiteral("Invoice with Vendamo...");
}

bool ZVBRTimeAndBudgetAdapter::isActivityInvoiced(const std::shared_ptr<DLPObject> &activity) const
{
    // Looks only at the maps in memory, including an unsaved one made in this context; it neither
    // reads the store nor locks.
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
    // With no presenter installed, the completion is never called.
    if (!sheetPresenter()) {
        HLOG(QStringLiteral("error: no invoicing sheet is installed"));
        return;
    }
    sheetPresenter()(activities, relatedObject, *this,
                     [completion](qint64 result, const ActivityList &invoiced) {
                         // A result of 0 means the sheet was cancelled: no message and no
                         // completion. Any other result is treated as invoiced.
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
    QString error;
    // nullopt means the database refused the write: the user is told, and the completion gets
    // false.
    const std::optional<bool> marked = markInvoiced(activity, &error);
    if (!marked)
        zvbrTellRefusedSave(QStringLiteral("The activity could not be marked as invoiced."), error);
    if (completion)
        completion(marked.value_or(false));
}

std::optional<bool> ZVBRTimeAndBudgetAdapter::markInvoiced(const std::shared_ptr<DLPObject> &activity,
                                                           QString *error)
{
    // A null activity is simply not invoiced; it is not an error.
    if (!activity)
        return false;
    // An undeleted marker already in memory answers at once, without taking the lock.
    if (connectorMapForActivity(activity, false))
        return true;
    DLPObjectContext *context = activity->objectContext();
    // Nobody else can know an activity not yet saved: its marker goes with its own save.
    if (!context || !activity->hasPrimaryKey() || keyAttributeOf(*activity).isEmpty())
        return connectorMapForActivity(activity, true) != nullptr;
    // Inside an action (the invoicing sheet's): the marker is made under the activity's lock
    // and stored with the action, unless another user stored one meanwhile.
    if (context->store().inTransaction()) {
        // The lock lasts until the caller's transaction ends, and the new marker is stored by the
        // caller's own save.
        const std::optional<bool> stored = lockInvoicing(activity, error);
        if (!stored)
            return std::nullopt;
        // True when a stored marker from another user is found; otherwise a marker is made in this
        // context.
        return *stored || connectorMapForActivity(activity, true) != nullptr;
    }
    // Otherwise it is found or made under the activity's lock and stored at once, alone, over
    // a connection of its own: users marking one activity at once make one marker, and the
    // context's other unsaved changes are neither stored nor lost with it.
    std::unique_ptr<DLPObjectContext> own = context->createChildContext(error);
    // When no child context can be made, the error is passed back as nullopt.
    if (!own)
        return std::nullopt;
    // The activity is fetched again in the child context. If it is gone there, lockInvoicing sees
    // null and answers false, no marker can be made, and the transaction fails with the message
    // below. If a marker is found, nothing is saved.
    const bool stored = own->performAsOneTransaction(
        [&](QString *failure) {
            const std::optional<bool> marked = lockInvoicing(zvbrObjectForObject(*own, activity), failure);
            if (!marked)
                return false;
            if (*marked)
                return true;
            if (!connectorMapForActivity(zvbrObjectForObject(*own, activity), true)) {
                *failure = QStringLiteral("The activity is no longer in the database.");
                return false;
            }
            return own->saveChanges(failure);
        },
        error);
    // Any refusal inside the transaction, including a failed lock, comes back as nullopt with the
    // error.
    if (!stored)
        return std::nullopt;
    return true;
}

std::optional<bool> ZVBRTimeAndBudgetAdapter::lockInvoicing(const std::shared_ptr<DLPObject> &activity,
                                                            QString *error)
{
    // A null activity is not invoiced and takes no lock.
    if (!activity)
        return false;
    // A marker made in this context and not saved yet counts as well.
    const bool markedHere = connectorMapForActivity(activity, false) != nullptr;
    DLPObjectContext *context = activity->objectContext();
    // Nobody else can know an activity not yet saved.
    if (!context || !activity->hasPrimaryKey() || keyAttributeOf(*activity).isEmpty())
        return markedHere;
    // A name, not the marker's row: the first user to invoice an activity has no row to lock.
    if (!context->lockName(QStringLiteral("IOTBLineItem-") + activity->stringReferenceIdentifier(), error))
        return std::nullopt;
    // Markers deleted in this context but not yet saved are passed over, so a pending removal here
    // is honoured.
    for (const auto &marker : storedMarkers(*activity)) {
        if (!marker->isDeleted())
            return true;
    }
    // With no stored marker, an unsaved one made in this context still counts.
    return markedHere;
}

void ZVBRTimeAndBudgetAdapter::removeInvoiceFromActivitiy(const std::shared_ptr<DLPObject> &activity,
                                                          const std::shared_ptr<DLPObject> &,
                                                          std::function<void(bool)> completion)
{
    // Only a marker in this context starts a removal; without one the completion gets false and
    // the store is not read.
    const auto marker = connectorMapForActivity(activity, false);
    if (!marker) {
        if (completion)
            completion(false);
        return;
    }
    // A foreign ID on the marker means the activity was already sent on; the user is warned, but
    // the removal still goes ahead.
    if (!marker->foreignID().isEmpty())
        presentMessage(QStringLiteral("Activity has been sent to Vendamo."),
                       QStringLiteral("You will need to adjust Vendamo records accordingly."));
    QString error;
    // The user is told when the database refused, and the completion reports the outcome either
    // way.
    const bool removed = removeMarkers(activity, &error);
    if (!removed)
        zvbrTellRefusedSave(QStringLiteral("The invoiced mark could not be taken away."), error);
    if (completion)
        completion(removed);
}

bool ZVBRTimeAndBudgetAdapter::removeMarkers(const std::shared_ptr<DLPObject> &activity, QString *error)
{
    // Without a context nothing is deleted.
    DLPObjectContext *context = activity->objectContext();
    if (!context)
        return false;
    // Every marker goes, those other users stored meanwhile too (read under the activity's
    // lock): a mark left behind would keep the activity invoiced.
    auto removeAll = [&](DLPObjectContext &in, QString *failure) {
        // The activity is fetched again in the given context; if it is gone, there is nothing left
        // to remove, and that counts as success.
        const auto record = zvbrObjectForObject(in, activity);
        if (!record)
            return true;
        // Only a failure to take the lock matters here; whether the activity was invoiced is
        // ignored.
        const std::optional<bool> marked = lockInvoicing(record, failure);
        if (!marked)
            return false;
        for (const auto &stored : storedMarkers(*record))
            in.deleteObject(stored);
        // Each pass returns the first undeleted marker, so the loop ends once every marker in
        // memory is marked deleted.
        while (const auto left = connectorMapForActivity(record, false))
            in.deleteObject(left);
        return in.saveChanges(failure);
    };
    // The markers not stored yet are this context's alone: they are dropped, not saved.
    for (const auto &marker : GWConnectorMap::getConnectorMapsFromArray(
             activity->connectorMaps(), QString::fromLatin1(MarkerAppName), QString::fromLatin1(MarkerAppName),
             QString::fromLatin1(MarkerEntityType))) {
        // Unsaved markers are deleted straight from the caller's context.
        if (!marker->hasPrimaryKey())
            context->deleteObject(marker);
    }
    // An unsaved activity has nothing stored, so the in-memory drop above is the whole removal.
    if (!activity->hasPrimaryKey())
        return true;
    // In this path, removeAll's save covers the caller's whole context, not just the markers.
    if (context->store().inTransaction())
        return context->performAsOneTransaction([&](QString *failure) { return removeAll(*context, failure); },
                                                error);
    // The stored ones go over a connection of their own, so the context's other unsaved
    // changes are neither stored with them nor lost when the database refuses.
    std::unique_ptr<DLPObjectContext> own = context->createChildContext(error);
    // When no child context can be made, nothing is removed from the store.
    if (!own)
        return false;
    return own->performAsOneTransaction([&](QString *failure) { return removeAll(*own, failure); }, error);
}

std::shared_ptr<GWConnectorMap> ZVBRTimeAndBudgetAdapter::connectorMapForActivity(const std::shared_ptr<DLPObject> &activity,
                                                                                 bool createIfNeccessary)
{
    if (!activity)
        return nullptr;
    const QString app = QString::fromLatin1(MarkerAppName);
    const QString type = QString::fromLatin1(MarkerEntityType);
    // When several matching markers exist, the first undeleted one is returned and the rest are
    // ignored.
    const auto markers = GWConnectorMap::getConnectorMapsFromArray(activity->connectorMaps(), app, app, type);
    for (const auto &marker : markers) {
        if (!marker->isDeleted())
            return marker;
    }
    if (!createIfNeccessary)
        return nullptr;
    // Added to the activity but not saved; null when the activity cannot make a map.
    auto marker = activity->createAndAddToConnectorMaps();
    if (!marker)
        return nullptr;
    // These three values are the ones every marker lookup and stored query match on.
    marker->setForeignAppName(app);
    marker->setForeignDatabase(app);
    marker->setForeignEntityType(type);
    return marker;
}

std::shared_ptr<ZVBRProductService> ZVBRTimeAndBudgetAdapter::productServiceForActivity(const std::shared_ptr<DLPObject> &activity)
{
    MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
    // Notes never get a service, whatever the mappings hold.
    if (!activity || !defaults || std::dynamic_pointer_cast<GWNote>(activity))
        return nullptr;
    QString mappingKey;
    QString rowKey;
    // Any mode other than 1 maps by the owner custom value; mode 1 maps by category.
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
        // Timeblocks are tested before tasks; a category on any other kind of record finds no
        // mapping.
        if (std::dynamic_pointer_cast<GWTimeblock>(activity))
            mappingKey = QString::fromLatin1(TimeblockMappingKey);
        else if (std::dynamic_pointer_cast<GWTask>(activity))
            mappingKey = QString::fromLatin1(TaskMappingKey);
        else
            return nullptr;
        rowKey = idText(category);
    }
    // For example, owner ID 7 looks up key "7" in the user mapping dictionary; an absent or null
    // entry gives nullptr.
    const QVariant serviceID = defaults->dictionaryForKey(mappingKey).value(rowKey);
    if (!serviceID.isValid() || serviceID.isNull())
        return nullptr;
    return ZVBRProductService::initWithProductServiceID(serviceID);
}

QList<ZVBRPreferenceItemPtr> ZVBRTimeAndBudgetAdapter::preferenceItems()
{
    const QString panelClass = QString::fromLatin1(ServiceMappingPanelClass);
    // The panel class is registered again on every call.
    ZVBRPreferenceItem::registerPreferencePanelClass(panelClass, QStringLiteral("Service Mappings"));
    auto group = ZVBRPreferenceItem::create(QStringLiteral("ZVBR_TimeAndBudgetGroup"),
                                            QStringLiteral("Time&Budget Integration Settings"));
    group->setChildItems({ZVBRPreferenceItem::preferenceItemWithPreferencePanelClass(panelClass)});
    return {group};
}

void ZVBRTimeAndBudgetAdapter::setInvoicingSheetPresenter(InvoicingSheetPresenter presenter)
{
    // Replaces any earlier presenter for every adapter.
    sheetPresenter() = std::move(presenter);
}
