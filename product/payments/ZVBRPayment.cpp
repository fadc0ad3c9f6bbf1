#include "ZVBRPayment.h"

#include "Clock.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "GWContact.h"
#include "GWOrganization.h"
#include "ReferenceDate.h"
#include "ZVBRCurrency.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRRetainerPayment.h"
#include "ZVBRRoundingHandler.h"

namespace {

const QString TypeCodeKey = QStringLiteral("typeCode");
const QString ContactKey = QStringLiteral("contactStringReferenceIdentifier");
const QString PaymentDateKey = QStringLiteral("paymentDate");
const QString PaymentAmountKey = QStringLiteral("paymentAmount");
const QString CurrencyCodeKey = QStringLiteral("currencyCode");
const QString AllocationIDsKey = QStringLiteral("paymentAllocationIDs");
const QString RetainerPaymentIDKey = QStringLiteral("retainerPaymentID");

QString entityType()
{
    return QString::fromLatin1(ZVBRPayment::EntityType);
}

} // namespace

ZVBRPayment::ZVBRPayment(const QVariantMap &objectData)
    : ZVBRConnectorMapRecord(entityType(), objectData, nullptr)
{}

ZVBRPayment::ZVBRPayment(const QVariantMap &objectData, const std::shared_ptr<GWConnectorMap> &row)
    : ZVBRConnectorMapRecord(entityType(), objectData, row)
{}

std::shared_ptr<ZVBRPayment> ZVBRPayment::initForConnectorMap(const std::shared_ptr<GWConnectorMap> &row)
{
    if (!isRowOfEntityType(row.get(), entityType()))
        return nullptr;
    return std::shared_ptr<ZVBRPayment>(new ZVBRPayment(zvbrJSONDictionaryForForeignID(*row), row));
}

QList<std::shared_ptr<ZVBRPayment>> ZVBRPayment::allPayments()
{
    QList<std::shared_ptr<ZVBRPayment>> payments;
    for (const auto &row : allRowsOfEntityType(entityType())) {
        if (auto payment = initForConnectorMap(row))
            payments.append(payment);
    }
    return payments;
}

QList<std::shared_ptr<ZVBRPayment>> ZVBRPayment::paymentsForContact(const std::shared_ptr<DLPObject> &contact)
{
    QList<std::shared_ptr<ZVBRPayment>> payments;
    if (!contact)
        return payments;
    for (const auto &row : rowsOfEntityType(contact->connectorMaps(), entityType())) {
        if (auto payment = initForConnectorMap(row))
            payments.append(payment);
    }
    return payments;
}

std::shared_ptr<ZVBRPayment> ZVBRPayment::paymentWithID(const QVariant &paymentID)
{
    return initForConnectorMap(rowWithID(paymentID, entityType()));
}

std::shared_ptr<ZVBRPayment> ZVBRPayment::createPaymentForContact(const std::shared_ptr<DLPObject> &contact,
                                                                  unsigned typeCode)
{
    auto payment = std::make_shared<ZVBRPayment>();
    payment->setTypeCode(typeCode);
    payment->setContact(contact);
    if (!payment->paymentID().isValid())
        return nullptr;
    return payment;
}

void ZVBRPayment::updateCMapLinks()
{
    for (const auto &payment : allPayments()) {
        if (auto contact = payment->contact())
            payment->linkRowToContact(contact);
    }
}

unsigned ZVBRPayment::typeCode() const
{
    const qint64 code = intValue(TypeCodeKey, 0);
    return code < 0 ? 0u : unsigned(code);
}

void ZVBRPayment::setTypeCode(unsigned typeCode)
{
    setValueAndSave(TypeCodeKey, qint64(typeCode));
}

QString ZVBRPayment::contactStringReferenceIdentifier() const
{
    return value(ContactKey).toString();
}

std::shared_ptr<DLPObject> ZVBRPayment::contact() const
{
    const QString reference = contactStringReferenceIdentifier();
    DLPObjectContext *context = objectContext();
    if (reference.isEmpty() || !context)
        return nullptr;
    return context->objectForStringReferenceIdentifier(reference);
}

void ZVBRPayment::linkRowToContact(const std::shared_ptr<DLPObject> &contact)
{
    const auto row = cMap();
    if (!row)
        return;
    // A row points at one party only: changing the party must not leave it listed under the
    // previous one as well.
    auto person = std::dynamic_pointer_cast<GWContact>(contact);
    auto organization = std::dynamic_pointer_cast<GWOrganization>(contact);
    if (!person && !organization)
        return;
    if (row->contact() != person)
        row->setContact(person);
    if (row->organization() != organization)
        row->setOrganization(organization);
}

void ZVBRPayment::setContact(const std::shared_ptr<DLPObject> &contact)
{
    if (!contact) {
        setValueAndSave(ContactKey, {});
        return;
    }
    if (!contact->hasPrimaryKey())
        saveContext(contact->objectContext());
    setValue(ContactKey, contact->stringReferenceIdentifier());
    if (!cMap())
        saveChanges();
    linkRowToContact(contact);
    saveChanges();
}

QDateTime ZVBRPayment::paymentDate()
{
    const qint64 seconds = intValue(PaymentDateKey, 0);
    if (seconds == 0) {
        setPaymentDate(Clock::current().now());
        return ReferenceDate::dateFromWholeSeconds(qint32(intValue(PaymentDateKey, 0)));
    }
    return ReferenceDate::dateFromWholeSeconds(qint32(seconds));
}

void ZVBRPayment::setPaymentDate(const QDateTime &date)
{
    setValueAndSave(PaymentDateKey, qint64(ReferenceDate::wholeSecondsFromDate(date)));
}

Decimal ZVBRPayment::paymentAmount() const
{
    const std::optional<Decimal> amount = decimalFromVariant(value(PaymentAmountKey));
    return amount ? ZVBRLocalHelper::defaultRoundingHandler().round(*amount) : Decimal();
}

void ZVBRPayment::setPaymentAmount(const std::optional<Decimal> &amount)
{
    setValueAndSave(PaymentAmountKey, amount ? toVariant(*amount) : QVariant());
}

QString ZVBRPayment::currencyCode()
{
    const QString code = value(CurrencyCodeKey).toString();
    if (!code.isEmpty())
        return code;
    const QString primary = ZVBRCurrency::primaryCurrencyCode();
    if (!primary.isEmpty())
        setValueAndSave(CurrencyCodeKey, primary);
    return primary;
}

void ZVBRPayment::setCurrencyCode(const QString &currencyCode)
{
    setValueAndSave(CurrencyCodeKey, currencyCode.isEmpty() ? ZVBRCurrency::primaryCurrencyCode() : currencyCode);
}

std::shared_ptr<ZVBRCurrency> ZVBRPayment::currency()
{
    if (retainerPaymentID().isValid()) {
        if (auto retainer = retainerPayment())
            return retainer->currency();
        setValueAndSave(RetainerPaymentIDKey, {});
    }
    const QString code = value(CurrencyCodeKey).toString();
    return ZVBRCurrency::currencyWithCode(code.isEmpty() ? ZVBRCurrency::primaryCurrencyCode() : code);
}

void ZVBRPayment::setCurrency(const ZVBRCurrency *currency)
{
    setCurrencyCode(currency ? currency->currencyCode() : QString());
}

QVariant ZVBRPayment::retainerPaymentID() const
{
    const std::optional<Decimal> id = decimalFromVariant(value(RetainerPaymentIDKey));
    if (!id || !id->toInt64())
        return {};
    return *id->toInt64();
}

void ZVBRPayment::setRetainerPaymentID(const QVariant &retainerPaymentID)
{
    setValueAndSave(RetainerPaymentIDKey, retainerPaymentID);
}

std::shared_ptr<ZVBRRetainerPayment> ZVBRPayment::retainerPayment() const
{
    return ZVBRRetainerPayment::retainerPaymentWithID(retainerPaymentID());
}

QList<qint64> ZVBRPayment::paymentAllocationIDs() const
{
    return idList(AllocationIDsKey);
}

QList<std::shared_ptr<ZVBRPaymentAllocation>> ZVBRPayment::paymentAllocations() const
{
    QList<std::shared_ptr<ZVBRPaymentAllocation>> allocations;
    for (qint64 id : paymentAllocationIDs()) {
        if (auto allocation = ZVBRPaymentAllocation::paymentAllocationWithID(id))
            allocations.append(allocation);
    }
    return allocations;
}

void ZVBRPayment::addToPaymentAllocations(ZVBRPaymentAllocation &allocation)
{
    const QVariant id = allocation.allocationID();
    if (!id.isValid())
        return;
    QList<qint64> ids = paymentAllocationIDs();
    if (ids.contains(id.toLongLong()))
        return;
    ids.append(id.toLongLong());
    setIDList(AllocationIDsKey, ids);
    saveChanges();
}

void ZVBRPayment::removeFromPaymentAllocations(ZVBRPaymentAllocation &allocation)
{
    if (!allocation.cMap() || !allocation.cMap()->hasPrimaryKey())
        return;
    QList<qint64> ids = paymentAllocationIDs();
    if (!ids.removeAll(allocation.cMap()->primaryKey()))
        return;
    setIDList(AllocationIDsKey, ids);
    saveChanges();
}

Decimal ZVBRPayment::allocatedAmount() const
{
    Decimal sum;
    for (const auto &allocation : paymentAllocations())
        sum += allocation->allocatedAmount();
    return sum;
}

Decimal ZVBRPayment::unallocatedAmount() const
{
    return paymentAmount() - allocatedAmount();
}

QVariant ZVBRPayment::valueForKey(const QString &key) const
{
    if (key == QLatin1String("paymentID"))
        return cMap() ? cMap()->connectorMapID() : QVariant();
    if (key == TypeCodeKey)
        return qint64(typeCode());
    if (key == ContactKey)
        return contactStringReferenceIdentifier();
    if (key == QLatin1String("contact"))
        return KVC::wrap(contact());
    if (key == PaymentDateKey)
        return ReferenceDate::dateFromWholeSeconds(qint32(intValue(PaymentDateKey, 0)));
    if (key == PaymentAmountKey)
        return toVariant(paymentAmount());
    if (key == QLatin1String("allocatedAmount"))
        return toVariant(allocatedAmount());
    if (key == QLatin1String("unallocatedAmount"))
        return toVariant(unallocatedAmount());
    if (key == CurrencyCodeKey) {
        const QString code = value(CurrencyCodeKey).toString();
        return code.isEmpty() ? ZVBRCurrency::primaryCurrencyCode() : code;
    }
    if (key == RetainerPaymentIDKey)
        return retainerPaymentID();
    return ZVBRConnectorMapRecord::valueForKey(key);
}
