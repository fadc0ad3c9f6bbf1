#include "ZVBRPaymentAllocation.h"

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "GWEstimate.h"
#include "ZVBRDocument.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRPayment.h"
#include "ZVBRRoundingHandler.h"

namespace {

const QString PaymentIDKey = QStringLiteral("paymentID");
const QString EstimateIDKey = QStringLiteral("estimateID");
const QString AllocatedAmountKey = QStringLiteral("allocatedAmount");

QString entityType()
{
    return QString::fromLatin1(ZVBRPaymentAllocation::EntityType);
}

QVariant storedID(const QVariant &value)
{
    const std::optional<Decimal> id = decimalFromVariant(value);
    if (!id || !id->toInt64())
        return {};
    return *id->toInt64();
}

} // namespace

ZVBRPaymentAllocation::ZVBRPaymentAllocation(const QVariantMap &objectData)
    : ZVBRConnectorMapRecord(entityType(), objectData, nullptr)
{}

ZVBRPaymentAllocation::ZVBRPaymentAllocation(const QVariantMap &objectData,
                                             const std::shared_ptr<GWConnectorMap> &row)
    : ZVBRConnectorMapRecord(entityType(), objectData, row)
{}

std::shared_ptr<ZVBRPaymentAllocation>
ZVBRPaymentAllocation::initForConnectorMap(const std::shared_ptr<GWConnectorMap> &row)
{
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
    for (const auto &row : rowsOfEntityType(estimate->connectorMaps(), entityType())) {
        if (auto allocation = initForConnectorMap(row))
            allocations.append(allocation);
    }
    return allocations;
}

std::shared_ptr<ZVBRPaymentAllocation> ZVBRPaymentAllocation::paymentAllocationWithID(const QVariant &allocationID)
{
    return initForConnectorMap(rowWithID(allocationID, entityType()));
}

void ZVBRPaymentAllocation::updateCMapLinks()
{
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
    return ZVBRPayment::paymentWithID(paymentID());
}

void ZVBRPaymentAllocation::setPayment(ZVBRPayment *payment)
{
    if (!payment)
        return;
    const QVariant id = payment->paymentID();
    if (id.isValid())
        setValue(PaymentIDKey, id);
}

QDateTime ZVBRPaymentAllocation::paymentDate() const
{
    const auto owner = payment();
    return owner ? owner->paymentDate() : QDateTime();
}

QVariant ZVBRPaymentAllocation::documentID() const
{
    return storedID(value(EstimateIDKey));
}

std::shared_ptr<GWEstimate> ZVBRPaymentAllocation::estimate() const
{
    DLPObjectContext *context = objectContext();
    const QVariant id = documentID();
    if (!context || !id.isValid())
        return nullptr;
    return std::dynamic_pointer_cast<GWEstimate>(context->objectForEntityNamed(QStringLiteral("Estimate"), id));
}

void ZVBRPaymentAllocation::setEstimate(const std::shared_ptr<GWEstimate> &estimate)
{
    if (!estimate) {
        if (cMap() && cMap()->estimate())
            cMap()->setEstimate(nullptr);
        return;
    }
    if (!estimate->hasPrimaryKey())
        saveContext(estimate->objectContext());
    if (!estimate->hasPrimaryKey())
        return;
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

Decimal ZVBRPaymentAllocation::allocatedAmount() const
{
    const std::optional<Decimal> amount = decimalFromVariant(value(AllocatedAmountKey));
    return amount ? ZVBRLocalHelper::defaultRoundingHandler().round(*amount) : Decimal();
}

void ZVBRPaymentAllocation::setAllocatedAmount(const std::optional<Decimal> &amount)
{
    setValueAndSave(AllocatedAmountKey, amount && *amount > Decimal() ? toVariant(*amount) : QVariant());
}

QVariant ZVBRPaymentAllocation::valueForKey(const QString &key) const
{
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
    return ZVBRConnectorMapRecord::valueForKey(key);
}
