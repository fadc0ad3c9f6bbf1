/*
 * Wraps a connector-map row of the allocation entity type as a record that ties one payment, by
 * its stored "paymentID", to one document, by the stored "estimateID" of the document's host
 * estimate, with an allocated amount. The static finders turn rows into wrappers through
 * initForConnectorMap, which drops rows of other types. Creation stores the payment, then the
 * estimate, then saves, and only after that lists the allocation on both sides. Every save passes
 * saveCheck, which needs the payment and the document to resolve and to share a currency. Date,
 * type, currency, PDF and recipient reads go to the payment, looked up afresh from its ID, and the
 * amount's rounding currency is cached in m_amountCurrencyCode.
 */
#include "ZVBRPaymentAllocation.h"

#include "Alert+ZVBR.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "GWEstimate.h"
#include "Logging.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRPayment.h"
#include "ZVBRRoundingHandler.h"

namespace {

// Keys of the stored values. valueForKey also answers to these names, and it maps both
// "estimateID" and "documentID" to documentID().
const QString PaymentIDKey = QStringLiteral("paymentID");
const QString EstimateIDKey = QStringLiteral("estimateID");
const QString AllocatedAmountKey = QStringLiteral("allocatedAmount");

QString entityType()
{
    return QString::fromLatin1(ZVBRPaymentAllocation::EntityType);
}

// The code amounts of the payment are in: the retainer's for a drawn payment.
QString paymentCurrencyCode(ZVBRPayment &payment)
{
    const auto currency = payment.currency();
    // A payment with a currency object gives that object's code; otherwise the payment's own
    // stored code is used.
    return currency ? currency->currencyCode() : payment.currencyCode();
}

void alertCurrenciesDiffer()
{
    zvbrRunAlert(zvbrAlertWithMessage(QStringLiteral(
        "Cannot save allocation unless currencies match on both payment and document.")));
}

// Reduces a stored value to a 64-bit integer ID. It gives an invalid QVariant when the value is
// missing, is not a decimal, or has no int64 form, so callers test isValid().
QVariant storedID(const QVariant &value)
{
    const std::optional<Decimal> id = decimalFromVariant(value);
    if (!id || !id->toInt64())
        return {};
    return *id->toInt64();
}

} // namespace

// Builds a wrapper with no row; the private overload binds an existing row.
ZVBRPaymentAllocation::ZVBRPaymentAllocation(const QVariantMap &objectData)
    : ZVBRAccountedRecord(entityType(), objectData, nullptr)
{ }

ZVBRPaymentAllocation::ZVBRPaymentAllocation(const QVariantMap &objectData,
                                             const std::shared_ptr<GWConnectorMap> &row)
    : ZVBRAccountedRecord(entityType(), objectData, row)
{ }

std::shared_ptr<ZVBRPaymentAllocation>
ZVBRPaymentAllocation::initForConnectorMap(const std::shared_ptr<GWConnectorMap> &row)
{
    // A row of another entity type gives nullptr, so the finders below can feed any row list
    // through this and keep only allocations.
    if (!isRowOfEntityType(row.get(), entityType()))
        return nullptr;
    return std::shared_ptr<ZVBRPaymentAllocation>(
        new ZVBRPaymentAllocation(zvbrJSONDictionaryForForeignID(*row), row));
}

QList<std::shared_ptr<ZVBRPaymentAllocation>> ZVBRPaymentAllocation::allPaymentAllocations()
{
    QList<std::shared_ptr<ZVBRPaymentAllocation>> allocations;
    for (const auto &row : allRowsOfEntityType(entityType())) {
        if (auto allocation = initForConnectorMap(row))
            allocations.append(allocation);
    }
    return allocations;
}

QList<std::shared_ptr<ZVBRPaymentAllocation>>
ZVBRPaymentAllocation::paymentAllocationsForDocument(const ZVBRDocument &document)
{
    return paymentAllocationsForEstimate(document.nativeEstimate());
}

QList<std::shared_ptr<ZVBRPaymentAllocation>>
ZVBRPaymentAllocation::paymentAllocationsForEstimate(const std::shared_ptr<GWEstimate> &estimate)
{
    QList<std::shared_ptr<ZVBRPaymentAllocation>> allocations;
    if (!estimate)
        return allocations;
    // Only rows linked to this estimate are looked at, which is why setEstimate links the row. An
    // allocation whose row lost that link is missed here until updateCMapLinks restores it.
    for (const auto &row : rowsOfEntityType(estimate->connectorMaps(), entityType())) {
        if (auto allocation = initForConnectorMap(row))
            allocations.append(allocation);
    }
    return allocations;
}

std::shared_ptr<ZVBRPaymentAllocation>
ZVBRPaymentAllocation::paymentAllocationWithID(const QVariant &allocationID)
{
    return initForConnectorMap(rowWithID(allocationID, entityType()));
}

std::shared_ptr<ZVBRPaymentAllocation>
ZVBRPaymentAllocation::createAllocationForPayment(ZVBRPayment *payment,
                                                  const std::shared_ptr<ZVBRDocument> &document)
{
    if (!payment || !document)
        return nullptr;
    // Refused before anything is stored: an allocation without a row would otherwise be
    // saved, and refused, at every step below.
    if (paymentCurrencyCode(*payment) != document->currencyCode()) {
        alertCurrenciesDiffer();
        return nullptr;
    }
    // The new allocation has no row yet; setPayment only writes the payment's ID into its values
    // and does not save.
    auto allocation = std::make_shared<ZVBRPaymentAllocation>();
    allocation->setPayment(payment);
    // A payment that yields no ID leaves nothing to link, so the unsaved allocation is dropped.
    if (!allocation->paymentID().isValid())
        return nullptr;
    // setDocument saves through setEstimate. If there is no row afterwards, that save did not
    // store the allocation, and nullptr is returned.
    allocation->setDocument(document.get());
    if (!allocation->cMap() || !allocation->saveChanges())
        return nullptr;
    // Listing happens only after a successful save, so neither side lists an allocation that was
    // refused.
    payment->addToPaymentAllocations(*allocation);
    document->addToPaymentAllocations(*allocation);
    return allocation;
}

void ZVBRPaymentAllocation::updateCMapLinks()
{
    // Reads every allocation. Each one whose stored estimate still resolves, but whose row points
    // elsewhere or nowhere, is relinked. Allocations whose estimate is gone are left untouched.
    for (const auto &allocation : allPaymentAllocations()) {
        const auto estimate = allocation->estimate();
        const auto row = allocation->cMap();
        if (estimate && row && row->estimate() != estimate)
            row->setEstimate(estimate);
    }
}

QVariant ZVBRPaymentAllocation::paymentID() const
{
    return storedID(value(PaymentIDKey));
}

std::shared_ptr<ZVBRPayment> ZVBRPaymentAllocation::payment() const
{
    // Looked up anew on each call, so every getter that forwards to the payment costs a lookup and
    // reflects the stored payment.
    return ZVBRPayment::paymentWithID(paymentID());
}

void ZVBRPaymentAllocation::setPayment(ZVBRPayment *payment)
{
    if (!payment)
        return;
    // A payment with no ID leaves the stored paymentID as it was.
    const QVariant id = payment->paymentID();
    if (id.isValid())
        setValue(PaymentIDKey, id);
    // The cached rounding currency belonged to the old payment, so it is dropped and asked again
    // on the next allocatedAmount.
    m_amountCurrencyCode.reset();
}

QDateTime ZVBRPaymentAllocation::paymentDate() const
{
    const auto owner = payment();
    return owner ? owner->paymentDate() : QDateTime();
}

unsigned ZVBRPaymentAllocation::typeCode() const
{
    const auto owner = payment();
    return owner ? owner->typeCode() : 0u;
}

QString ZVBRPaymentAllocation::currencyCode() const
{
    const auto owner = payment();
    // Without a payment this falls back to the primary currency code, so formatting still has a
    // currency.
    return owner ? paymentCurrencyCode(*owner) : ZVBRCurrency::primaryCurrencyCode();
}

QVariant ZVBRPaymentAllocation::documentID() const
{
    return storedID(value(EstimateIDKey));
}

std::shared_ptr<GWEstimate> ZVBRPaymentAllocation::estimate() const
{
    // The estimate is looked up by ID in the record's own context. dynamic_pointer_cast gives
    // nullptr when the object found is not a GWEstimate.
    DLPObjectContext *context = objectContext();
    const QVariant id = documentID();
    if (!context || !id.isValid())
        return nullptr;
    return std::dynamic_pointer_cast<GWEstimate>(
        context->objectForEntityNamed(QStringLiteral("Estimate"), id));
}

void ZVBRPaymentAllocation::setEstimate(const std::shared_ptr<GWEstimate> &estimate)
{
    // nullptr only unlinks the row. The stored estimateID stays, so documentID() and estimate()
    // still name the old estimate.
    if (!estimate) {
        if (cMap() && cMap()->estimate())
            cMap()->setEstimate(nullptr);
        return;
    }
    // An estimate not yet stored has no primary key to record. Its context is saved once to obtain
    // one, and if it still has none, nothing changes.
    if (!estimate->hasPrimaryKey())
        saveContext(estimate->objectContext());
    if (!estimate->hasPrimaryKey())
        return;
    // The ID is saved first so that saveCheck can resolve the document; the row's link to the
    // estimate is then set and saved again.
    setValue(EstimateIDKey, estimate->primaryKey());
    saveChanges();
    if (cMap()) {
        cMap()->setEstimate(estimate);
        saveChanges();
    }
}

std::shared_ptr<ZVBRDocument> ZVBRPaymentAllocation::document() const
{
    const auto host = estimate();
    return host ? ZVBRDocument::initWithEstimate(host) : nullptr;
}

void ZVBRPaymentAllocation::setDocument(const ZVBRDocument *document)
{
    setEstimate(document ? document->nativeEstimate() : nullptr);
}

void ZVBRPaymentAllocation::setAmountCurrencyCode(const QString &currencyCode)
{
    // An empty code is ignored, and any cached code is kept.
    if (!currencyCode.isEmpty())
        m_amountCurrencyCode = currencyCode;
}

Decimal ZVBRPaymentAllocation::allocatedAmount() const
{
    // A missing or non-decimal stored value reads as a zero Decimal.
    const std::optional<Decimal> amount = decimalFromVariant(value(AllocatedAmountKey));
    if (!amount)
        return Decimal();
    // In its payment's currency, which is its document's.
    if (!m_amountCurrencyCode) {
        const auto owner = payment();
        if (!owner)
            return ZVBRLocalHelper::defaultRoundingHandler().round(*amount);
        m_amountCurrencyCode = owner->amountCurrencyCode();
    }
    return ZVBRLocalHelper::roundingHandlerForCurrencyCode(*m_amountCurrencyCode).round(*amount);
}

void ZVBRPaymentAllocation::setAllocatedAmount(const std::optional<Decimal> &amount)
{
    // Zero, negative and empty amounts all remove the key; for example, -5 and 0 both leave
    // allocatedAmount reading 0.
    setValueAndSave(AllocatedAmountKey,
                    amount && *amount > Decimal() ? toVariant(*amount) : QVariant());
}

QString ZVBRPaymentAllocation::allocatedAmountString() const
{
    // Formats in currencyCode(), the payment's currency, while allocatedAmount rounds in the
    // payment's amountCurrencyCode.
    return ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(currencyCode())
        .stringFromNumber(allocatedAmount());
}

ZVBRPaymentAllocation::SaveCheck ZVBRPaymentAllocation::saveCheck() const
{
    // Both sides must resolve before currencies are compared, so a missing payment reports
    // Unresolved even if the currencies would also differ.
    const auto owner = payment();
    const auto target = document();
    if (!owner || !target)
        return SaveCheck::Unresolved;
    if (paymentCurrencyCode(*owner) != target->currencyCode())
        return SaveCheck::CurrenciesDiffer;
    return SaveCheck::Passes;
}

QVariant ZVBRPaymentAllocation::allocationID()
{
    // An allocation without a row is first checked for whether it could be saved, because
    // recordID() may save it. If it could not, an invalid ID is returned with no alert and no
    // deletion.
    if (!cMap() && saveCheck() != SaveCheck::Passes)
        return {};
    return recordID();
}

bool ZVBRPaymentAllocation::saveChanges()
{
    switch (saveCheck()) {
    case SaveCheck::Unresolved:
        // An allocation that no longer resolves alerts and then deletes itself. The delete's
        // result is ignored because the save fails either way.
        zvbrRunAlert(zvbrAlertWithMessage(
            QStringLiteral("Cannot save allocation without both a valid payment and document.")));
        // Not saved either way; the row goes when the database lets it.
        static_cast<void>(deleteAllocation());
        return false;
    case SaveCheck::CurrenciesDiffer:
        // A currency mismatch alerts and stores nothing, but keeps the row.
        alertCurrenciesDiffer();
        return false;
    case SaveCheck::Passes:
        break;
    }
    return ZVBRAccountedRecord::saveChanges();
}

bool ZVBRPaymentAllocation::deleteAllocation(ZVBRPayment *ownerPayment, ZVBRDocument *ownerDocument)
{
    const auto row = cMap();
    DLPObjectContext *context = objectContext();
    // Without a context nothing can be deleted; false is returned with no alert or log.
    if (!context)
        return false;
    QString error;
    // List removal, row deletion and the save run as one transaction, and any failure message is
    // written into error.
    const bool deleted = context->performAsOneTransaction([&](QString *failure) {
        removeFromLists(ownerPayment, ownerDocument);
        if (row)
            context->deleteObject(row, true);
        return context->saveChanges(failure);
    }, &error);
    if (deleted)
        return true;
    HLOG(QStringLiteral("error: the allocation could not be deleted: %1").arg(error));
    // On failure, the given wrappers reload from storage so that their in-memory lists, already
    // edited by removeFromLists, match what is stored.
    if (ownerPayment)
        ownerPayment->refreshObjectData();
    if (ownerDocument)
        ownerDocument->refreshObjectData();
    return false;
}

void ZVBRPaymentAllocation::removeFromLists(ZVBRPayment *ownerPayment, ZVBRDocument *ownerDocument)
{
    const auto row = cMap();
    // Only a saved allocation is listed anywhere; asking an unsaved one for its ID would save
    // it again.
    if (row && row->hasPrimaryKey()) {
        // Fresh wrappers are held in local shared_ptrs so that the raw pointers stay valid through
        // the removal calls.
        std::shared_ptr<ZVBRPayment> freshPayment;
        if (!ownerPayment) {
            freshPayment = payment();
            ownerPayment = freshPayment.get();
        }
        if (ownerPayment)
            ownerPayment->removeFromPaymentAllocations(*this);
        std::shared_ptr<ZVBRDocument> freshDocument;
        if (!ownerDocument) {
            freshDocument = document();
            ownerDocument = freshDocument.get();
        }
        if (ownerDocument)
            ownerDocument->removeFromPaymentAllocations(this);
    }
}

bool ZVBRPaymentAllocation::sentToAccounting() const
{
    // The allocation's own marking or booking answers first. Otherwise the payment's manual
    // override decides, and the result is false when the payment is gone.
    if (markedOrBooked())
        return true;
    const auto owner = payment();
    return owner && owner->sentToAccountingOverride();
}

std::optional<ZVBRPDFDocument> ZVBRPaymentAllocation::pdfDocument()
{
    const auto owner = payment();
    return owner ? owner->pdfDocument() : std::nullopt;
}

QString ZVBRPaymentAllocation::emailRecipientString() const
{
    const auto owner = payment();
    return owner ? owner->emailRecipientString() : QString();
}

QVariant ZVBRPaymentAllocation::valueForKey(const QString &key) const
{
    // These keys are computed rather than read raw: the allocation ID comes from the row's
    // connector-map ID, the amount is rounded, and the date, formatted amount and currency come
    // from the payment. Other keys go to the base class.
    if (key == QLatin1String("allocationID"))
        return cMap() ? cMap()->connectorMapID() : QVariant();
    if (key == PaymentIDKey)
        return paymentID();
    if (key == QLatin1String("documentID") || key == EstimateIDKey)
        return documentID();
    if (key == AllocatedAmountKey)
        return toVariant(allocatedAmount());
    if (key == QLatin1String("paymentDate"))
        return paymentDate();
    if (key == QLatin1String("allocatedAmountString"))
        return allocatedAmountString();
    if (key == QLatin1String("currencyCode"))
        return currencyCode();
    return ZVBRAccountedRecord::valueForKey(key);
}
