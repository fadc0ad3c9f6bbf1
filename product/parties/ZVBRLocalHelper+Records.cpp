/*
 * Record-level helpers: text for status and document-type codes, lookup of a client's objectives
 * and of supplier organisations, feature and permission switches read from the plugin services,
 * and creation of opportunities and projects marked with the plugin's keyword. Creation runs
 * inside one transaction of the object context. A named lock on the keyword is taken first, then
 * makeOpportunity or makeProject builds the record, and the record is saved until it has a primary
 * key. A result is handed back only when the transaction succeeded and the record is keyed;
 * otherwise the caller gets nullptr.
 */
#include "ZVBRLocalHelper.h"

#include "Alert+ZVBR.h"
#include "Clock.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWKeyword.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWProject.h"
#include "ZVBRPluginServices.h"

#include <algorithm>

namespace {

// The key nameOf reads to sort objectives.
const QString NameKey = QStringLiteral("name");

// Saves, once more when the first save left the record without its key (the host may have
// been busy); false when it still has none.
bool saveUntilKeyed(DLPObjectContext &context, const DLPObject &record)
{
    // A first save that fails or leaves no key gets exactly one more try, and the return value of
    // that second save is not used.
    if (context.saveChanges() && record.hasPrimaryKey())
        return true;
    (void)context.saveChanges(); // the key tells whether this one took
    return record.hasPrimaryKey();
}

QString nameOf(const DLPObjectPtr &record)
{
    return record->valueForKey(NameKey).toString();
}

bool isActiveObjective(const DLPObjectPtr &record)
{
    // Only opportunities and projects can count as active; any other record is treated as inactive
    // and is dropped when activeOnly is set.
    if (auto opportunity = std::dynamic_pointer_cast<GWOpportunity>(record))
        return opportunity->isActive();
    if (auto project = std::dynamic_pointer_cast<GWProject>(record))
        return project->isActive();
    return false;
}

// The first user to mark a record as made here makes the keyword; users doing so at once
// take turns, so that they find the one made before rather than make another.
bool takeCreatedByKeywordTurn(DLPObjectContext &context, QString *failure)
{
    // Every creator locks the same name, inside the caller's transaction; false ends the
    // transaction's work.
    return context.lockName(QStringLiteral("Keyword/") + QString::fromLatin1(ZVBRLocalHelper::CreatedByKeywordName),
                            failure);
}

std::shared_ptr<GWOpportunity> makeOpportunity(DLPObjectContext *context, const std::shared_ptr<DLPObject> &client,
                                               const std::shared_ptr<GWProject> &project)
{
    // nullptr when the context cannot create the record; nothing else has been changed at that
    // point.
    auto opportunity = context->create<GWOpportunity>(QStringLiteral("Opportunity"));
    if (!opportunity)
        return nullptr;
    ZVBRLocalHelper::addCreatedByKeywordToObject(opportunity);
    // Without a client, the opportunity gets no link and no parties.
    if (client) {
        context->linkObject(opportunity, client);
        // The parties live in the opportunity's data, kept under its ID: the first of these
        // saves it so that it has one.
        setZvbrPrimaryContact(*opportunity, client);
        setZvbrBillingContact(*opportunity, client);
        setZvbrShippingContact(*opportunity, client);
    }
    // With a project, the opportunity is made as already won: named after the project, given its
    // assignee and visibility, dated now for start, due and completion, and set at probability
    // 100.
    if (project) {
        opportunity->addToProjects(project);
        opportunity->setAssignedTo(project->assignedTo());
        opportunity->setVisibilityPreset(project->visibilityPreset());
        opportunity->setName(QStringLiteral("Opportunity for %1").arg(project->name()));
        // The client is linked to the project as well as to the opportunity.
        if (client)
            context->linkObject(project, client);
        const QDateTime now = Clock::current().now();
        opportunity->setStartDate(now);
        opportunity->setDueDate(now);
        opportunity->setCompleteDate(now);
        opportunity->setOpportunityStateType(GWOpportunity::Won);
        opportunity->setProbability(Decimal(100));
    }
    // An unkeyed record is not returned, so the caller's transaction reports failure.
    if (!saveUntilKeyed(*context, *opportunity))
        return nullptr;
    return opportunity;
}

std::shared_ptr<GWProject> makeProject(DLPObjectContext *context, const std::shared_ptr<DLPObject> &client,
                                       const std::shared_ptr<GWOpportunity> &givenOpportunity)
{
    auto project = context->create<GWProject>(QStringLiteral("Project"));
    if (!project)
        return nullptr;
    ZVBRLocalHelper::addCreatedByKeywordToObject(project);
    if (client)
        context->linkObject(project, client);

    // A given opportunity is reused; otherwise a new one is made, already tied to this project.
    std::shared_ptr<GWOpportunity> opportunity = givenOpportunity;
    if (!opportunity) {
        opportunity = makeOpportunity(context, client, project);
        if (!opportunity)
            return nullptr;
    }
    // Set to Won whatever its earlier state, a given opportunity included.
    opportunity->setOpportunityStateType(GWOpportunity::Won);
    project->setOpportunity(opportunity);
    // The project copies assignee, visibility, details and name from the opportunity, so the
    // opportunity must be complete before these lines run.
    project->setAssignedTo(opportunity->assignedTo());
    project->setVisibilityPreset(opportunity->visibilityPreset());
    project->setDetails(opportunity->details());
    project->setName(opportunity->name());
    if (client)
        context->linkObject(opportunity, client);
    // Its people, organisations, tasks, appointments, e-mails, notes and files.
    for (const DLPObjectPtr &linked : opportunity->linkedObjects())
        context->linkObject(project, linked);

    if (!saveUntilKeyed(*context, *project))
        return nullptr;
    return project;
}

} // namespace

QString ZVBRLocalHelper::displayStringForStockFulfillmentStatus(qint64 status)
{
    // Only codes 0 to 3 have text; any other code gives an empty string.
    switch (status) {
    case 0:
        return QStringLiteral("Unfulfilled");
    case 1:
        return QStringLiteral("Part fulfilled");
    case 2:
        return QStringLiteral("Fulfilled");
    case 3:
        return QStringLiteral("Not required");
    default:
        return QString();
    }
}

QString ZVBRLocalHelper::displayStringForDocumentPaymentStatus(qint64 status)
{
    // Uses the same code range as the fulfilment status; any other value gives an empty string.
    switch (status) {
    case 0:
        return QStringLiteral("Unpaid");
    case 1:
        return QStringLiteral("Part paid");
    case 2:
        return QStringLiteral("Paid");
    case 3:
        return QStringLiteral("Not required");
    default:
        return QString();
    }
}

QString ZVBRLocalHelper::numberingPluginKeyForDocumentType(qint64 documentType)
{
    // Only 2 to 7 have their own key; every other value, including 0, 1 and negatives, falls
    // through to "quote".
    switch (documentType) {
    case 2:
        return QStringLiteral("invoice");
    case 3:
        return QStringLiteral("proforma");
    case 4:
        return QStringLiteral("salesOrder");
    case 5:
        return QStringLiteral("supplierOrder");
    case 6:
        return QStringLiteral("packingSlip");
    case 7:
        return QStringLiteral("orderAcknowledgement");
    default:
        return QStringLiteral("quote");
    }
}

std::shared_ptr<GWOpportunity> ZVBRLocalHelper::createOpportunityForClient(const std::shared_ptr<DLPObject> &client,
                                                                           const std::shared_ptr<GWProject> &project)
{
    // Without a context nothing can be made.
    DLPObjectContext *context = objectContext();
    if (!context)
        return nullptr;
    std::shared_ptr<GWOpportunity> made;
    const bool stored = context->performAsOneTransaction([&](QString *failure) {
        if (!takeCreatedByKeywordTurn(*context, failure))
            return false;
        made = makeOpportunity(context, client, project);
        return made != nullptr;
    });
    // Even when the transaction reports it was stored, the result is nullptr unless a record was
    // made and holds a primary key.
    return stored && made && made->hasPrimaryKey() ? made : nullptr;
}

std::shared_ptr<GWOpportunity> ZVBRLocalHelper::opportunityForProject(const std::shared_ptr<GWProject> &project)
{
    if (!project)
        return nullptr;
    // An existing opportunity is returned without any locking or transaction.
    if (auto existing = project->opportunity())
        return existing;
    DLPObjectContext *context = objectContext();
    // An unsaved project cannot be locked, so a new opportunity is made for it directly, with no
    // re-read. Having no context also ends up here, and that path gives nullptr.
    if (!context || !project->hasPrimaryKey())
        return createOpportunityForClient(nullptr, project);
    std::shared_ptr<GWOpportunity> found;
    const bool stored = context->performAsOneTransaction([&](QString *failure) {
        // The keyword's turn first, as every maker of objectives takes it, then the project
        // read again: another user may have made its opportunity meanwhile.
        if (!takeCreatedByKeywordTurn(*context, failure) || !context->lockObject(project, failure))
            return false;
        found = project->opportunity();
        // An opportunity is made only when the re-read project still has none.
        if (!found)
            found = makeOpportunity(context, nullptr, project);
        return found != nullptr;
    });
    return stored && found && found->hasPrimaryKey() ? found : nullptr;
}

std::shared_ptr<GWProject> ZVBRLocalHelper::createProjectForClient(const std::shared_ptr<DLPObject> &client,
                                                                   const std::shared_ptr<GWOpportunity> &givenOpportunity)
{
    DLPObjectContext *context = objectContext();
    if (!context)
        return nullptr;
    std::shared_ptr<GWProject> made;
    const bool stored = context->performAsOneTransaction([&](QString *failure) {
        // Takes the same keyword turn as the opportunity path, since makeProject may also make an
        // opportunity and mark both records.
        if (!takeCreatedByKeywordTurn(*context, failure))
            return false;
        made = makeProject(context, client, givenOpportunity);
        return made != nullptr;
    });
    return stored && made && made->hasPrimaryKey() ? made : nullptr;
}

QList<std::shared_ptr<DLPObject>> ZVBRLocalHelper::objectivesForClient(const std::shared_ptr<DLPObject> &client,
                                                                       bool activeOnly)
{
    QList<DLPObjectPtr> result;
    if (!client)
        return result;
    // Opportunities come first, then projects. Null entries and duplicates are skipped, keeping
    // the first occurrence.
    const QList<DLPObjectPtr> all = client->toManyObjects(QStringLiteral("opportunities"))
                                    + client->toManyObjects(QStringLiteral("projects"));
    for (const DLPObjectPtr &objective : all) {
        if (!objective || result.contains(objective))
            continue;
        if (activeOnly && !isActiveObjective(objective))
            continue;
        result.append(objective);
    }
    // Stable sort by name with case-sensitive QString ordering, so objectives with equal names
    // keep their order, opportunities before projects.
    std::stable_sort(result.begin(), result.end(),
                     [](const DLPObjectPtr &a, const DLPObjectPtr &b) { return nameOf(a) < nameOf(b); });
    return result;
}

std::optional<QList<std::shared_ptr<GWOrganization>>> ZVBRLocalHelper::supplierOrgs()
{
    DLPObjectContext *context = objectContext();
    const QVariant categoryID = supplierCategoryID();
    DLPObjectPtr category;
    // The category is looked up as "Category-" plus the stored ID; an invalid or empty ID, or no
    // context, leaves it missing.
    if (context && categoryID.isValid() && !categoryID.toString().isEmpty())
        category = context->objectForStringReferenceIdentifier(QStringLiteral("Category-%1").arg(categoryID.toString()));
    if (!category) {
        zvbrRunAlert(zvbrAlertWithTitle(
            QStringLiteral("Error"),
            QStringLiteral("No supplier category can be found.\nPlease ensure that a supplier category is selected "
                           "in the plugin preferences."),
            {QStringLiteral("OK")}));
        // nullopt, returned after the alert, means there is no category; a category with no
        // organisations gives an empty list instead.
        return std::nullopt;
    }
    auto organizations = context->objects<GWOrganization>(QStringLiteral("Organization"),
                                                          QStringLiteral("categoryID == $catID"),
                                                          {{QStringLiteral("catID"), category->primaryKeyValue()}});
    // Sorted by name, ignoring case; equal names keep their fetch order.
    std::stable_sort(organizations.begin(), organizations.end(), [](const auto &a, const auto &b) {
        return QString::compare(a->name(), b->name(), Qt::CaseInsensitive) < 0;
    });
    return organizations;
}

void ZVBRLocalHelper::addCreatedByKeywordToObject(const std::shared_ptr<DLPObject> &object)
{
    // An object outside a context cannot be marked; the function returns silently, as it also does
    // when creating the keyword fails.
    if (!object || !object->objectContext())
        return;
    DLPObjectContext &context = *object->objectContext();
    const QString name = QString::fromLatin1(CreatedByKeywordName);
    const auto found = context.objects<GWKeyword>(QStringLiteral("Keyword"), QStringLiteral("name == $name"),
                                                  {{QStringLiteral("name"), name}});
    // When several keywords have that name, the first one found is used.
    std::shared_ptr<GWKeyword> keyword = found.isEmpty() ? nullptr : found.first();
    if (!keyword) {
        keyword = context.create<GWKeyword>(QStringLiteral("Keyword"));
        if (!keyword)
            return;
        keyword->setName(name);
    }
    // Also on an existing keyword: a user may have switched it off.
    keyword->setActive(true);
    keyword->setForProject(true);
    keyword->setForOpportunity(true);
    object->addObjectToRelationship(QStringLiteral("keywords"), keyword);
}

bool ZVBRLocalHelper::supplierOrdersEnabled()
{
    const ZVBRPluginServices *plugin = ZVBRPluginServices::instance();
    // Each switch and permission reads false when there is no plugin instance, and the setters
    // then report false too.
    return plugin && plugin->supplierOrdersEnabled();
}

bool ZVBRLocalHelper::setSupplierOrdersEnabled(bool enabled)
{
    ZVBRPluginServices *plugin = ZVBRPluginServices::instance();
    return plugin && plugin->setSupplierOrdersEnabled(enabled);
}

bool ZVBRLocalHelper::stockControlEnabled()
{
    // Read through a static call, without checking for an instance.
    return ZVBRPluginServices::isStockControlOn();
}

bool ZVBRLocalHelper::setStockControlEnabled(bool enabled)
{
    ZVBRPluginServices *plugin = ZVBRPluginServices::instance();
    return plugin && plugin->setStockControlEnabled(enabled);
}

bool ZVBRLocalHelper::activitiesEnabled()
{
    const ZVBRPluginServices *plugin = ZVBRPluginServices::instance();
    return plugin && plugin->activitiesEnabled();
}

bool ZVBRLocalHelper::currentUserCanViewReports()
{
    const ZVBRPluginServices *plugin = ZVBRPluginServices::instance();
    return plugin && plugin->currentUserCanViewReports();
}

bool ZVBRLocalHelper::currentUserCanViewCosts()
{
    const ZVBRPluginServices *plugin = ZVBRPluginServices::instance();
    return plugin && plugin->currentUserCanViewCosts();
}

bool ZVBRLocalHelper::currentUserCanEditProducts()
{
    const ZVBRPluginServices *plugin = ZVBRPluginServices::instance();
    return plugin && plugin->currentUserCanEditProducts();
}
