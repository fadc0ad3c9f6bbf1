/*
 * Base implementation for the party wrappers. It stores the wrapped host record, answers the
 * shared key-value keys, and supplies empty lists and default balances that subclasses override.
 * valueForKey and balanceStrings call the virtual hooks, so a subclass's overrides drive both.
 */
#include "ZVBRDayliteBridgingObject.h"

#include "DLPObject.h"
#include "Decimal.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"

ZVBRDayliteBridgingObject::ZVBRDayliteBridgingObject() = default;
ZVBRDayliteBridgingObject::~ZVBRDayliteBridgingObject() = default;

QList<std::shared_ptr<ZVBRDocument>> ZVBRDayliteBridgingObject::invoices()
{
    return {};
}

QList<std::shared_ptr<ZVBRDocument>> ZVBRDayliteBridgingObject::supplierOrders()
{
    return {};
}

std::optional<Decimal> ZVBRDayliteBridgingObject::outstandingSaleBalance()
{
    // Returns a default Decimal, never nothing, so a wrapper without documents always has a
    // figure.
    return Decimal();
}

std::optional<Decimal> ZVBRDayliteBridgingObject::outstandingPurchaseBalance()
{
    return Decimal();
}

ZVBRDayliteBridgingObject::BalanceStrings ZVBRDayliteBridgingObject::balanceStrings(bool sales)
{
    const auto formatter = ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(
        ZVBRCurrency::primaryCurrencyCode());
    // Objects that hold documents give their own strings; this one has none to leave out.
    const QString documents = formatter.stringFromNumber(
        (sales ? outstandingSaleBalance() : outstandingPurchaseBalance()).value_or(Decimal()));
    return {documents, formatter.stringFromNumber(Decimal()), documents};
}

std::shared_ptr<DLPObject> ZVBRDayliteBridgingObject::model() const
{
    return m_model;
}

void ZVBRDayliteBridgingObject::setModel(const std::shared_ptr<DLPObject> &model)
{
    m_model = model;
}

QVariant ZVBRDayliteBridgingObject::valueForKey(const QString &key) const
{
    // The hooks fetch and compute afresh; nothing of this object changes.
    auto *self = const_cast<ZVBRDayliteBridgingObject *>(this);
    // An unknown key gives an empty QVariant; subclasses try their own keys first and fall back
    // here.
    if (key == QLatin1String("model"))
        return KVC::wrap(model());
    if (key == QLatin1String("invoices"))
        return wrapList(self->invoices());
    if (key == QLatin1String("supplierOrders"))
        return wrapList(self->supplierOrders());
    if (key == QLatin1String("outstandingSaleBalance"))
        return toVariant(self->outstandingSaleBalance());
    if (key == QLatin1String("outstandingPurchaseBalance"))
        return toVariant(self->outstandingPurchaseBalance());
    return {};
}
