// A document wrapped around a host estimate: its fields, lines, type, status and approval.
#include "ZVBRDocument.h"
#include "ZVBRDocument+DataRow.h"

#include "CalendarDay.h"
#include "Clock.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "GWEstimate.h"
#include "GWFileStorage.h"
#include "GWLargeData.h"
#include "GWOpportunity.h"
#include "GWProject.h"
#include "Logging.h"
#include "ReferenceDate.h"
#include "ZVBRHelper.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRLocation.h"
#include "ZVBRPlugin.h"
#include "ZVBRWarehouse.h"
#include "GWOpportunity+ZVBR.h"
#include "ZVBRObjective.h"
#include "GWLineItem.h"
#include "ZVBRPluginServices.h"

#include <QHash>
#include <algorithm>
#include <climits>

namespace {

const QString StatusKey = QStringLiteral("status");
const QString RecipientReferenceNumberKey = QStringLiteral("recipientReferenceNumber");
const QString DeliveryReferenceKey = QStringLiteral("deliveryReference");
const QString WarehouseIDKey = QStringLiteral("warehouseID");
// A supplier order the user sent "Direct to client": it has no warehouse, and none is taken
// for it from its job or the default.
const QString DirectToClientKey = QStringLiteral("directToClient");
const QString PaymentPlanDataKey = QStringLiteral("paymentPlanData");
const QString ApprovalUserIDKey = QStringLiteral("approvalUserID");
const QString ApprovalDateKey = QStringLiteral("approvalDate");

const QString DraftStatus = QStringLiteral("draft");

// A program that has documents re-expresses them whenever the primary currency changes,
// whichever screen or setting changes it.
[[maybe_unused]] const bool primaryCurrencyChangeInstalled = (zvbrInstallPrimaryCurrencyChange(), true);

bool stockControlEnabled()
{
    return ZVBRPluginServices::isStockControlOn();
}

} // namespace

namespace ZVBRDocumentDataRow {

QString appName()
{
    ZVBRPlugin *plugin = ZVBRPlugin::sharedPlugin();
    return plugin ? plugin->connectorMapForeignAppName() : QStringLiteral("ZVBR");
}

const QHash<QString, unsigned> &legacyTypeCodes()
{
    static const QHash<QString, unsigned> codes{
        {QStringLiteral("invoice"), ZVBRDocument::Invoice},
        {QStringLiteral("proforma"), ZVBRDocument::Proforma},
        {QStringLiteral("salesOrder"), ZVBRDocument::SalesOrder},
        {QStringLiteral("supplierOrder"), ZVBRDocument::SupplierOrder},
        {QStringLiteral("packingSlip"), ZVBRDocument::PackingSlip},
        {QStringLiteral("orderAcknowledgement"), ZVBRDocument::OrderAcknowledgement},
    };
    return codes;
}

QVariant integerKey(const QVariant &value)
{
    const auto number = decimalFromVariant(value);
    const auto integer = number ? number->toInt64() : std::nullopt;
    return integer ? QVariant::fromValue(*integer) : QVariant();
}

} // namespace ZVBRDocumentDataRow

using namespace ZVBRDocumentDataRow;


ZVBRDocument::~ZVBRDocument() = default;

std::shared_ptr<ZVBRDocument> ZVBRDocument::initWithEstimate(const std::shared_ptr<GWEstimate> &estimate)
{
    if (!estimate)
        return nullptr;
    std::shared_ptr<ZVBRDocument> document(new ZVBRDocument);
    document->m_estimate = estimate;
    // An estimate made in the host has no data row: it reads as an empty dictionary, and the
    // row is made by the document's first write, not here, so that listing such estimates
    // leaves nothing in the object context (nor saves what else is pending in it).
    document->m_connectorMap = document->existingDataRow();
    if (document->m_connectorMap)
        document->m_objectData = zvbrJSONDictionaryForForeignID(*document->m_connectorMap);
    document->m_baseData = document->m_objectData;
    return document;
}

std::shared_ptr<GWConnectorMap> ZVBRDocument::existingDataRow() const
{
    if (!m_estimate)
        return nullptr;
    const QString name = appName();
    const auto maps = GWConnectorMap::getConnectorMapsFromArray(
        m_estimate->connectorMaps(), name, name, QString::fromLatin1(ConnectorMapEntityType));
    return maps.isEmpty() ? nullptr : maps.last();
}

std::shared_ptr<GWConnectorMap> ZVBRDocument::dataRow()
{
    if (m_connectorMap)
        return m_connectorMap;
    if ((m_connectorMap = existingDataRow()))
        return m_connectorMap;
    if (!m_estimate)
        return nullptr;
    auto map = m_estimate->createAndAddToConnectorMaps();
    if (!map) {
        HLOG(QStringLiteral("error: no connector map for estimate"));
        return nullptr;
    }
    const QString name = appName();
    map->setForeignAppName(name);
    map->setForeignDatabase(name);
    map->setForeignEntityType(QString::fromLatin1(ConnectorMapEntityType));
    m_connectorMap = map;
    return m_connectorMap;
}

std::shared_ptr<ZVBRDocument> ZVBRDocument::initWithEstimateID(const QVariant &estimateID)
{
    DLPObjectContext *context = ZVBRHelper::objectContext();
    if (!context || !estimateID.isValid() || estimateID.isNull())
        return nullptr;
    const QVariant key = integerKey(estimateID);
    if (!key.isValid())
        return nullptr;
    return initWithEstimate(
        std::dynamic_pointer_cast<GWEstimate>(context->objectForEntityNamed(QStringLiteral("Estimate"), key)));
}

void ZVBRDocument::setEstimate(const std::shared_ptr<GWEstimate> &estimate)
{
    m_estimate = estimate;
    m_estimateID = QVariant();
}

QVariant ZVBRDocument::estimateID() const
{
    if (!m_estimate)
        return m_estimateID;
    m_estimateID = m_estimate->estimateID();
    return m_estimateID;
}

QList<std::shared_ptr<GWConnectorMap>> ZVBRDocument::connectorMaps() const
{
    return m_estimate ? m_estimate->connectorMaps() : QList<std::shared_ptr<GWConnectorMap>>();
}

// Several wrappers of one document may be open at once (an editor, a payment editor, a list),
// in this process and in other users'. Only the keys this wrapper changed are written, over
// the row as it is stored when the context saves, so a key another wrapper or user wrote or
// removed meanwhile (an allocation ID list, a status) is never put back from a stale copy.
bool ZVBRDocument::saveToConnectorMap()
{
    const auto row = dataRow();
    if (!row)
        return false;
    // A party a reader took from the job is no change of this user's: it is written apart,
    // only where the row has none of that role.
    QHash<QString, QVariantMap> taken;
    auto merged = zvbrMergeChangedKeysIntoForeignID(*row, m_baseData, withoutTakenParties(&taken));
    if (merged && !taken.isEmpty())
        merged = storeTakenParties(*row, taken);
    if (!merged)
        return false;
    m_takenParties.clear();
    m_objectData = *merged;
    m_baseData = *merged;
    return true;
}

void ZVBRDocument::refreshObjectData()
{
    if (!m_connectorMap)
        return;
    m_objectData = zvbrJSONDictionaryForForeignID(*m_connectorMap);
    m_baseData = m_objectData;
}

bool ZVBRDocument::lockDataRow(QString *error)
{
    if (!m_connectorMap) {
        // No row yet: one made meanwhile is taken; else the estimate is locked instead, and
        // the row is made by the write under that lock.
        if ((m_connectorMap = existingDataRow()) && m_connectorMap->hasPrimaryKey()) {
            m_objectData = zvbrJSONDictionaryForForeignID(*m_connectorMap);
            m_baseData = m_objectData;
        }
        DLPObjectContext *context = m_estimate ? m_estimate->objectContext() : nullptr;
        if (!m_connectorMap || !m_connectorMap->hasPrimaryKey()) {
            if (!context) {
                if (error)
                    *error = QStringLiteral("The document is not in the database.");
                return false;
            }
            return !m_estimate->hasPrimaryKey() || context->lockObject(m_estimate, error);
        }
    }
    DLPObjectContext *context = m_connectorMap ? m_connectorMap->objectContext() : nullptr;
    if (!context) {
        if (error)
            *error = QStringLiteral("The document is not in the database.");
        return false;
    }
    if (!context->lockObject(m_connectorMap, error))
        return false;
    m_objectData = zvbrJSONDictionaryForForeignID(*m_connectorMap);
    m_baseData = m_objectData;
    return true;
}

// ---- Host fields

QString ZVBRDocument::estimateNumber() const
{
    return m_estimate->estimateNumber();
}
void ZVBRDocument::setEstimateNumber(const QString &number)
{
    m_estimate->setEstimateNumber(number);
}
QDateTime ZVBRDocument::createDate() const
{
    return m_estimate->createDate();
}
void ZVBRDocument::setCreateDate(const QDateTime &date)
{
    m_estimate->setCreateDate(date);
}
QString ZVBRDocument::comment() const
{
    return m_estimate->comment();
}
void ZVBRDocument::setComment(const QString &comment)
{
    m_estimate->setComment(comment);
}
std::shared_ptr<GWFileStorage> ZVBRDocument::estimatePDF() const
{
    return m_estimate->estimatePDF();
}
void ZVBRDocument::setEstimatePDF(const std::shared_ptr<GWFileStorage> &pdf)
{
    m_estimate->setEstimatePDF(pdf);
}
void ZVBRDocument::setName(const QString &name)
{
    m_estimate->setName(name);
}
void ZVBRDocument::setDueDate(const QDateTime &date)
{
    m_estimate->setDueDate(date);
}

QString ZVBRDocument::name()
{
    const QString stored = m_estimate->name();
    if (!stored.isEmpty())
        return stored;
    QString name = documentTypeDisplayString();
    if (primaryObjective())
        name += QStringLiteral(" for %1").arg(primaryObjectiveName());
    return name;
}

QDateTime ZVBRDocument::dueDate()
{
    const QDateTime stored = m_estimate->dueDate();
    if (stored.isValid())
        return stored;
    const QDateTime created = createDate();
    if (!created.isValid())
        return {};
    // Whole days after the document's day: a day, the same in every time zone.
    const int days = ZVBRLocalHelper::defaultValidToDaysForDocumentType(int(documentTypeCode()));
    return CalendarDay::storedDate(CalendarDay::dayOf(created).addDays(days));
}

void ZVBRDocument::storeShownDefaults()
{
    if (m_estimate->name().isEmpty()) {
        const QString shown = name();
        m_estimate->setStoredValue(QStringLiteral("name"), shown, [shown](const QVariant &stored) {
            return stored.toString().isEmpty() ? QVariant(shown) : stored;
        });
    }
    if (!m_estimate->dueDate().isValid()) {
        const QDateTime shown = dueDate();
        if (!shown.isValid())
            return;
        m_estimate->setStoredValue(QStringLiteral("dueDate"), shown, [shown](const QVariant &stored) {
            return stored.toDateTime().isValid() ? stored : QVariant(shown);
        });
    }
}

QString ZVBRDocument::displayName()
{
    const QString number = estimateNumber();
    if (number.isEmpty())
        return name();
    return QStringLiteral("%1: %2").arg(number, name());
}

QString ZVBRDocument::terms() const
{
    const auto record = m_estimate->terms();
    return record ? record->attributedStringRepresentation() : QString();
}

void ZVBRDocument::setTerms(const QString &html)
{
    if (html.isNull()) {
        m_estimate->setTerms(nullptr);
        return;
    }
    auto record = m_estimate->terms();
    if (!record) {
        DLPObjectContext *context = m_estimate->objectContext();
        if (!context)
            return;
        record = context->create<GWLargeData>(QStringLiteral("LargeData"));
        if (!record)
            return;
        m_estimate->setTerms(record);
    }
    record->setAttributedStringRepresentation(html);
}

// ---- Dictionary values

QString ZVBRDocument::stringForKey(const QString &key) const
{
    const QVariant value = m_objectData.value(key);
    return value.metaType().id() == QMetaType::QString ? value.toString() : QString();
}

void ZVBRDocument::setValueInData(const QVariant &value, const QString &key)
{
    if (!value.isValid() || value.isNull())
        m_objectData.remove(key);
    else
        m_objectData.insert(key, value);
    saveToConnectorMap();
}

QString ZVBRDocument::recipientReferenceNumber() const
{
    return stringForKey(RecipientReferenceNumberKey);
}
void ZVBRDocument::setRecipientReferenceNumber(const QString &number)
{
    setValueInData(number.isNull() ? QVariant() : QVariant(number), RecipientReferenceNumberKey);
}
QString ZVBRDocument::deliveryReference() const
{
    return stringForKey(DeliveryReferenceKey);
}
void ZVBRDocument::setDeliveryReference(const QString &reference)
{
    setValueInData(reference.isNull() ? QVariant() : QVariant(reference), DeliveryReferenceKey);
}

QVariantList ZVBRDocument::paymentPlanData() const
{
    QVariantList plan = m_objectData.value(PaymentPlanDataKey).toList();
    // Instalments without a readable date come first, as the oldest would.
    auto dateOf = [](const QVariant &entry) {
        return decimalFromVariant(entry.toMap().value(QStringLiteral("date")));
    };
    std::stable_sort(plan.begin(), plan.end(), [&](const QVariant &a, const QVariant &b) {
        const auto da = dateOf(a);
        const auto db = dateOf(b);
        if (!da || !db)
            return !da && db;
        return *da < *db;
    });
    return plan;
}

void ZVBRDocument::setPaymentPlanData(const QVariantList &plan)
{
    setValueInData(plan, PaymentPlanDataKey);
}

namespace {

// Whether two instalments are one: by their IDs where they have them, else by all they hold
// (each read as stored, whatever type a round through the row gave it).
bool sameInstalment(const QVariantMap &a, const QVariantMap &b)
{
    const QString idA = a.value(QStringLiteral("id")).toString();
    const QString idB = b.value(QStringLiteral("id")).toString();
    if (!idA.isEmpty() || !idB.isEmpty())
        return idA == idB;
    for (const QString &key : {QStringLiteral("date"), QStringLiteral("amount")}) {
        if (decimalFromVariant(a.value(key)) != decimalFromVariant(b.value(key)))
            return false;
    }
    return a.value(QStringLiteral("comments")).toString()
        == b.value(QStringLiteral("comments")).toString();
}

qsizetype indexOfInstalment(const QVariantList &plan, const QVariantMap &entry)
{
    for (qsizetype i = 0; i < plan.size(); ++i) {
        if (sameInstalment(plan.at(i).toMap(), entry))
            return i;
    }
    return -1;
}

} // namespace

void ZVBRDocument::editPaymentPlan(const std::function<void(QVariantList &plan)> &edit)
{
    auto editRow = [edit](QVariantMap &dictionary) {
        // A document that went out (its PDF made, sent or paid, whoever did it) keeps the
        // plan it went out with: an edit from a copy read before is not written over it.
        if (dictionary.value(QStringLiteral("keptTaxes")).metaType().id() == QMetaType::QVariantMap)
            return;
        QVariantList plan = dictionary.value(PaymentPlanDataKey).toList();
        edit(plan);
        dictionary.insert(PaymentPlanDataKey, plan);
    };
    const auto row = dataRow();
    if (!row) {
        editRow(m_objectData);
        return;
    }
    // The wrapper's other changes first, so that the plan is the only key changed here.
    if (!saveToConnectorMap())
        return;
    if (const auto edited = zvbrEditForeignIDOnSave(*row, editRow)) {
        m_objectData = *edited;
        m_baseData = *edited;
    }
}

void ZVBRDocument::addPaymentPlanEntry(const QVariantMap &entry)
{
    editPaymentPlan([entry](QVariantList &plan) {
        if (indexOfInstalment(plan, entry) < 0)
            plan.append(entry);
    });
}

void ZVBRDocument::replacePaymentPlanEntry(const QVariantMap &asRead, const QVariantMap &entry)
{
    editPaymentPlan([asRead, entry](QVariantList &plan) {
        if (const qsizetype index = indexOfInstalment(plan, asRead); index >= 0)
            plan[index] = entry;
    });
}

void ZVBRDocument::removePaymentPlanEntry(const QVariantMap &asRead)
{
    editPaymentPlan([asRead](QVariantList &plan) {
        if (const qsizetype index = indexOfInstalment(plan, asRead); index >= 0)
            plan.removeAt(index);
    });
}

QVariant ZVBRDocument::fallbackWarehouseID(const std::shared_ptr<GWOpportunity> &job)
{
    if (job) {
        const auto jobWarehouse = zvbrWarehouseID(*job);
        return jobWarehouse ? QVariant::fromValue(*jobWarehouse) : QVariant();
    }
    const auto warehouse = ZVBRWarehouse::defaultWarehouse();
    return warehouse && warehouse->warehouseID() ? QVariant::fromValue(*warehouse->warehouseID())
                                                 : QVariant();
}

QVariant ZVBRDocument::effectiveWarehouseID() const
{
    if (!stockControlEnabled())
        return {};
    const QVariant stored = integerKey(m_objectData.value(WarehouseIDKey));
    if (stored.isValid())
        return stored;
    if (m_objectData.value(DirectToClientKey).toBool())
        return {};
    return fallbackWarehouseID(m_estimate->opportunity());
}

bool ZVBRDocument::isDirectToClient() const
{
    return !integerKey(m_objectData.value(WarehouseIDKey)).isValid()
        && m_objectData.value(DirectToClientKey).toBool();
}

QVariant ZVBRDocument::warehouseID()
{
    const QVariant effective = effectiveWarehouseID();
    if (!effective.isValid() || integerKey(m_objectData.value(WarehouseIDKey)).isValid()
        || !m_connectorMap)
        return effective;
    // Kept from the first read on: a later change of the job's or the default warehouse must
    // not move a document (and its pending stock) to another one. Written on its own, so an
    // editor's unsaved changes are not saved by a read; a warehouse another user stored first,
    // or their sending the order direct to the client, is what is kept.
    const auto stored = zvbrEditForeignIDNow(*m_connectorMap, [&effective](QVariantMap &dictionary) {
        if (!integerKey(dictionary.value(WarehouseIDKey)).isValid()
            && !dictionary.value(DirectToClientKey).toBool())
            dictionary.insert(WarehouseIDKey, effective);
    });
    if (!stored)
        return effective;
    for (const QString &key : {WarehouseIDKey, DirectToClientKey}) {
        const QVariant value = stored->value(key);
        for (QVariantMap *data : {&m_objectData, &m_baseData}) {
            if (value.isValid())
                data->insert(key, value);
            else
                data->remove(key);
        }
    }
    return effectiveWarehouseID();
}

void ZVBRDocument::setWarehouseID(const QVariant &warehouseID)
{
    if (!stockControlEnabled())
        return;
    // On a supplier order no warehouse means "Direct to client", kept as the user's choice;
    // a warehouse chosen later replaces it.
    if (isSupplierOrder() && !integerKey(warehouseID).isValid())
        m_objectData.insert(DirectToClientKey, true);
    else
        m_objectData.remove(DirectToClientKey);
    setValueInData(warehouseID, WarehouseIDKey);
}

// ---- Opportunity and objective

std::shared_ptr<GWOpportunity> ZVBRDocument::opportunity()
{
    if (!isSupplierOrder())
        return m_estimate->opportunity();
    const QVariant key = integerKey(m_objectData.value(SupplierOrderOpportunityIDKey));
    if (key.isValid()) {
        DLPObjectContext *context = m_estimate->objectContext();
        return context ? std::dynamic_pointer_cast<GWOpportunity>(
                             context->objectForEntityNamed(QStringLiteral("Opportunity"), key))
                       : nullptr;
    }
    // Kept in this copy, stored with its next write: reading writes nothing.
    auto linked = m_estimate->opportunity();
    if (linked && linked->opportunityID().isValid())
        m_objectData.insert(SupplierOrderOpportunityIDKey, linked->opportunityID());
    return linked;
}

void ZVBRDocument::setOpportunity(const std::shared_ptr<GWOpportunity> &opportunity)
{
    if (isSupplierOrder()) {
        setValueInData(opportunity ? opportunity->opportunityID() : QVariant(), SupplierOrderOpportunityIDKey);
        return;
    }
    if (opportunity)
        m_estimate->setOpportunity(opportunity);
}

std::shared_ptr<DLPObject> ZVBRDocument::primaryObjective()
{
    auto job = opportunity();
    if (!job)
        return nullptr;
    const auto projects = job->projects();
    if (!projects.isEmpty())
        return projects.first();
    return job;
}

QString ZVBRDocument::primaryObjectiveName()
{
    auto objective = primaryObjective();
    return objective ? objective->valueForKey(QStringLiteral("name")).toString() : QString();
}

std::shared_ptr<ZVBRObjective> ZVBRDocument::objective()
{
    return ZVBRObjective::objectiveForObject(opportunity());
}

QString ZVBRDocument::clientOrderNumber()
{
    auto job = opportunity();
    return job ? zvbrClientOrderNumber(*job) : QString();
}

std::shared_ptr<ZVBRLocation> ZVBRDocument::location()
{
    if (auto job = opportunity())
        return zvbrLocation(*job);
    const auto locations = ZVBRLocation::activeLocations();
    return locations.isEmpty() ? nullptr : locations.first();
}

// ---- Lines

QList<std::shared_ptr<ZVBRLineItem>> ZVBRDocument::lineItems() const
{
    // Each line's order read once, not once a comparison.
    QList<std::pair<qint64, std::shared_ptr<ZVBRLineItem>>> ordered;
    const auto self = std::const_pointer_cast<ZVBRDocument>(weak_from_this().lock());
    for (const auto &line : m_estimate->lineItems()) {
        if (auto wrapper = ZVBRLineItem::initWithLineItem(line)) {
            wrapper->m_owner = self;
            ordered.append({wrapper->lineItemOrder(), std::move(wrapper)});
        }
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<std::shared_ptr<ZVBRLineItem>> lines;
    lines.reserve(ordered.size());
    for (auto &entry : ordered)
        lines.append(std::move(entry.second));
    return lines;
}

namespace {
ZVBRDocument::EditorPresenter &editorPresenter()
{
    static ZVBRDocument::EditorPresenter presenter;
    return presenter;
}
} // namespace

void ZVBRDocument::setEditorPresenter(EditorPresenter presenter)
{
    editorPresenter() = std::move(presenter);
}

void ZVBRDocument::showEditDialog(std::function<void(qint64 result)> completion)
{
    if (const auto &present = editorPresenter()) {
        present(shared_from_this(), std::move(completion));
        return;
    }
    HLOG(QStringLiteral("No document editor is installed"));
    if (completion)
        completion(0);
}

// ---- Types

unsigned ZVBRDocument::documentTypeCode()
{
    const auto stored = decimalFromVariant(m_objectData.value(TypeCodeKey));
    const auto code = stored ? stored->truncatedToInt64() : std::nullopt;
    if (code && *code > 0 && *code <= UINT_MAX)
        return unsigned(*code);
    // A document stored before type codes keeps its old type name: the code is kept in this
    // copy and stored with the document's next write, never by reading it.
    const unsigned legacy = typeCodeForLegacyType(stringForKey(LegacyTypeKey));
    m_objectData.insert(TypeCodeKey, QVariant::fromValue(qint64(legacy)));
    return legacy;
}

void ZVBRDocument::setDocumentTypeCode(unsigned typeCode)
{
    setValueInData(QVariant::fromValue(qint64(typeCode)), TypeCodeKey);
}

unsigned ZVBRDocument::typeCodeForLegacyType(const QString &type)
{
    return legacyTypeCodes().value(type, Quote);
}

QString ZVBRDocument::documentTypeDisplayString(unsigned typeCode)
{
    switch (typeCode) {
    case Quote: return QStringLiteral("Quote");
    case Invoice: return QStringLiteral("Invoice");
    case Proforma: return QStringLiteral("Proforma Invoice");
    case SalesOrder: return QStringLiteral("Sales Order");
    case SupplierOrder: return QStringLiteral("Supplier Order");
    case PackingSlip: return QStringLiteral("Packing Slip");
    case OrderAcknowledgement: return QStringLiteral("Order Acknowledgement");
    default: return QStringLiteral("Unknown");
    }
}

QString ZVBRDocument::dueDateLabelDisplayString(unsigned typeCode)
{
    switch (typeCode) {
    case Quote: return QStringLiteral("Valid to date");
    case Invoice:
    case Proforma: return QStringLiteral("Payment due date");
    case SalesOrder:
    case SupplierOrder:
    case OrderAcknowledgement: return QStringLiteral("Expected delivery date");
    case PackingSlip: return QStringLiteral("Packed date");
    default: return QStringLiteral("Due date");
    }
}

QString ZVBRDocument::reportTemplateKey(unsigned typeCode)
{
    switch (typeCode) {
    case Invoice: return QStringLiteral("Invoice");
    case Proforma: return QStringLiteral("Proforma");
    case SalesOrder: return QStringLiteral("SalesOrder");
    case SupplierOrder: return QStringLiteral("SupplierOrder");
    case PackingSlip: return QStringLiteral("PackingSlip");
    case OrderAcknowledgement: return QStringLiteral("OrderAcknowledgement");
    default: return QStringLiteral("Quote");
    }
}

// ---- Statuses

QString ZVBRDocument::statusString() const
{
    const QString status = stringForKey(StatusKey);
    return status.isEmpty() ? DraftStatus : status;
}

void ZVBRDocument::setStatusString(const QString &status)
{
    setValueInData(status.isEmpty() ? QVariant() : QVariant(status), StatusKey);
    // Sent, the document keeps the figures it went out with; a draft again, it follows the taxes.
    if (status == QLatin1String("sent"))
        keepTaxRates();
    else if (statusString() == DraftStatus)
        releaseTaxRatesOfDraft();
}

QString ZVBRDocument::statusDisplayString()
{
    const QString status = statusString();
    if (status == DraftStatus)
        return QStringLiteral("Draft");
    if (status == QLatin1String("sent")) {
        if (!requiresApproval())
            return QStringLiteral("Active");
        return approvedByID().isValid() ? QStringLiteral("Active") : QStringLiteral("Pending Approval");
    }
    if (status == QLatin1String("saved"))
        return QStringLiteral("Saved");
    if (status == QLatin1String("acknowledged"))
        return QStringLiteral("Acknowledged");
    if (status == QLatin1String("partReceived"))
        return QStringLiteral("Partially Received");
    if (status == QLatin1String("received"))
        return QStringLiteral("Received");
    if (status == QLatin1String("won"))
        return QStringLiteral("Won");
    return status;
}

// ---- Approval

QVariant ZVBRDocument::approvedByID() const
{
    return integerKey(m_objectData.value(ApprovalUserIDKey));
}

void ZVBRDocument::setApprovedByID(const QVariant &userID)
{
    const QVariant id = integerKey(userID);
    if (id.isValid())
        m_objectData.insert(ApprovalDateKey, toVariant(ReferenceDate::decimalSecondsFromDate(Clock::current().now())));
    else
        m_objectData.remove(ApprovalDateKey);
    setValueInData(id, ApprovalUserIDKey);
}

QDateTime ZVBRDocument::approvalDate() const
{
    const auto seconds = decimalFromVariant(m_objectData.value(ApprovalDateKey));
    const auto whole = seconds ? seconds->truncatedToInt64() : std::nullopt;
    if (!whole || *whole < INT32_MIN || *whole > INT32_MAX)
        return {};
    return ReferenceDate::dateFromWholeSeconds(qint32(*whole));
}

bool ZVBRDocument::requiresApproval()
{
    if (!ZVBRLocalHelper::salesApprovalEnabled())
        return false;
    const unsigned type = documentTypeCode();
    if (type != Quote && type != Invoice && type != Proforma && type != SalesOrder)
        return false;
    const auto margin = effectiveMargin();
    if (!margin)
        return true;
    if (const auto threshold = ZVBRLocalHelper::approvalMarginThreshold(); threshold && *margin <= *threshold)
        return true;
    const auto valueThreshold = ZVBRLocalHelper::approvalValueThreshold();
    return valueThreshold && totalInPrimaryCurrency() >= *valueThreshold;
}

