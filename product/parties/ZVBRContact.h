#pragma once

#include "ZVBRBalanceSum.h"
#include "ZVBRDayliteBridgingObject.h"

#include <QString>

class ZVBRPayment;
class ZVBRRetainerPayment;

// A host person or organisation seen as a financial party: the invoices sent to it, the
// supplier orders placed with it, its payments and retainers, and its balances in the
// primary currency. Holds only the record; every list and figure is fetched afresh.
class ZVBRContact : public ZVBRDayliteBridgingObject
{
public:
    // A person or an organisation; nullptr for anything else.
    static std::shared_ptr<ZVBRContact> contactForObject(const std::shared_ptr<DLPObject> &object);
    // nullptr for no record.
    static std::shared_ptr<ZVBRContact> initForModel(const std::shared_ptr<DLPObject> &model);

    // Invoices addressed to the party.
    QList<std::shared_ptr<ZVBRDocument>> invoices() override;
    // Every supplier order of the database whose primary party is this very record.
    QList<std::shared_ptr<ZVBRDocument>> supplierOrders() override;
    // The invoices with money still due (an overpaid one is not).
    QList<std::shared_ptr<ZVBRDocument>> outstandingInvoices();

    // What is due on every invoice (overpaid ones lower it) and on every supplier order, in
    // the primary currency, rounded once. A document that cannot be converted (no rate of its
    // own nor of its currency) leaves no figure; balanceStrings shows it.
    std::optional<Decimal> outstandingSaleBalance() override;
    std::optional<Decimal> outstandingPurchaseBalance() override;

    QList<std::shared_ptr<ZVBRPayment>> payments() const;
    QList<std::shared_ptr<ZVBRPayment>> incomingPayments() const;
    QList<std::shared_ptr<ZVBRPayment>> outgoingPayments() const;
    // What is not allocated of the incoming (outgoing) payments, in the primary currency,
    // rounded once. A payment in a currency without a rate cannot be converted: there is then
    // no figure, and balanceStrings shows it in its own currency.
    [[nodiscard]] std::optional<Decimal> outstandingIncomingPaymentBalance() const;
    [[nodiscard]] std::optional<Decimal> outstandingOutgoingPaymentBalance() const;
    // The balance less the money received (paid) but not yet allocated; nothing when a part
    // of either cannot be converted.
    [[nodiscard]] std::optional<Decimal> outstandingSaleTotal();
    [[nodiscard]] std::optional<Decimal> outstandingPurchaseTotal();

    // In the primary currency, payments not yet allocated included.
    BalanceStrings balanceStrings(bool sales) override;

    QList<std::shared_ptr<ZVBRRetainerPayment>> retainerPayments() const;

    QVariant valueForKey(const QString &key) const override;

    // The person and organisation categories by key: "zvbrOutstandingSaleBalance" on the
    // record answers what "outstandingSaleBalance" answers on its wrapper; *handled stays
    // false for other keys.
    static QVariant valueForCategoryKey(const DLPObject &record, const QString &key, bool *handled);

    // The unallocated amounts of the payments, each in its currency.
    static ZVBRBalanceSum unallocatedSum(const QList<std::shared_ptr<ZVBRPayment>> &payments);

private:
    // The outstanding invoices (supplier orders), the payments not yet allocated, and the
    // documents less the payments.
    struct BalanceSums
    {
        ZVBRBalanceSum documents;
        ZVBRBalanceSum payments;
        ZVBRBalanceSum total;
    };
    BalanceSums balanceSums(bool sales) const;

    ZVBRContact() = default;
};
