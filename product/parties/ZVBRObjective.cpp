/*
 * Wraps an opportunity, a project or both as one job and answers every query by reading whichever
 * record holds the data. Static constructors pair a given record with its partner: a project with
 * its own opportunity, an opportunity with the last of its projects. Job settings, documents and
 * balances go through opportunity(), which looks up and caches an opportunity for a project-only
 * job. Tasks, appointments and notes come straight from the two stored records. valueForKey maps
 * key strings onto these accessors and leaves unknown keys to the base class.
 */
#include "ZVBRObjective.h"

#include "CalendarDay.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWContact.h"
#include "GWNote.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWProject.h"
#include "GWTask.h"
#include "GWTimeblock.h"
#include "ZVBRBalanceSum.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRHelper.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRLocation.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRRetainerPayment.h"
#include "ZVBRTimedActivity.h"
#include "ZVBRWarehouse.h"

#include <QSet>
#include <algorithm>

namespace {

// Key of the client order number inside the opportunity's job-settings map; read here straight
// from objectData, written through setZvbrClientOrderNumber.
const QString ClientOrderNumberKey = QStringLiteral("clientOrderNumber");

// Records of both lists, each once (first place kept).
template<class T>
QList<std::shared_ptr<T>> uniqueConcatenation(const QList<std::shared_ptr<T>> &first,
                                              const QList<std::shared_ptr<T>> &second)
{
    QList<std::shared_ptr<T>> result;
    // Identity is the record object's address, so two shared pointers to one object count once;
    // null entries are skipped, which lets callers dereference every result entry.
    QSet<const T *> seen;
    for (const auto *list : {&first, &second}) {
        for (const auto &record : *list) {
            if (record && !seen.contains(record.get())) {
                seen.insert(record.get());
                result.append(record);
            }
        }
    }
    return result;
}

// Stable, so records with equal creation dates keep the order uniqueConcatenation gave them (first
// list before second).
template<class T>
void sortByCreateDate(QList<std::shared_ptr<T>> &records)
{
    std::stable_sort(records.begin(), records.end(),
                     [](const auto &a, const auto &b) { return a->createDate() < b->createDate(); });
}

} // namespace

ZVBRObjective::ZVBRObjective(const std::shared_ptr<GWOpportunity> &opportunity,
                             const std::shared_ptr<GWProject> &project)
    : m_opportunity(opportunity)
    , m_project(project)
{}

std::shared_ptr<ZVBRObjective> ZVBRObjective::objectiveForObject(const std::shared_ptr<DLPObject> &object)
{
    // Checked before the opportunity cast, so an object that casts to both is treated as a
    // project.
    if (auto project = std::dynamic_pointer_cast<GWProject>(object))
        return initForProject(project);
    if (auto opportunity = std::dynamic_pointer_cast<GWOpportunity>(object))
        return initForOpportunity(opportunity);
    return nullptr;
}

QList<std::shared_ptr<ZVBRObjective>> ZVBRObjective::allObjectives()
{
    QList<std::shared_ptr<ZVBRObjective>> objectives;
    DLPObjectContext *context = ZVBRHelper::objectContext();
    if (!context)
        return objectives;
    for (const auto &opportunity : context->objects<GWOpportunity>(QStringLiteral("Opportunity")))
        objectives.append(initForOpportunity(opportunity));
    // Only projects without an opportunity are added, because a project with one is already
    // covered by its opportunity's objective in the loop above.
    for (const auto &project : context->objects<GWProject>(QStringLiteral("Project"), QStringLiteral("opportunityID == nil")))
        objectives.append(initForProject(project));
    return objectives;
}

std::shared_ptr<ZVBRObjective> ZVBRObjective::initForOpportunity(const std::shared_ptr<GWOpportunity> &opportunity)
{
    if (!opportunity)
        return nullptr;
    // The partner project is simply the last entry of projects(); with none the objective holds
    // the opportunity alone.
    const auto projects = opportunity->projects();
    return std::shared_ptr<ZVBRObjective>(
        new ZVBRObjective(opportunity, projects.isEmpty() ? nullptr : projects.last()));
}

std::shared_ptr<ZVBRObjective> ZVBRObjective::initForProject(const std::shared_ptr<GWProject> &project)
{
    if (!project)
        return nullptr;
    // The opportunity may be null here; opportunity() fills it in later on demand.
    return std::shared_ptr<ZVBRObjective>(new ZVBRObjective(project->opportunity(), project));
}

std::shared_ptr<DLPObject> ZVBRObjective::model() const
{
    // The project wins whenever both records are present, so views open on the project.
    if (m_project)
        return m_project;
    return m_opportunity;
}

QString ZVBRObjective::name() const
{
    if (m_project)
        return m_project->name();
    // An objective with neither record yields a null QString rather than failing.
    return m_opportunity ? m_opportunity->name() : QString();
}

QString ZVBRObjective::statusString() const
{
    if (m_project)
        return m_project->statusString();
    // Projects report their own status text; only an opportunity-only objective falls back to the
    // opportunity's state text.
    return m_opportunity ? m_opportunity->opportunityStateString() : QString();
}

QList<std::shared_ptr<DLPObject>> ZVBRObjective::linkedContacts() const
{
    QList<std::shared_ptr<DLPObject>> candidates;
    if (m_project) {
        for (const auto &person : m_project->contacts())
            candidates.append(person);
        for (const auto &organization : m_project->organizations())
            candidates.append(organization);
    }
    if (m_opportunity) {
        for (const auto &person : m_opportunity->contacts())
            candidates.append(person);
        for (const auto &organization : m_opportunity->organizations())
            candidates.append(organization);
    }
    // An empty second list turns uniqueConcatenation into a plain de-duplication of candidates, so
    // a contact linked to both records appears once, in its project position.
    QList<std::shared_ptr<DLPObject>> contacts = uniqueConcatenation(candidates, {});
    // Stable sort by the "name" value; equal names keep project-first order.
    std::stable_sort(contacts.begin(), contacts.end(), [](const auto &a, const auto &b) {
        return a->valueForKey(QStringLiteral("name")).toString() < b->valueForKey(QStringLiteral("name")).toString();
    });
    return contacts;
}

void ZVBRObjective::showAsSlideOver() const
{
    // Does nothing when the objective holds neither record.
    if (const auto shown = model())
        ZVBRHelper::pushTabViewSlideoverWithObject(shown, false);
}

std::shared_ptr<GWOpportunity> ZVBRObjective::opportunity()
{
    // The lookup runs only for a project-only objective, and its result is cached in
    // m_opportunity, so later calls skip it; a null result leaves the member empty and the lookup
    // is retried next time.
    if (!m_opportunity && m_project)
        m_opportunity = ZVBRLocalHelper::opportunityForProject(m_project);
    return m_opportunity;
}

void ZVBRObjective::setOpportunity(const std::shared_ptr<GWOpportunity> &opportunity)
{
    // Replaces the stored opportunity without touching the project; the two are not checked
    // against each other.
    m_opportunity = opportunity;
}

std::shared_ptr<GWProject> ZVBRObjective::project() const
{
    return m_project;
}

void ZVBRObjective::setProject(const std::shared_ptr<GWProject> &project)
{
    m_project = project;
}

std::shared_ptr<GWProject> ZVBRObjective::createProjectIfNeeded()
{
    // With no opportunity either, m_project stays null and nullptr is returned.
    if (!m_project) {
        // Goes through opportunity(), so a project-only objective never reaches this branch
        // because m_project is set.
        if (const auto owner = opportunity())
            m_project = ZVBRLocalHelper::createProjectForClient(nullptr, owner);
    }
    return m_project;
}

QString ZVBRObjective::clientOrderNumber()
{
    const auto owner = opportunity();
    const QString number = owner ? zvbrObjectData(*owner).value(ClientOrderNumberKey).toString() : QString();
    // Turns a null QString (no opportunity, or no entry under the key) into a non-null empty one.
    return number.isNull() ? QString(QLatin1String("")) : number;
}

bool ZVBRObjective::setClientOrderNumber(const QString &clientOrderNumber)
{
    const auto owner = opportunity();
    // Every setter below answers false without an opportunity, since the settings live only in the
    // opportunity's entry.
    return owner && setZvbrClientOrderNumber(*owner, clientOrderNumber);
}

std::shared_ptr<DLPObject> ZVBRObjective::primaryContact()
{
    const auto owner = opportunity();
    return owner ? zvbrPrimaryContact(*owner) : nullptr;
}

bool ZVBRObjective::setPrimaryContact(const std::shared_ptr<DLPObject> &contact)
{
    const auto owner = opportunity();
    return owner && setZvbrPrimaryContact(*owner, contact);
}

std::shared_ptr<DLPObject> ZVBRObjective::billingContact()
{
    const auto owner = opportunity();
    return owner ? zvbrBillingContact(*owner) : nullptr;
}

bool ZVBRObjective::setBillingContact(const std::shared_ptr<DLPObject> &contact)
{
    const auto owner = opportunity();
    return owner && setZvbrBillingContact(*owner, contact);
}

std::shared_ptr<DLPObject> ZVBRObjective::shippingContact()
{
    const auto owner = opportunity();
    return owner ? zvbrShippingContact(*owner) : nullptr;
}

bool ZVBRObjective::setShippingContact(const std::shared_ptr<DLPObject> &contact)
{
    const auto owner = opportunity();
    return owner && setZvbrShippingContact(*owner, contact);
}

std::optional<qint64> ZVBRObjective::locationID()
{
    const auto owner = opportunity();
    // No opportunity means no location ID; no default is applied in that case.
    return owner ? zvbrLocationID(*owner) : std::nullopt;
}

bool ZVBRObjective::setLocationID(std::optional<qint64> locationID)
{
    const auto owner = opportunity();
    return owner && setZvbrLocationID(*owner, locationID);
}

std::shared_ptr<ZVBRLocation> ZVBRObjective::location()
{
    const std::optional<qint64> id = locationID();
    // An unset ID returns nullptr without a location lookup.
    return id ? ZVBRLocation::locationWithLocationID(*id) : nullptr;
}

bool ZVBRObjective::setLocation(const ZVBRLocation *location)
{
    // A null location passes nullopt, which clears the stored ID.
    return setLocationID(location ? location->locationID() : std::nullopt);
}

QString ZVBRObjective::currencyCode()
{
    const auto owner = opportunity();
    // Without an opportunity the primary currency code is returned and nothing is stored.
    return owner ? zvbrSalesCurrencyCode(*owner) : ZVBRCurrency::primaryCurrencyCode();
}

bool ZVBRObjective::setCurrencyCode(const QString &currencyCode)
{
    const auto owner = opportunity();
    return owner && setZvbrSalesCurrencyCode(*owner, currencyCode);
}

std::shared_ptr<ZVBRCurrency> ZVBRObjective::currency()
{
    return ZVBRCurrency::currencyWithCode(currencyCode());
}

bool ZVBRObjective::setCurrency(const ZVBRCurrency *currency)
{
    // A null currency passes a null code to the setter.
    return setCurrencyCode(currency ? currency->currencyCode() : QString());
}

std::optional<qint64> ZVBRObjective::warehouseID()
{
    const auto owner = opportunity();
    return owner ? zvbrWarehouseID(*owner) : std::nullopt;
}

bool ZVBRObjective::setWarehouseID(std::optional<qint64> warehouseID)
{
    const auto owner = opportunity();
    return owner && setZvbrWarehouseID(*owner, warehouseID);
}

std::shared_ptr<ZVBRWarehouse> ZVBRObjective::warehouse()
{
    const std::optional<qint64> id = warehouseID();
    // Same pattern as location(): no ID, no warehouse lookup.
    return id ? ZVBRWarehouse::warehouseWithID(*id) : nullptr;
}

bool ZVBRObjective::setWarehouse(const ZVBRWarehouse *warehouse)
{
    return setWarehouseID(warehouse ? warehouse->warehouseID() : std::nullopt);
}

QVariantMap ZVBRObjective::objectData()
{
    const auto owner = opportunity();
    return owner ? zvbrObjectData(*owner) : QVariantMap();
}

bool ZVBRObjective::setObjectData(const QVariantMap &data)
{
    const auto owner = opportunity();
    return owner && setZvbrObjectData(*owner, data);
}

QList<std::shared_ptr<ZVBRDocument>> ZVBRObjective::documents()
{
    const auto owner = opportunity();
    return owner ? ZVBRDocument::documentsForOpportunity(owner) : QList<std::shared_ptr<ZVBRDocument>>();
}

qint64 ZVBRObjective::documentCount()
{
    // Builds the full document list just to count it.
    return documents().size();
}

QList<std::shared_ptr<ZVBRDocument>> ZVBRObjective::documentsForDocumentType(unsigned typeCode,
                                                                             const QDateTime &startDate,
                                                                             const QDateTime &endDate,
                                                                             bool includeDraft)
{
    Q_UNUSED(includeDraft);
    // The date filter applies only when both bounds are valid; for example, a valid start with a
    // default-constructed end lists every document of the type.
    const bool byDate = startDate.isValid() && endDate.isValid();
    QList<std::shared_ptr<ZVBRDocument>> found;
    for (const auto &document : documents()) {
        if (document->documentTypeCode() != typeCode)
            continue;
        if (byDate) {
            const QDateTime created = document->createDate();
            if (!CalendarDay::inPeriod(created, startDate, endDate))
                continue;
        }
        found.append(document);
    }
    return found;
}

QList<std::shared_ptr<ZVBRDocument>> ZVBRObjective::quotes()
{
    // Default-constructed dates disable the date filter, so all quotes are returned.
    return documentsForDocumentType(ZVBRDocument::Quote, {}, {}, true);
}

QList<std::shared_ptr<ZVBRDocument>> ZVBRObjective::invoices()
{
    return documentsForDocumentType(ZVBRDocument::Invoice, {}, {}, true);
}

QList<std::shared_ptr<ZVBRDocument>> ZVBRObjective::supplierOrders()
{
    return documentsForDocumentType(ZVBRDocument::SupplierOrder, {}, {}, true);
}

QList<std::shared_ptr<ZVBRDocument>> ZVBRObjective::wonQuotes()
{
    QList<std::shared_ptr<ZVBRDocument>> won;
    for (const auto &quote : quotes()) {
        // Exact, case-sensitive comparison with "won".
        if (quote->statusString() == QLatin1String("won"))
            won.append(quote);
    }
    return won;
}

QList<std::shared_ptr<ZVBRDocument>> ZVBRObjective::outstandingInvoices()
{
    return ZVBRBalanceSum::documentsWithMoneyDue(documentsForDocumentType(ZVBRDocument::Invoice, {}, {}, false));
}

ZVBRBalanceSum ZVBRObjective::balanceSum(bool sales)
{
    // EachDocument rounding is used for every balance this class reports.
    ZVBRBalanceSum sum(ZVBRBalanceSum::Rounding::EachDocument);
    sum.addDocuments(sales ? outstandingInvoices() : supplierOrders());
    return sum;
}

std::optional<Decimal> ZVBRObjective::outstandingSaleBalance()
{
    return balanceSum(true).wholeAmountInCurrency(currencyCode());
}

std::optional<Decimal> ZVBRObjective::outstandingPurchaseBalance()
{
    return balanceSum(false).wholeAmountInCurrency(currencyCode());
}

QString ZVBRObjective::outstandingSaleBalanceString()
{
    return balanceSum(true).stringInCurrency(currencyCode());
}

QString ZVBRObjective::outstandingPurchaseBalanceString()
{
    return balanceSum(false).stringInCurrency(currencyCode());
}

ZVBRDayliteBridgingObject::BalanceStrings ZVBRObjective::balanceStrings(bool sales)
{
    // The sum is built once and shared by both texts, so they cannot disagree.
    const ZVBRBalanceSum documents = balanceSum(sales);
    const QString code = currencyCode();
    const QString shown = documents.stringInCurrency(code);
    // The zero is formatted in the currency the sum reports via currencyCodeOfAmount for the job's
    // code, not necessarily in the job's code itself.
    const QString none = ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(
                             documents.currencyCodeOfAmount(code))
                             .stringFromNumber(Decimal());
    // The first and third entries are the same sum text; the middle one is the formatted zero.
    return {shown, none, shown};
}

QString ZVBRObjective::outstandingSaleBalanceStringExcludingDocument(const ZVBRDocument &document)
{
    // The document is identified by its estimate ID only.
    return outstandingSaleBalanceStringExcludingDocumentID(document.estimateID());
}

QString ZVBRObjective::outstandingSaleBalanceStringExcludingDocumentID(const QVariant &estimateID)
{
    ZVBRBalanceSum sum(ZVBRBalanceSum::Rounding::EachDocument);
    // Uses invoices() rather than outstandingInvoices(), so fully paid and overpaid invoices are
    // summed too; estimateID tells addDocuments which invoice to leave out.
    sum.addDocuments(invoices(), estimateID);
    return sum.stringInCurrency(currencyCode());
}

QList<std::shared_ptr<ZVBRRetainerPayment>> ZVBRObjective::retainerPayments() const
{
    // Retainers hang only on the project; an opportunity-only objective has none.
    if (!m_project)
        return {};
    return ZVBRRetainerPayment::retainerPaymentsForObject(m_project);
}

QList<std::shared_ptr<GWTask>> ZVBRObjective::tasks() const
{
    // Reads m_opportunity directly rather than through opportunity(), so a project-only objective
    // whose opportunity has not yet been looked up lists only the project's tasks.
    auto list = uniqueConcatenation(m_opportunity ? m_opportunity->tasks() : QList<std::shared_ptr<GWTask>>(),
                                    m_project ? m_project->tasks() : QList<std::shared_ptr<GWTask>>());
    sortByCreateDate(list);
    return list;
}

QList<std::shared_ptr<GWTimeblock>> ZVBRObjective::timeblocks() const
{
    // Same merge and sort as tasks(), with the same reliance on the stored members.
    auto list = uniqueConcatenation(
        m_opportunity ? m_opportunity->timeblocks() : QList<std::shared_ptr<GWTimeblock>>(),
        m_project ? m_project->timeblocks() : QList<std::shared_ptr<GWTimeblock>>());
    sortByCreateDate(list);
    return list;
}

QList<std::shared_ptr<GWNote>> ZVBRObjective::expenseNotes() const
{
    // Without the adapter no note is examined at all.
    if (!ZVBRTimedActivity::timeAndBudgetAdapterPresent())
        return {};
    const auto all = uniqueConcatenation(m_opportunity ? m_opportunity->notes() : QList<std::shared_ptr<GWNote>>(),
                                         m_project ? m_project->notes() : QList<std::shared_ptr<GWNote>>());
    QList<std::shared_ptr<GWNote>> notes;
    for (const auto &note : all) {
        // Safe to dereference: uniqueConcatenation drops null entries.
        if (ZVBRTimedActivity::isExpenseNote(*note))
            notes.append(note);
    }
    return notes;
}

QList<std::shared_ptr<ZVBRTimedActivity>> ZVBRObjective::timedActivities() const
{
    QList<std::shared_ptr<DLPObject>> records;
    // Records are gathered as DLPObjects in the order tasks, appointments, expense notes before
    // timedActivitiesForRecords orders them.
    for (const auto &task : tasks())
        records.append(task);
    for (const auto &appointment : timeblocks())
        records.append(appointment);
    for (const auto &note : expenseNotes())
        records.append(note);
    // Activities without a date (an open task) come first, as an unset date sorts lowest.
    return ZVBRTimedActivity::timedActivitiesForRecords(records);
}

QList<std::shared_ptr<ZVBRTimedActivity>> ZVBRObjective::unbilledActivities() const
{
    QList<std::shared_ptr<ZVBRTimedActivity>> unbilled;
    for (const auto &activity : timedActivities()) {
        // Only the Unbilled status is kept; every other billing status is filtered out.
        if (activity->billingStatus() == ZVBRTimedActivity::Unbilled)
            unbilled.append(activity);
    }
    return unbilled;
}

QVariant ZVBRObjective::valueForKey(const QString &key) const
{
    // Reads that fill in a default (or the missing opportunity) do so here too.
    auto *self = const_cast<ZVBRObjective *>(this);
    // An unset ID becomes an invalid QVariant, not zero.
    const auto optionalID = [](std::optional<qint64> id) { return id ? QVariant(*id) : QVariant(); };
    if (key == QLatin1String("name"))
        return name();
    if (key == QLatin1String("statusString"))
        return statusString();
    // Returns the stored member, so this key never triggers the opportunity lookup; the keys below
    // that call through self do.
    if (key == QLatin1String("opportunity"))
        return KVC::wrap(m_opportunity);
    if (key == QLatin1String("project"))
        return KVC::wrap(m_project);
    if (key == QLatin1String("linkedContacts"))
        return wrapList(linkedContacts());
    if (key == QLatin1String("clientOrderNumber"))
        return self->clientOrderNumber();
    if (key == QLatin1String("primaryContact"))
        return KVC::wrap(self->primaryContact());
    if (key == QLatin1String("billingContact"))
        return KVC::wrap(self->billingContact());
    if (key == QLatin1String("shippingContact"))
        return KVC::wrap(self->shippingContact());
    if (key == QLatin1String("locationID"))
        return optionalID(self->locationID());
    if (key == QLatin1String("currencyCode"))
        return self->currencyCode();
    if (key == QLatin1String("warehouseID"))
        return optionalID(self->warehouseID());
    if (key == QLatin1String("objectData"))
        return self->objectData();
    if (key == QLatin1String("documents"))
        return wrapList(self->documents());
    if (key == QLatin1String("documentCount"))
        return self->documentCount();
    if (key == QLatin1String("quotes"))
        return wrapList(self->quotes());
    if (key == QLatin1String("wonQuotes"))
        return wrapList(self->wonQuotes());
    if (key == QLatin1String("outstandingInvoices"))
        return wrapList(self->outstandingInvoices());
    if (key == QLatin1String("outstandingSaleBalanceString"))
        return self->outstandingSaleBalanceString();
    if (key == QLatin1String("retainerPayments"))
        return wrapList(retainerPayments());
    if (key == QLatin1String("tasks"))
        return wrapList(tasks());
    if (key == QLatin1String("timeblocks"))
        return wrapList(timeblocks());
    if (key == QLatin1String("expenseNotes"))
        return wrapList(expenseNotes());
    if (key == QLatin1String("timedActivities"))
        return wrapList(timedActivities());
    if (key == QLatin1String("unbilledActivities"))
        return wrapList(unbilledActivities());
    // Any key not matched above is answered by the base class.
    return ZVBRDayliteBridgingObject::valueForKey(key);
}
