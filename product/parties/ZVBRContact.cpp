/*
 * Wraps a person or organisation record and derives its financial lists and balances on demand.
 * Documents and payments are fetched through the document and payment classes on each call, and
 * balances are built as ZVBRBalanceSum objects in the primary currency. balanceSums is the shared
 * core: it sums the sales or purchase documents, the unallocated incoming or outgoing payments,
 * and their difference. The numeric getters, balanceStrings and valueForKey all read from
 * balanceSums or from unallocatedSum. valueForCategoryKey lets a raw host record answer prefixed
 * category keys by wrapping it and forwarding the stripped key to valueForKey.
 */
#include "ZVBRContact.h"

#include "DLPObject.h"
#include "Decimal.h"
#include "GWContact.h"
#include "GWOrganization.h"
#include "ZVBRBalanceSum.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRPayment.h"
#include "ZVBRRetainerPayment.h"
#include "ZVBRRoundingHandler.h"

namespace {

// Keeps the payments whose type code equals type, in their original order.
QList<std::shared_ptr<ZVBRPayment>> ofType(const QList<std::shared_ptr<ZVBRPayment>> &payments, unsigned type)
{
    QList<std::shared_ptr<ZVBRPayment>> kept;
    for (const auto &payment : payments) {
        if (payment->typeCode() == type)
            kept.append(payment);
    }
    return kept;
}

// The wrapper's keys that the categories on people and organisations offer with "zvbr".
const QStringList &categoryKeys()
{
    // Built once, on first use. valueForCategoryKey accepts only these names after stripping the
    // prefix, so a wrapper key missing from this list, such as model, cannot be reached from a
    // category.
    static const QStringList keys {
        QStringLiteral("invoices"),
        QStringLiteral("outstandingInvoices"),
        QStringLiteral("supplierOrders"),
        QStringLiteral("payments"),
        QStringLiteral("incomingPayments"),
        QStringLiteral("outgoingPayments"),
        QStringLiteral("outstandingSaleBalance"),
        QStringLiteral("outstandingPurchaseBalance"),
        QStringLiteral("outstandingIncomingPaymentBalance"),
        QStringLiteral("outstandingOutgoingPaymentBalance"),
        QStringLiteral("outstandingSaleTotal"),
        QStringLiteral("outstandingPurchaseTotal"),
        QStringLiteral("outstandingSaleBalanceString"),
        QStringLiteral("outstandingPurchaseBalanceString"),
        QStringLiteral("outstandingIncomingPaymentBalanceString"),
        QStringLiteral("outstandingOutgoingPaymentBalanceString"),
        QStringLiteral("outstandingSaleTotalString"),
        QStringLiteral("outstandingPurchaseTotalString"),
        QStringLiteral("retainerPayments"),
    };
    return keys;
}

} // namespace

std::shared_ptr<ZVBRContact> ZVBRContact::contactForObject(const std::shared_ptr<DLPObject> &object)
{
    // A null object or any other record type gives nullptr, since both casts fail.
    if (std::dynamic_pointer_cast<GWContact>(object) || std::dynamic_pointer_cast<GWOrganization>(object))
        return initForModel(object);
    return nullptr;
}

std::shared_ptr<ZVBRContact> ZVBRContact::initForModel(const std::shared_ptr<DLPObject> &model)
{
    if (!model)
        return nullptr;
    // Uses new rather than std::make_shared because the constructor is private.
    std::shared_ptr<ZVBRContact> contact(new ZVBRContact());
    contact->setModel(model);
    return contact;
}

QList<std::shared_ptr<ZVBRDocument>> ZVBRContact::invoices()
{
    return ZVBRDocument::documentsForContact(model(), ZVBRDocument::Invoice);
}

QList<std::shared_ptr<ZVBRDocument>> ZVBRContact::supplierOrders()
{
    QList<std::shared_ptr<ZVBRDocument>> orders;
    // An empty reference returns no orders at once; without this check, a record with no reference
    // would match every order whose supplier also has an empty one.
    const QString reference = model() ? model()->stringReferenceIdentifier() : QString();
    if (reference.isEmpty())
        return orders;
    // Every supplier order of that document type is read and compared by reference identifier, so
    // the cost grows with the total number of orders, not with this party's orders.
    for (const auto &order : ZVBRDocument::documentsForDocumentType(ZVBRDocument::SupplierOrder)) {
        const auto supplier = order->primaryContact();
        if (supplier && supplier->stringReferenceIdentifier() == reference)
            orders.append(order);
    }
    return orders;
}

QList<std::shared_ptr<ZVBRDocument>> ZVBRContact::outstandingInvoices()
{
    return ZVBRBalanceSum::documentsWithMoneyDue(invoices());
}

std::optional<Decimal> ZVBRContact::outstandingSaleBalance()
{
    ZVBRBalanceSum sum(ZVBRBalanceSum::Rounding::Once);
    // All invoices are added, not only those with money due; with no estimate ID given, none is
    // excluded.
    sum.addDocuments(invoices());
    return sum.wholeAmountInCurrency(ZVBRCurrency::primaryCurrencyCode());
}

std::optional<Decimal> ZVBRContact::outstandingPurchaseBalance()
{
    ZVBRBalanceSum sum(ZVBRBalanceSum::Rounding::Once);
    sum.addDocuments(supplierOrders());
    return sum.wholeAmountInCurrency(ZVBRCurrency::primaryCurrencyCode());
}

QList<std::shared_ptr<ZVBRPayment>> ZVBRContact::payments() const
{
    return ZVBRPayment::paymentsForContact(model());
}

QList<std::shared_ptr<ZVBRPayment>> ZVBRContact::incomingPayments() const
{
    return ofType(payments(), ZVBRPayment::Incoming);
}

QList<std::shared_ptr<ZVBRPayment>> ZVBRContact::outgoingPayments() const
{
    return ofType(payments(), ZVBRPayment::Outgoing);
}

ZVBRBalanceSum ZVBRContact::unallocatedSum(const QList<std::shared_ptr<ZVBRPayment>> &payments)
{
    ZVBRBalanceSum sum(ZVBRBalanceSum::Rounding::Once);
    for (const auto &payment : payments) {
        // A payment drawn on a retainer is in the retainer's currency.
        const auto currency = payment->currency();
        // No kept rate is passed, so each payment converts at its currency's rate; an
        // unconvertible payment lands in the sum's per-currency entries.
        sum.addAmount(payment->unallocatedAmount(),
                      currency ? currency->currencyCode() : payment->currencyCode());
    }
    return sum;
}

ZVBRContact::BalanceSums ZVBRContact::balanceSums(bool sales) const
{
    // invoices and supplierOrders are non-const virtuals; calling them through self does not
    // change this object.
    auto *self = const_cast<ZVBRContact *>(this);
    // The braces initialise the fields in the struct's order: documents, payments, total. total
    // starts empty and is filled only after documents is complete.
    BalanceSums sums {ZVBRBalanceSum(ZVBRBalanceSum::Rounding::Once),
                      unallocatedSum(sales ? incomingPayments() : outgoingPayments()),
                      ZVBRBalanceSum(ZVBRBalanceSum::Rounding::Once)};
    sums.documents.addDocuments(sales ? self->invoices() : self->supplierOrders());
    // total is documents less payments, built with addSum, which carries unconverted entries too:
    // documents of 500 with JPY 5000 unconverted, less payments of 200, gives 300 with JPY 5000
    // beside it. addSum does not round, so total is still rounded once, when it is answered.
    sums.total.addSum(sums.documents);
    sums.total.addSum(sums.payments, true);
    return sums;
}

ZVBRContact::BalanceStrings ZVBRContact::balanceStrings(bool sales)
{
    // All three strings are in the primary currency, and each carries its own unconverted amounts.
    const BalanceSums sums = balanceSums(sales);
    const QString primary = ZVBRCurrency::primaryCurrencyCode();
    return {sums.documents.stringInCurrency(primary), sums.payments.stringInCurrency(primary),
            sums.total.stringInCurrency(primary)};
}

std::optional<Decimal> ZVBRContact::outstandingIncomingPaymentBalance() const
{
    // Goes straight to unallocatedSum, so no documents are fetched for these figures.
    return unallocatedSum(incomingPayments())
        .wholeAmountInCurrency(ZVBRCurrency::primaryCurrencyCode());
}

std::optional<Decimal> ZVBRContact::outstandingOutgoingPaymentBalance() const
{
    return unallocatedSum(outgoingPayments())
        .wholeAmountInCurrency(ZVBRCurrency::primaryCurrencyCode());
}

std::optional<Decimal> ZVBRContact::outstandingSaleTotal()
{
    // Builds all three sums, documents and payments included, just to read the total.
    return balanceSums(true).total.wholeAmountInCurrency(ZVBRCurrency::primaryCurrencyCode());
}

std::optional<Decimal> ZVBRContact::outstandingPurchaseTotal()
{
    return balanceSums(false).total.wholeAmountInCurrency(ZVBRCurrency::primaryCurrencyCode());
}

QList<std::shared_ptr<ZVBRRetainerPayment>> ZVBRContact::retainerPayments() const
{
    return ZVBRRetainerPayment::retainerPaymentsForObject(model());
}

QVariant ZVBRContact::valueForCategoryKey(const DLPObject &record, const QString &key, bool *handled)
{
    *handled = false;
    if (!key.startsWith(QLatin1String("zvbr")) || key.size() < 5)
        return {};
    // A key needs the prefix and at least one more character. The fifth character is lowered, so
    // "zvbrOutstandingSaleBalance" becomes "outstandingSaleBalance" and "zvbrPayments" becomes
    // "payments".
    const QString wrapperKey = key.mid(4, 1).toLower() + key.mid(5);
    if (!categoryKeys().contains(wrapperKey))
        return {};
    *handled = true;
    // *handled is already true here, so the wrapper's answer stands even when it is an empty
    // QVariant. The wrapper is built over the record itself, through its shared owner.
    const auto party = initForModel(std::const_pointer_cast<DLPObject>(record.shared_from_this()));
    return party->valueForKey(wrapperKey);
}

QVariant ZVBRContact::valueForKey(const QString &key) const
{
    auto *self = const_cast<ZVBRContact *>(this);
    // Checked before the figures table; it answers only the invoices with money due.
    if (key == QLatin1String("outstandingInvoices"))
        return wrapList(self->outstandingInvoices());
    // The figures give none where a part cannot be converted; their texts show that part
    // beside the figure in its own currency.
    static const QHash<QString, std::pair<bool, int>> figures {
        {QStringLiteral("outstandingSaleBalance"), {true, 0}},
        {QStringLiteral("outstandingIncomingPaymentBalance"), {true, 1}},
        {QStringLiteral("outstandingSaleTotal"), {true, 2}},
        {QStringLiteral("outstandingPurchaseBalance"), {false, 0}},
        {QStringLiteral("outstandingOutgoingPaymentBalance"), {false, 1}},
        {QStringLiteral("outstandingPurchaseTotal"), {false, 2}},
    };
    // Each figure key maps to (sales, which sum): 0 for documents, 1 for payments, 2 for total. A
    // key ending in "String" is looked up with those six characters chopped, so
    // "outstandingSaleTotalString" finds (true, 2) and answers text.
    const bool isText = key.endsWith(QLatin1String("String"));
    const auto figure = figures.constFind(isText ? key.chopped(6) : key);
    if (figure != figures.cend()) {
        // These keys are answered here before the base class sees them, so for a contact
        // outstandingSaleBalance by key comes from balanceSums, not from the virtual getter; both
        // use the invoices and Once rounding.
        const BalanceSums sums = balanceSums(figure->first);
        const ZVBRBalanceSum &sum = figure->second == 0 ? sums.documents
            : figure->second == 1                       ? sums.payments
                                                        : sums.total;
        const QString primary = ZVBRCurrency::primaryCurrencyCode();
        if (isText)
            return sum.stringInCurrency(primary);
        const auto whole = sum.wholeAmountInCurrency(primary);
        // When there is no whole figure, the answer is an invalid QVariant, which is distinct from
        // a zero figure.
        return whole ? toVariant(*whole) : QVariant();
    }
    if (key == QLatin1String("payments"))
        return wrapList(payments());
    if (key == QLatin1String("incomingPayments"))
        return wrapList(incomingPayments());
    if (key == QLatin1String("outgoingPayments"))
        return wrapList(outgoingPayments());
    if (key == QLatin1String("retainerPayments"))
        return wrapList(retainerPayments());
    // Any other key, including model, invoices and supplierOrders, goes to the base class.
    return ZVBRDayliteBridgingObject::valueForKey(key);
}
