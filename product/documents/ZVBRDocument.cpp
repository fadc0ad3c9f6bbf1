#include "ZVBRDocument.h"

#include "Clock.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWFileStorage.h"
#include "GWLargeData.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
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
#include "Alert+ZVBR.h"
#include "ZVBRCurrency.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRObjective.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRProductGrouping.h"
#include "ZVBRProductService.h"
#include "ZVBRRightsUsageConnector.h"
#include "ZVBRRoundingHandler.h"
#include "ZVBRTax.h"
#include "GWLineItem.h"
#include "ZVBRPluginServices.h"
#include "ZVKFReadSnapshot.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <climits>

namespace {

const QString TypeCodeKey = QStringLiteral("typeCode");
const QString LegacyTypeKey = QStringLiteral("type");
const QString StatusKey = QStringLiteral("status");
const QString RecipientReferenceNumberKey = QStringLiteral("recipientReferenceNumber");
const QString DeliveryReferenceKey = QStringLiteral("deliveryReference");
const QString SupplierOrderOpportunityIDKey = QStringLiteral("supplierOrderOpportunityID");
const QString WarehouseIDKey = QStringLiteral("warehouseID");
const QString PaymentPlanDataKey = QStringLiteral("paymentPlanData");
const QString ApprovalUserIDKey = QStringLiteral("approvalUserID");
const QString ApprovalDateKey = QStringLiteral("approvalDate");

const QString DraftStatus = QStringLiteral("draft");

QString appName()
{
    ZVBRPlugin *plugin = ZVBRPlugin::sharedPlugin();
    return plugin ? plugin->connectorMapForeignAppName() : QStringLiteral("ZVBR");
}

bool stockControlEnabled()
{
    ZVBRPluginServices *principal = ZVBRPluginServices::instance();
    return principal && principal->stockControlEnabled();
}

QList<ZVBRDocumentPtr> wrap(const QList<DLPObjectPtr> &records)
{
    QList<ZVBRDocumentPtr> documents;
    // Each wrapper reads its estimate's data row: under a snapshot the rows of the whole
    // list are read in a few statements rather than one a document.
    const ZVKFReadSnapshot snapshot(records.isEmpty() ? nullptr : records.first()->objectContext());
    for (const DLPObjectPtr &record : records) {
        if (auto document = ZVBRDocument::initWithEstimate(std::dynamic_pointer_cast<GWEstimate>(record)))
            documents.append(document);
    }
    return documents;
}

QList<ZVBRDocumentPtr> ofType(const QList<ZVBRDocumentPtr> &documents, unsigned typeCode)
{
    QList<ZVBRDocumentPtr> result;
    for (const ZVBRDocumentPtr &document : documents) {
        if (document->documentTypeCode() == typeCode)
            result.append(document);
    }
    return result;
}

// An integer key held as a number or decimal text; invalid otherwise.
QVariant integerKey(const QVariant &value)
{
    const auto number = decimalFromVariant(value);
    const auto integer = number ? number->toInt64() : std::nullopt;
    return integer ? QVariant::fromValue(*integer) : QVariant();
}

} // namespace

ZVBRDocument::~ZVBRDocument() = default;

std::shared_ptr<ZVBRDocument> ZVBRDocument::initWithEstimate(const std::shared_ptr<GWEstimate> &estimate)
{
    if (!estimate)
        return nullptr;
    std::shared_ptr<ZVBRDocument> document(new ZVBRDocument);
    document->m_estimate = estimate;
    const QString name = appName();
    const auto maps = GWConnectorMap::getConnectorMapsFromArray(estimate->connectorMaps(), name, name,
                                                                QString::fromLatin1(ConnectorMapEntityType));
    if (!maps.isEmpty()) {
        document->m_connectorMap = maps.last();
    } else {
        auto map = estimate->createAndAddToConnectorMaps();
        if (!map) {
            HLOG(QStringLiteral("error: no connector map for estimate"));
            return nullptr;
        }
        map->setForeignAppName(name);
        map->setForeignDatabase(name);
        map->setForeignEntityType(QString::fromLatin1(ConnectorMapEntityType));
        document->m_connectorMap = map;
    }
    if (!document->ensureConnectorMapKey())
        return nullptr;
    document->m_objectData = zvbrJSONDictionaryForForeignID(*document->m_connectorMap);
    document->m_baseData = document->m_objectData;
    return document;
}

// The row needs its key before anything refers to it: save, and once more at most if the
// first save did not give it one (a failed save keeps the changes pending).
bool ZVBRDocument::ensureConnectorMapKey()
{
    DLPObjectContext *context = m_connectorMap->objectContext();
    for (int attempt = 0; attempt < 2 && !m_connectorMap->connectorMapID().isValid(); ++attempt) {
        if (!context)
            break;
        QString error;
        if (!context->saveChanges(&error))
            HLOG(QStringLiteral("error: %1").arg(error));
    }
    if (!m_connectorMap->connectorMapID().isValid()) {
        HLOG(QStringLiteral("error: the document data of an estimate could not be saved"));
        return false;
    }
    return true;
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
    if (!m_connectorMap)
        return false;
    const auto merged = zvbrMergeChangedKeysIntoForeignID(*m_connectorMap, m_baseData, m_objectData);
    if (!merged)
        return false;
    m_objectData = *merged;
    m_baseData = *merged;
    return true;
}

bool ZVBRDocument::lockDataRow(QString *error)
{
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

// ---- Queries

QList<ZVBRDocumentPtr> ZVBRDocument::allDocuments()
{
    DLPObjectContext *context = ZVBRHelper::objectContext();
    if (!context)
        return {};
    return wrap(context->objectsForEntityNamed(QStringLiteral("Estimate")));
}

QList<ZVBRDocumentPtr> ZVBRDocument::allDocumentsFromStartDate(const QDateTime &start, const QDateTime &end)
{
    if (!start.isValid() && !end.isValid())
        return allDocuments();
    DLPObjectContext *context = ZVBRHelper::objectContext();
    if (!context)
        return {};
    const QVariantMap bindings{
        {QStringLiteral("start"), start.isValid() ? start : ReferenceDate::epoch()},
        {QStringLiteral("end"), end.isValid() ? end : context->now()},
    };
    return wrap(context->objectsForEntityNamed(QStringLiteral("Estimate"),
                                               QStringLiteral("createDate >= $start and createDate <= $end"),
                                               bindings));
}

QList<ZVBRDocumentPtr> ZVBRDocument::documentsForDocumentType(unsigned typeCode, const QDateTime &start,
                                                             const QDateTime &end)
{
    return ofType(allDocumentsFromStartDate(start, end), typeCode);
}

QList<ZVBRDocumentPtr> ZVBRDocument::documentsForOpportunity(const std::shared_ptr<GWOpportunity> &opportunity)
{
    if (!opportunity)
        return {};
    const ZVKFReadSnapshot snapshot(opportunity->objectContext());
    QList<ZVBRDocumentPtr> documents;
    for (const auto &estimate : opportunity->estimates()) {
        if (auto document = initWithEstimate(estimate))
            documents.append(document);
    }
    const QVariant opportunityID = opportunity->opportunityID();
    DLPObjectContext *context = opportunity->objectContext();
    if (opportunityID.isValid() && context) {
        // A supplier order made for the job names it only in its data row: the rows whose
        // text can name it are read (not every document of the database), then judged as
        // the order itself reads its job.
        QList<ZVBRDocumentPtr> candidates;
        const QList<DLPObjectPtr> rows = context->objectsForEntityNamed(
            QStringLiteral("ConnectorMap"),
            QStringLiteral("foreignAppName == $app AND foreignEntityType == $type AND foreignID CONTAINS $key "
                           "AND foreignID CONTAINS $id"),
            {{QStringLiteral("app"), appName()},
             {QStringLiteral("type"), QString::fromLatin1(ConnectorMapEntityType)},
             {QStringLiteral("key"), SupplierOrderOpportunityIDKey},
             {QStringLiteral("id"), QString::number(opportunityID.toLongLong())}});
        for (const DLPObjectPtr &row : rows) {
            auto map = std::dynamic_pointer_cast<GWConnectorMap>(row);
            auto estimate = map ? map->estimate() : nullptr;
            if (!estimate)
                continue;
            if (auto order = initWithEstimate(estimate); order && order->isSupplierOrder())
                candidates.append(order);
        }
        for (const ZVBRDocumentPtr &order : std::as_const(candidates)) {
            const auto orderOpportunity = order->opportunity();
            if (orderOpportunity && orderOpportunity->opportunityID() == opportunityID) {
                // A supplier order still linked to the opportunity on the host is listed once.
                const bool listed = std::any_of(documents.cbegin(), documents.cend(), [&](const ZVBRDocumentPtr &d) {
                    return d->estimate() == order->estimate();
                });
                if (!listed)
                    documents.append(order);
            }
        }
    }
    std::stable_sort(documents.begin(), documents.end(), [](const ZVBRDocumentPtr &a, const ZVBRDocumentPtr &b) {
        return a->createDate() < b->createDate();
    });
    return documents;
}

QList<ZVBRDocumentPtr> ZVBRDocument::allDocumentsForContact(const std::shared_ptr<DLPObject> &contact)
{
    DLPObjectContext *context = ZVBRHelper::objectContext();
    if (!context || !contact || !contact->hasPrimaryKey())
        return {};
    QString qualifier;
    if (std::dynamic_pointer_cast<GWOrganization>(contact))
        qualifier = QStringLiteral("sendToOrgID == $primaryKeyValue");
    else if (std::dynamic_pointer_cast<GWContact>(contact))
        qualifier = QStringLiteral("sendToContactID == $primaryKeyValue");
    else
        return {};
    return wrap(context->objectsForEntityNamed(QStringLiteral("Estimate"), qualifier,
                                               {{QStringLiteral("primaryKeyValue"), contact->primaryKeyValue()}}));
}

QList<ZVBRDocumentPtr> ZVBRDocument::documentsForContact(const std::shared_ptr<DLPObject> &contact, unsigned typeCode)
{
    return ofType(allDocumentsForContact(contact), typeCode);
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
    m_estimate->setName(name);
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
    const QDateTime due = created.addDays(ZVBRLocalHelper::defaultValidToDaysForDocumentType(int(documentTypeCode())));
    setDueDate(due);
    return due;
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

QVariant ZVBRDocument::warehouseID()
{
    if (!stockControlEnabled())
        return {};
    const QVariant stored = integerKey(m_objectData.value(WarehouseIDKey));
    if (stored.isValid())
        return stored;
    QVariant fallback;
    if (auto job = m_estimate->opportunity()) {
        if (const auto jobWarehouse = zvbrWarehouseID(*job))
            fallback = QVariant::fromValue(*jobWarehouse);
    } else if (auto warehouse = ZVBRWarehouse::defaultWarehouse())
        fallback = warehouse->warehouseID().has_value() ? QVariant::fromValue(*warehouse->warehouseID()) : QVariant();
    if (fallback.isValid())
        setWarehouseID(fallback);
    return fallback;
}

void ZVBRDocument::setWarehouseID(const QVariant &warehouseID)
{
    if (!stockControlEnabled())
        return;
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
    auto linked = m_estimate->opportunity();
    if (linked && linked->opportunityID().isValid())
        setValueInData(linked->opportunityID(), SupplierOrderOpportunityIDKey);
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
    QList<std::shared_ptr<ZVBRLineItem>> lines;
    for (const auto &line : m_estimate->lineItems()) {
        if (auto wrapper = ZVBRLineItem::initWithLineItem(line))
            lines.append(wrapper);
    }
    std::stable_sort(lines.begin(), lines.end(), [](const auto &a, const auto &b) {
        return a->lineItemOrder() < b->lineItemOrder();
    });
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
    const unsigned legacy = typeCodeForLegacyType(stringForKey(LegacyTypeKey));
    setDocumentTypeCode(legacy);
    return legacy;
}

void ZVBRDocument::setDocumentTypeCode(unsigned typeCode)
{
    setValueInData(QVariant::fromValue(qint64(typeCode)), TypeCodeKey);
}

unsigned ZVBRDocument::typeCodeForLegacyType(const QString &type)
{
    static const QHash<QString, unsigned> codes{
        {QStringLiteral("invoice"), Invoice},
        {QStringLiteral("proforma"), Proforma},
        {QStringLiteral("salesOrder"), SalesOrder},
        {QStringLiteral("supplierOrder"), SupplierOrder},
        {QStringLiteral("packingSlip"), PackingSlip},
        {QStringLiteral("orderAcknowledgement"), OrderAcknowledgement},
    };
    return codes.value(type, Quote);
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

// ---- Currency and totals

namespace {

const QString SalesCurrencyCodeKey = QStringLiteral("salesCurrencyCode");

using LineValue = Decimal (ZVBRLineItem::*)();

Decimal sum(const QList<std::shared_ptr<ZVBRLineItem>> &lines, std::initializer_list<LineValue> values)
{
    Decimal result;
    for (const auto &line : lines) {
        for (LineValue value : values)
            result += ((*line).*value)();
    }
    return result;
}

Decimal rounded(const Decimal &value)
{
    return ZVBRLocalHelper::defaultRoundingHandler().round(value);
}

QList<std::shared_ptr<ZVBRLineItem>> inGrouping(const QList<std::shared_ptr<ZVBRLineItem>> &lines,
                                                const ZVBRProductGrouping &grouping)
{
    QList<std::shared_ptr<ZVBRLineItem>> result;
    const auto id = grouping.groupingID();
    if (!id)
        return result;
    for (const auto &line : lines) {
        auto product = line->productService();
        if (product && product->productGroupingID() == id)
            result.append(line);
    }
    return result;
}

} // namespace

QString ZVBRDocument::currencyCode()
{
    const QString stored = stringForKey(SalesCurrencyCodeKey);
    if (!stored.isEmpty())
        return stored;
    const QString code = defaultCurrencyCode();
    setValueInData(code, SalesCurrencyCodeKey);
    for (const auto &line : lineItems())
        line->setSalesCurrencyCode(code);
    return code;
}

QString ZVBRDocument::defaultCurrencyCode()
{
    QString code;
    if (auto job = m_estimate->opportunity())
        code = zvbrSalesCurrencyCode(*job);
    return code.isEmpty() ? ZVBRCurrency::primaryCurrencyCode() : code;
}

bool ZVBRDocument::setCurrencyCode(const QString &code)
{
    if (!ZVBRPaymentAllocation::paymentAllocationsForDocument(*this).isEmpty()) {
        zvbrRunAlert(zvbrAlertWithTitle(QStringLiteral("Vendamo"),
                                        QStringLiteral("Unable to change currency code while payments have been allocated."),
                                        {QStringLiteral("OK")}));
        return false;
    }
    setValueInData(code.isEmpty() ? QVariant() : QVariant(code), SalesCurrencyCodeKey);
    // A cleared code stays cleared: the lines take the job's currency of now, and the
    // document keeps following the job's currency rather than being pinned to it here.
    const QString lineCode = code.isEmpty() ? defaultCurrencyCode() : code;
    for (const auto &line : lineItems())
        line->setSalesCurrencyCode(lineCode);
    return true;
}

std::shared_ptr<ZVBRCurrency> ZVBRDocument::currency()
{
    return ZVBRCurrency::currencyWithCode(currencyCode());
}

Decimal ZVBRDocument::subtotal() { return rounded(sum(lineItems(), {&ZVBRLineItem::total})); }
Decimal ZVBRDocument::subtotalInPrimaryCurrency() { return rounded(sum(lineItems(), {&ZVBRLineItem::totalInPrimaryCurrency})); }
Decimal ZVBRDocument::costOfGoodsTotal() { return rounded(sum(lineItems(), {&ZVBRLineItem::costOfGoodsTotalInSalesCurrency})); }
Decimal ZVBRDocument::costOfGoodsTotalInPrimaryCurrency()
{
    return rounded(sum(lineItems(), {&ZVBRLineItem::costOfGoodsTotalInPrimaryCurrency}));
}
Decimal ZVBRDocument::additionalCostsTotal() { return rounded(sum(lineItems(), {&ZVBRLineItem::freightInSalesCurrency})); }
Decimal ZVBRDocument::additionalCostsTotalInPrimaryCurrency()
{
    return rounded(sum(lineItems(), {&ZVBRLineItem::freightInPrimaryCurrency}));
}
Decimal ZVBRDocument::discountTotal() { return rounded(sum(lineItems(), {&ZVBRLineItem::discountInDollars})); }
Decimal ZVBRDocument::discountTotalInPrimaryCurrency()
{
    return rounded(sum(lineItems(), {&ZVBRLineItem::discountInDollarsInPrimaryCurrency}));
}
Decimal ZVBRDocument::taxTotal() { return rounded(sum(lineItems(), {&ZVBRLineItem::taxTotal})); }
Decimal ZVBRDocument::taxTotalInPrimaryCurrency() { return rounded(sum(lineItems(), {&ZVBRLineItem::taxTotalInPrimaryCurrency})); }
Decimal ZVBRDocument::total() { return rounded(sum(lineItems(), {&ZVBRLineItem::totalIncludingTaxes})); }
Decimal ZVBRDocument::totalInPrimaryCurrency()
{
    return rounded(sum(lineItems(), {&ZVBRLineItem::totalInPrimaryCurrency, &ZVBRLineItem::taxTotalInPrimaryCurrency}));
}

Decimal ZVBRDocument::taxTotalForTaxID(const QVariant &taxID)
{
    QList<std::shared_ptr<ZVBRLineItem>> matching;
    const auto wanted = decimalFromVariant(taxID);
    for (const auto &line : lineItems()) {
        const auto id = decimalFromVariant(line->taxID());
        if (wanted && id && *id == *wanted)
            matching.append(line);
    }
    return rounded(sum(matching, {&ZVBRLineItem::taxTotal}));
}

Decimal ZVBRDocument::subtotalInPrimaryCurrencyForProductGrouping(const ZVBRProductGrouping &grouping)
{
    return rounded(sum(inGrouping(lineItems(), grouping), {&ZVBRLineItem::totalInPrimaryCurrency}));
}
Decimal ZVBRDocument::costOfGoodsTotalInPrimaryCurrencyForProductGrouping(const ZVBRProductGrouping &grouping)
{
    return rounded(sum(inGrouping(lineItems(), grouping), {&ZVBRLineItem::costOfGoodsTotalInPrimaryCurrency}));
}
Decimal ZVBRDocument::additionalCostsTotalInPrimaryCurrencyForProductGrouping(const ZVBRProductGrouping &grouping)
{
    return rounded(sum(inGrouping(lineItems(), grouping), {&ZVBRLineItem::freightInPrimaryCurrency}));
}
Decimal ZVBRDocument::discountTotalInPrimaryCurrencyForProductGrouping(const ZVBRProductGrouping &grouping)
{
    return rounded(sum(inGrouping(lineItems(), grouping), {&ZVBRLineItem::discountInDollarsInPrimaryCurrency}));
}
Decimal ZVBRDocument::taxTotalInPrimaryCurrencyForProductGrouping(const ZVBRProductGrouping &grouping)
{
    return rounded(sum(inGrouping(lineItems(), grouping), {&ZVBRLineItem::taxTotalInPrimaryCurrency}));
}
Decimal ZVBRDocument::totalInPrimaryCurrencyForProductGrouping(const ZVBRProductGrouping &grouping)
{
    return rounded(sum(inGrouping(lineItems(), grouping),
                       {&ZVBRLineItem::totalInPrimaryCurrency, &ZVBRLineItem::taxTotalInPrimaryCurrency}));
}
Decimal ZVBRDocument::subtotalForTimeBasedLineItems() { return rounded(sum(timeBasedLineItems(), {&ZVBRLineItem::total})); }
Decimal ZVBRDocument::subtotalForNonTimeBasedLineItems()
{
    return rounded(sum(nonTimeBasedLineItems(), {&ZVBRLineItem::total}));
}
Decimal ZVBRDocument::profitTotal() { return sum(lineItems(), {&ZVBRLineItem::profit}); }

Decimal ZVBRDocument::unitsTotalForTimeBasedLineItems()
{
    Decimal result;
    for (const auto &line : timeBasedLineItems())
        result += line->units();
    return result;
}

std::optional<Decimal> ZVBRDocument::effectiveMargin()
{
    // The host lines' totals are in the primary currency while a line's profit is in the
    // document's: the profit is brought to the primary currency at each line's own rate.
    Decimal hostTotal;
    Decimal profit;
    for (const auto &line : lineItems()) {
        hostTotal += line->lineItem()->total();
        profit += line->profit() / line->cachedSalesCurrencyRate();
    }
    if (hostTotal.sign() <= 0)
        return std::nullopt;
    return profit / hostTotal;
}

QList<std::shared_ptr<ZVBRLineItem>> ZVBRDocument::timeBasedLineItems() const
{
    QList<std::shared_ptr<ZVBRLineItem>> result;
    for (const auto &line : lineItems()) {
        if (line->isTimeBased())
            result.append(line);
    }
    return result;
}

QList<std::shared_ptr<ZVBRLineItem>> ZVBRDocument::nonTimeBasedLineItems() const
{
    QList<std::shared_ptr<ZVBRLineItem>> result;
    for (const auto &line : lineItems()) {
        if (!line->isTimeBased())
            result.append(line);
    }
    return result;
}

QList<std::shared_ptr<ZVBRTax>> ZVBRDocument::appliedTaxes() const
{
    QList<std::shared_ptr<ZVBRTax>> taxes;
    QStringList seen;
    for (const auto &line : lineItems()) {
        const QVariant id = line->taxID();
        const QString key = id.toString();
        if (!id.isValid() || key.isEmpty() || seen.contains(key))
            continue;
        seen.append(key);
        auto found = ZVBRTax::taxWithTaxID(id);
        if (found && found->taxID() && found->rate().sign() > 0)
            taxes.append(found);
    }
    return taxes;
}

QString ZVBRDocument::subtotalString()
{
    return currencyFormatter().stringFromNumber(subtotal());
}
QString ZVBRDocument::taxTotalString()
{
    return currencyFormatter().stringFromNumber(taxTotal());
}
QString ZVBRDocument::totalString()
{
    return currencyFormatter().stringFromNumber(total());
}
QString ZVBRDocument::currencyAccountString()
{
    return ZVBRCurrency::accountStringForCurrencyCode(currencyCode());
}

Decimal ZVBRDocument::subtotalForBURApplicableLineItems()
{
    return rounded(sum(lineItems(), {&ZVBRLineItem::valueForBURCalculation}));
}

QVariantList ZVBRDocument::lineItemsByProductGrouping()
{
    const auto formatter = ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(currencyCode());
    QList<QVariantMap> groups;
    QHash<qint64, int> indexByID;
    QVariantList ungrouped;
    Decimal ungroupedTotal;
    QHash<qint64, qint64> displayOrder;
    for (const auto &line : lineItems()) {
        auto product = line->productService();
        auto grouping = product ? product->productGrouping() : nullptr;
        const Decimal lineTotal = line->total();
        if (!grouping || !grouping->groupingID()) {
            ungrouped.append(KVC::wrap(line));
            ungroupedTotal += lineTotal;
            continue;
        }
        const qint64 id = *grouping->groupingID();
        if (!indexByID.contains(id)) {
            indexByID.insert(id, int(groups.size()));
            displayOrder.insert(id, grouping->displayOrder());
            groups.append({{QStringLiteral("groupingID"), id},
                           {QStringLiteral("name"), grouping->name().isNull() ? QString("") : grouping->name()},
                           {QStringLiteral("lineItems"), QVariantList()},
                           {QStringLiteral("total"), toVariant(Decimal())}});
        }
        QVariantMap &group = groups[indexByID.value(id)];
        QVariantList members = group.value(QStringLiteral("lineItems")).toList();
        members.append(KVC::wrap(line));
        group.insert(QStringLiteral("lineItems"), members);
        group.insert(QStringLiteral("total"),
                     toVariant(decimalFromVariant(group.value(QStringLiteral("total"))).value_or(Decimal()) + lineTotal));
    }
    std::stable_sort(groups.begin(), groups.end(), [&](const QVariantMap &a, const QVariantMap &b) {
        return displayOrder.value(a.value(QStringLiteral("groupingID")).toLongLong())
             < displayOrder.value(b.value(QStringLiteral("groupingID")).toLongLong());
    });
    QVariantList result;
    for (QVariantMap group : groups) {
        const auto grouping = ZVBRProductGrouping::productGroupingWithID(group.value(QStringLiteral("groupingID")));
        group.insert(QStringLiteral("grouping"), QVariant(grouping ? grouping->objectData() : QVariantMap()));
        group.insert(QStringLiteral("totalString"),
                     formatter.stringFromNumber(*decimalFromVariant(group.value(QStringLiteral("total")))));
        result.append(group);
    }
    if (!ungrouped.isEmpty()) {
        result.append(QVariantMap{{QStringLiteral("name"), QStringLiteral("Miscellaneous")},
                                  {QStringLiteral("lineItems"), ungrouped},
                                  {QStringLiteral("total"), toVariant(ungroupedTotal)},
                                  {QStringLiteral("totalString"), formatter.stringFromNumber(ungroupedTotal)}});
    }
    return result;
}

namespace {
ZVBRDocument::BaseUsageRateProvider &baseUsageRateProvider()
{
    static ZVBRDocument::BaseUsageRateProvider provider;
    return provider;
}
} // namespace

void ZVBRDocument::setBaseUsageRateProvider(BaseUsageRateProvider provider)
{
    baseUsageRateProvider() = std::move(provider);
}

void ZVBRDocument::refreshAdditionalBURLineItems()
{
    if (!isInvoice())
        return;
    std::optional<Decimal> percentage;
    if (baseUsageRateProvider())
        percentage = baseUsageRateProvider()(m_estimate);
    else if (auto rightsUsage = rightsUsageConnector())
        percentage = rightsUsage->baseUsageRateTotalForEstimate(m_estimate);
    std::shared_ptr<ZVBRLineItem> feeLine;
    for (const auto &line : lineItems()) {
        if (line->isAdditionalBUR()) {
            feeLine = line;
            break;
        }
    }
    const Decimal applicable = subtotalForBURApplicableLineItems();
    if (percentage && percentage->sign() > 0 && applicable.sign() > 0) {
        if (!feeLine) {
            feeLine = ZVBRLineItem::createCustomLineItemForDocument(shared_from_this(), 3);
            if (!feeLine)
                return;
            feeLine->setIsAdditionalBUR(true);
            feeLine->setName(QStringLiteral("Additional Usage Fees"));
        }
        feeLine->setSalePrice(rounded(applicable * (*percentage / Decimal(100))));
    } else if (feeLine) {
        feeLine->deleteLineItem();
    }
}

QString ZVBRDocument::taxTotalStringForTaxID(const QVariant &taxID)
{
    return currencyFormatter().stringFromNumber(taxTotalForTaxID(taxID));
}
QString ZVBRDocument::outstandingBalanceString()
{
    return currencyFormatter().stringFromNumber(outstandingBalance());
}
QString ZVBRDocument::paymentTotalString()
{
    return currencyFormatter().stringFromNumber(paymentTotal());
}
ZVBRNumberFormatter ZVBRDocument::currencyFormatter()
{
    return ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(currencyCode());
}

// ---- Key-value access

QVariant ZVBRDocument::valueForKey(const QString &key) const
{
    // Reads that fill in a default write it back, as the accessors do.
    auto *self = const_cast<ZVBRDocument *>(this);
    using Getter = std::function<QVariant(ZVBRDocument &)>;
    static const QHash<QString, Getter> getters{
        {QStringLiteral("estimateID"), [](ZVBRDocument &d) { return d.estimateID(); }},
        {QStringLiteral("estimateNumber"), [](ZVBRDocument &d) { return QVariant(d.estimateNumber()); }},
        {QStringLiteral("name"), [](ZVBRDocument &d) { return QVariant(d.name()); }},
        {QStringLiteral("displayName"), [](ZVBRDocument &d) { return QVariant(d.displayName()); }},
        {QStringLiteral("createDate"), [](ZVBRDocument &d) { return QVariant(d.createDate()); }},
        {QStringLiteral("dueDate"), [](ZVBRDocument &d) { return QVariant(d.dueDate()); }},
        {QStringLiteral("comment"), [](ZVBRDocument &d) { return QVariant(d.comment()); }},
        {QStringLiteral("terms"), [](ZVBRDocument &d) { return QVariant(d.terms()); }},
        {QStringLiteral("recipientReferenceNumber"),
         [](ZVBRDocument &d) { return QVariant(d.recipientReferenceNumber()); }},
        {QStringLiteral("deliveryReference"), [](ZVBRDocument &d) { return QVariant(d.deliveryReference()); }},
        {QStringLiteral("paymentPlanData"), [](ZVBRDocument &d) { return QVariant(d.paymentPlanData()); }},
        {QStringLiteral("warehouseID"), [](ZVBRDocument &d) { return d.warehouseID(); }},
        {QStringLiteral("primaryObjectiveName"), [](ZVBRDocument &d) { return QVariant(d.primaryObjectiveName()); }},
        {QStringLiteral("documentTypeCode"),
         [](ZVBRDocument &d) { return QVariant::fromValue(qint64(d.documentTypeCode())); }},
        {QStringLiteral("documentTypeDisplayString"),
         [](ZVBRDocument &d) { return QVariant(d.documentTypeDisplayString()); }},
        {QStringLiteral("dueDateLabelDisplayString"),
         [](ZVBRDocument &d) { return QVariant(d.dueDateLabelDisplayString()); }},
        {QStringLiteral("isQuote"), [](ZVBRDocument &d) { return QVariant(d.isQuote()); }},
        {QStringLiteral("isInvoice"), [](ZVBRDocument &d) { return QVariant(d.isInvoice()); }},
        {QStringLiteral("isProforma"), [](ZVBRDocument &d) { return QVariant(d.isProforma()); }},
        {QStringLiteral("isSalesOrder"), [](ZVBRDocument &d) { return QVariant(d.isSalesOrder()); }},
        {QStringLiteral("isSupplierOrder"), [](ZVBRDocument &d) { return QVariant(d.isSupplierOrder()); }},
        {QStringLiteral("isPackingSlip"), [](ZVBRDocument &d) { return QVariant(d.isPackingSlip()); }},
        {QStringLiteral("isOrderAcknowledgement"),
         [](ZVBRDocument &d) { return QVariant(d.isOrderAcknowledgement()); }},
        {QStringLiteral("statusString"), [](ZVBRDocument &d) { return QVariant(d.statusString()); }},
        {QStringLiteral("statusDisplayString"), [](ZVBRDocument &d) { return QVariant(d.statusDisplayString()); }},
        {QStringLiteral("approvedByID"), [](ZVBRDocument &d) { return d.approvedByID(); }},
        {QStringLiteral("approvalDate"), [](ZVBRDocument &d) { return QVariant(d.approvalDate()); }},
        {QStringLiteral("isLocked"), [](ZVBRDocument &d) { return QVariant(d.isLocked()); }},
        {QStringLiteral("objectData"), [](ZVBRDocument &d) { return QVariant(d.objectData()); }},
        {QStringLiteral("estimate"), [](ZVBRDocument &d) { return KVC::wrap(d.estimate()); }},
        {QStringLiteral("nativeEstimate"), [](ZVBRDocument &d) { return KVC::wrap(d.estimate()); }},
        {QStringLiteral("opportunity"), [](ZVBRDocument &d) { return KVC::wrap(d.opportunity()); }},
        {QStringLiteral("primaryObjective"), [](ZVBRDocument &d) { return KVC::wrap(d.primaryObjective()); }},
        {QStringLiteral("lineItems"),
         [](ZVBRDocument &d) {
             QVariantList list;
             for (const auto &line : d.lineItems())
                 list.append(KVC::wrap(line));
             return QVariant(list);
         }},
    };
    const auto found = getters.constFind(key);
    if (found != getters.cend())
        return (*found)(*self);
    using Figure = Decimal (ZVBRDocument::*)();
    static const QHash<QString, Figure> figures{
        {QStringLiteral("subtotal"), &ZVBRDocument::subtotal},
        {QStringLiteral("subtotalInPrimaryCurrency"), &ZVBRDocument::subtotalInPrimaryCurrency},
        {QStringLiteral("costOfGoodsTotal"), &ZVBRDocument::costOfGoodsTotal},
        {QStringLiteral("costOfGoodsTotalInPrimaryCurrency"), &ZVBRDocument::costOfGoodsTotalInPrimaryCurrency},
        {QStringLiteral("additionalCostsTotal"), &ZVBRDocument::additionalCostsTotal},
        {QStringLiteral("additionalCostsTotalInPrimaryCurrency"), &ZVBRDocument::additionalCostsTotalInPrimaryCurrency},
        {QStringLiteral("discountTotal"), &ZVBRDocument::discountTotal},
        {QStringLiteral("discountTotalInPrimaryCurrency"), &ZVBRDocument::discountTotalInPrimaryCurrency},
        {QStringLiteral("taxTotal"), &ZVBRDocument::taxTotal},
        {QStringLiteral("taxTotalInPrimaryCurrency"), &ZVBRDocument::taxTotalInPrimaryCurrency},
        {QStringLiteral("total"), &ZVBRDocument::total},
        {QStringLiteral("totalInPrimaryCurrency"), &ZVBRDocument::totalInPrimaryCurrency},
        {QStringLiteral("subtotalForTimeBasedLineItems"), &ZVBRDocument::subtotalForTimeBasedLineItems},
        {QStringLiteral("subtotalForNonTimeBasedLineItems"), &ZVBRDocument::subtotalForNonTimeBasedLineItems},
        {QStringLiteral("profitTotal"), &ZVBRDocument::profitTotal},
        {QStringLiteral("unitsTotalForTimeBasedLineItems"), &ZVBRDocument::unitsTotalForTimeBasedLineItems},
        {QStringLiteral("subtotalForBURApplicableLineItems"), &ZVBRDocument::subtotalForBURApplicableLineItems},
    };
    if (const auto figure = figures.constFind(key); figure != figures.cend())
        return toVariant((self->*(*figure))());
    using Text = QString (ZVBRDocument::*)();
    static const QHash<QString, Text> texts{
        {QStringLiteral("currencyCode"), &ZVBRDocument::currencyCode},
        {QStringLiteral("subtotalString"), &ZVBRDocument::subtotalString},
        {QStringLiteral("taxTotalString"), &ZVBRDocument::taxTotalString},
        {QStringLiteral("totalString"), &ZVBRDocument::totalString},
        {QStringLiteral("outstandingBalanceString"), &ZVBRDocument::outstandingBalanceString},
        {QStringLiteral("paymentTotalString"), &ZVBRDocument::paymentTotalString},
        {QStringLiteral("currencyAccountString"), &ZVBRDocument::currencyAccountString},
        {QStringLiteral("clientOrderNumber"), &ZVBRDocument::clientOrderNumber},
    };
    if (const auto text = texts.constFind(key); text != texts.cend())
        return QVariant((self->*(*text))());
    if (key == QLatin1String("effectiveMargin")) {
        const auto margin = self->effectiveMargin();
        return margin ? toVariant(*margin) : QVariant();
    }
    if (key == QLatin1String("lineItemsByProductGrouping"))
        return self->lineItemsByProductGrouping();
    if (key == QLatin1String("appliedTaxes")) {
        QVariantList taxes;
        for (const auto &tax : self->appliedTaxes())
            taxes.append(QVariant(tax->objectData()));
        return taxes;
    }
    if (QVariant status = self->statusValueForKey(key); status.isValid())
        return status;
    return self->partyValueForKey(key);
}

bool ZVBRDocument::setValueForKey(const QVariant &value, const QString &key)
{
    if (key == QLatin1String("estimateNumber"))
        setEstimateNumber(value.toString());
    else if (key == QLatin1String("name"))
        setName(value.toString());
    else if (key == QLatin1String("comment"))
        setComment(value.toString());
    else if (key == QLatin1String("recipientReferenceNumber"))
        setRecipientReferenceNumber(value.isValid() ? value.toString() : QString());
    else if (key == QLatin1String("deliveryReference"))
        setDeliveryReference(value.isValid() ? value.toString() : QString());
    else if (key == QLatin1String("statusString"))
        setStatusString(value.toString());
    else if (key == QLatin1String("documentTypeCode"))
        setDocumentTypeCode(value.toUInt());
    else if (key == QLatin1String("warehouseID"))
        setWarehouseID(value);
    else if (key == QLatin1String("currencyCode"))
        // Refused while payments are allocated (the document says so itself).
        return (!value.isValid() || value.isNull() || value.metaType().id() == QMetaType::QString)
            && setCurrencyCode(value.toString());
    else if (key == QLatin1String("accountingStatusOverride"))
        setAccountingStatusOverride(value.toBool());
    else
        return setPartyValueForKey(value, key);
    return true;
}
