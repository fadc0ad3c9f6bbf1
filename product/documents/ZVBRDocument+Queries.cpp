// The class-level queries: every document, those of a period, a type, an opportunity or a contact.
#include "ZVBRDocument.h"

#include "ZVBRDocument+DataRow.h"

#include "CalendarDay.h"
#include "DLPObjectContext.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "ReferenceDate.h"
#include "ZVBRHelper.h"
#include "ZVKFReadSnapshot.h"

#include <QHash>
#include <QSet>
#include <algorithm>

using namespace ZVBRDocumentDataRow;

namespace {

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
    // Widened so that no document whose date is a day of the span is missed; the estimates
    // fetched are then kept by keepCreatedBetween.
    return {QStringLiteral("createDate >= $start and createDate <= $end"),
            {
                {QStringLiteral("start"),
                 start.isValid() ? CalendarDay::queryStart(start) : ReferenceDate::epoch()},
                {QStringLiteral("end"), end.isValid() ? CalendarDay::queryEnd(end) : context.now()},
            }};
}

QList<DLPObjectPtr> keepCreatedBetween(QList<DLPObjectPtr> estimates, const QDateTime &start,
                                       const QDateTime &end)
{
    if (!start.isValid() && !end.isValid())
        return estimates;
    estimates.removeIf([&](const DLPObjectPtr &estimate) {
        return !CalendarDay::inPeriod(
            estimate->valueForKey(QStringLiteral("createDate")).toDateTime(), start, end);
    });
    return estimates;
}

} // namespace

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
    return wrap(keepCreatedBetween(
        context->objectsForEntityNamed(QStringLiteral("Estimate"), created.text, created.bindings),
        start, end));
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
    return keepCreatedBetween(estimates, start, end);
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
