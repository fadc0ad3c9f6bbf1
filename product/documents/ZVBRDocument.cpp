// A document wrapped around a host estimate: its fields, queries, lines, type, status and approval.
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
#include "ZVBRObjective.h"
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
// A supplier order the user sent "Direct to client": it has no warehouse, and none is taken
// for it from its job or the default.
const QString DirectToClientKey = QStringLiteral("directToClient");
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
    return ZVBRPluginServices::isStockControlOn();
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

// The type codes that a row without a code of its own takes from its legacy type name;
// any other name (or none) is a quote.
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

// The estimates created in the span, or all of them without one (a null start is
// 1 January 2001, a null end now).
struct EstimateQualifier
{
    QString text;
    QVariantMap bindings;
};
EstimateQualifier createdBetween(DLPObjectContext &context, const QDateTime &start, const QDateTime &end)
{
    if (!start.isValid() && !end.isValid())
        return {};
    return {QStringLiteral("createDate >= $start and createDate <= $end"),
            {
                {QStringLiteral("start"), start.isValid() ? start : ReferenceDate::epoch()},
                {QStringLiteral("end"), end.isValid() ? end : context.now()},
            }};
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
    const EstimateQualifier created = createdBetween(*context, start, end);
    return wrap(context->objectsForEntityNamed(QStringLiteral("Estimate"), created.text, created.bindings));
}

namespace {

// The keys of the stored estimates whose data rows may hold one of the types, ascending; std::nullopt
// where only reading every estimate answers (see below).
//
// A row holds the type as its code, or, without a usable code, by its legacy type name. The
// rows that can are found by the exact text the row's compact JSON gives the code's key and
// the code's first digits (a number, or any text value), or the key of the legacy type and
// a name of one of the types; each document is then judged by its own row, so a row with a longer
// code (10 for 1) or one whose text merely contains the key in a nested value is left out
// there. A quote is also what a row without a code or a known legacy name is (and an
// estimate without a data row), so quotes are never narrowed.
std::optional<QList<qint64>> estimateKeysThatMayHaveType(DLPObjectContext &context, const QList<unsigned> &typeCodes)
{
    if (typeCodes.contains(ZVBRDocument::Quote))
        return std::nullopt;
    const QString typeCodeKey = QStringLiteral("\"%1\":").arg(TypeCodeKey);
    QStringList alternatives{QStringLiteral("foreignID CONTAINS $text")};
    QVariantMap bindings{
        {QStringLiteral("app"), appName()},
        {QStringLiteral("type"), QString::fromLatin1(ZVBRDocument::ConnectorMapEntityType)},
        {QStringLiteral("text"), typeCodeKey + QLatin1Char('"')},
    };
    const auto &legacy = legacyTypeCodes();
    for (const unsigned typeCode : typeCodes) {
        const QString code = QStringLiteral("code%1").arg(alternatives.size());
        alternatives << QStringLiteral("foreignID CONTAINS $%1").arg(code);
        bindings.insert(code, typeCodeKey + QString::number(typeCode));
        for (auto it = legacy.cbegin(); it != legacy.cend(); ++it) {
            if (it.value() != typeCode)
                continue;
            const QString name = QStringLiteral("legacy%1").arg(alternatives.size());
            alternatives << QStringLiteral("foreignID CONTAINS $%1").arg(name);
            bindings.insert(name, QStringLiteral("\"%1\":\"%2\"").arg(LegacyTypeKey, it.key()));
        }
    }
    const QString qualifier = QStringLiteral("foreignAppName == $app AND foreignEntityType == $type AND (%1)")
                                  .arg(alternatives.join(QStringLiteral(" OR ")));
    QSet<qint64> found;
    const auto ascending = [&found] {
        QList<qint64> keys(found.cbegin(), found.cend());
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    // Only the key column of the stored rows: their records and JSON text are not needed. The
    // records are fetched instead while rows have unsaved changes here.
    if (const auto stored = context.storedValuesForEntityNamed(QStringLiteral("ConnectorMap"),
                                                               {QStringLiteral("estimateID")}, qualifier, bindings)) {
        for (const DLPObjectContext::StoredValues &row : *stored) {
            if (const QVariant key = row.values.value(0); !key.isNull())
                found.insert(key.toLongLong());
        }
        return ascending();
    }
    const QList<DLPObjectPtr> rows = context.objectsForEntityNamed(QStringLiteral("ConnectorMap"), qualifier, bindings);
    for (const DLPObjectPtr &row : rows) {
        auto map = std::dynamic_pointer_cast<GWConnectorMap>(row);
        if (!map)
            continue;
        const QVariant key = map->storedValue(QStringLiteral("estimateID"));
        if (!key.isValid() || key.isNull()) {
            // An estimate not saved yet comes after the stored ones in the order of the
            // context's insertions, which only a fetch of every estimate gives.
            if (map->estimate())
                return std::nullopt;
            continue;
        }
        found.insert(key.toLongLong());
    }
    return ascending();
}

// Those estimates (of the span), in the order of a fetch of all estimates.
std::optional<QList<DLPObjectPtr>> estimatesThatMayHaveType(DLPObjectContext &context, unsigned typeCode,
                                                            const QDateTime &start, const QDateTime &end)
{
    const std::optional<QList<qint64>> keys = estimateKeysThatMayHaveType(context, {typeCode});
    if (!keys)
        return std::nullopt;
    // Read a batch of keys at a time, in key order, as a fetch of all estimates lists them.
    const EstimateQualifier created = createdBetween(context, start, end);
    const QString qualifier = created.text.isEmpty()
                                  ? QStringLiteral("estimateID IN $keys")
                                  : QStringLiteral("estimateID IN $keys AND (%1)").arg(created.text);
    constexpr qsizetype KeysPerFetch = 1000;
    QList<DLPObjectPtr> estimates;
    for (qsizetype first = 0; first < keys->size(); first += KeysPerFetch) {
        QVariantList batch;
        for (const qint64 key : keys->mid(first, KeysPerFetch))
            batch.append(QVariant::fromValue(key));
        QVariantMap batchBindings = created.bindings;
        batchBindings.insert(QStringLiteral("keys"), batch);
        estimates += context.objectsForEntityNamed(QStringLiteral("Estimate"), qualifier, batchBindings);
    }
    return estimates;
}

} // namespace

std::optional<QList<qint64>> ZVBRDocument::estimateIDsThatMayHaveDocumentTypes(const QList<unsigned> &typeCodes)
{
    DLPObjectContext *context = ZVBRHelper::objectContext();
    if (!context)
        return QList<qint64>();
    return estimateKeysThatMayHaveType(*context, typeCodes);
}

QList<ZVBRDocumentPtr> ZVBRDocument::documentsForDocumentType(unsigned typeCode, const QDateTime &start,
                                                             const QDateTime &end)
{
    DLPObjectContext *context = ZVBRHelper::objectContext();
    if (!context)
        return {};
    // Only the documents whose data rows may hold the type are read, not every document.
    if (const auto estimates = estimatesThatMayHaveType(*context, typeCode, start, end))
        return ofType(wrap(*estimates), typeCode);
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
    const QVariant opportunityID = integerKey(opportunity->opportunityID());
    DLPObjectContext *context = opportunity->objectContext();
    if (opportunityID.isValid() && context) {
        // A supplier order made for the job names it only in its data row. The rows that can
        // name this job are found by the exact text the row's compact JSON gives the key and
        // its number (an ID must not match its own prefix: job 12 in the row of job 120),
        // then judged by the value the row itself holds, without reading each order's job.
        QSet<const GWEstimate *> listed;
        for (const ZVBRDocumentPtr &document : std::as_const(documents))
            listed.insert(document->estimate().get());
        const QString id = QString::number(opportunityID.toLongLong());
        const QString stored = QStringLiteral("\"%1\":").arg(SupplierOrderOpportunityIDKey);
        const QList<DLPObjectPtr> rows = context->objectsForEntityNamed(
            QStringLiteral("ConnectorMap"),
            QStringLiteral("foreignAppName == $app AND foreignEntityType == $type AND (foreignID CONTAINS $last "
                           "OR foreignID CONTAINS $within OR foreignID CONTAINS $decimal OR foreignID CONTAINS $text)"),
            {{QStringLiteral("app"), appName()},
             {QStringLiteral("type"), QString::fromLatin1(ConnectorMapEntityType)},
             {QStringLiteral("last"), stored + id + QLatin1Char('}')},
             {QStringLiteral("within"), stored + id + QLatin1Char(',')},
             {QStringLiteral("decimal"), stored + id + QLatin1Char('.')},
             {QStringLiteral("text"), stored + QLatin1Char('"') + id + QLatin1Char('"')}});
        QList<std::shared_ptr<GWConnectorMap>> matching;
        for (const DLPObjectPtr &row : rows) {
            auto map = std::dynamic_pointer_cast<GWConnectorMap>(row);
            if (map && integerKey(zvbrJSONDictionaryForForeignID(*map).value(SupplierOrderOpportunityIDKey)) == opportunityID)
                matching.append(map);
        }
        for (const auto &map : std::as_const(matching)) {
            auto estimate = map->estimate();
            if (!estimate || listed.contains(estimate.get()))
                continue;
            // A supplier order still linked to the opportunity on the host is listed once.
            if (auto order = initWithEstimate(estimate); order && order->isSupplierOrder()) {
                listed.insert(estimate.get());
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

