#pragma once

#include "ZVBRConnectorMapRecord.h"

#include <QDateTime>
#include <optional>

class Decimal;
class ZVBRCurrency;
class ZVBRPaymentAllocation;
class ZVBRRetainerPayment;

// Money received from a customer (incoming, type 0, against invoices) or paid to a supplier
// (outgoing, type 1, against supplier orders), recorded against one party (a host person or
// organisation) in one currency. The row is linked to the party (`contact` for a person,
// `organization` for an organisation), which is how a party's payments are found.
class ZVBRPayment : public ZVBRConnectorMapRecord
{
public:
    static constexpr const char *EntityType = "ZVBRPayment";
    enum TypeCode : unsigned { Incoming = 0, Outgoing = 1 };

    // An unsaved payment (no row yet) over the dictionary.
    explicit ZVBRPayment(const QVariantMap &objectData = {});
    // nullptr unless the row is a payment row of this plug-in.
    static std::shared_ptr<ZVBRPayment> initForConnectorMap(const std::shared_ptr<GWConnectorMap> &row);

    static QList<std::shared_ptr<ZVBRPayment>> allPayments();
    // The payments whose row is linked to the person or organisation, in the host's order.
    static QList<std::shared_ptr<ZVBRPayment>> paymentsForContact(const std::shared_ptr<DLPObject> &contact);
    static std::shared_ptr<ZVBRPayment> paymentWithID(const QVariant &paymentID);
    // A new saved payment of the type for the party; nullptr when it cannot be saved.
    static std::shared_ptr<ZVBRPayment> createPaymentForContact(const std::shared_ptr<DLPObject> &contact,
                                                                unsigned typeCode);
    // Links every payment's row to the party it names (a repair pass); does not save.
    static void updateCMapLinks();

    QVariant paymentID() { return recordID(); }

    unsigned typeCode() const;
    void setTypeCode(unsigned typeCode);

    // The party named by "contactStringReferenceIdentifier"; nullptr when unset or gone.
    std::shared_ptr<DLPObject> contact() const;
    QString contactStringReferenceIdentifier() const;
    // Stores the party and links the row to it; nullptr removes the party.
    void setContact(const std::shared_ptr<DLPObject> &contact);

    // Unset (or stored as 0) reads as now, which is then stored and saved.
    QDateTime paymentDate();
    void setPaymentDate(const QDateTime &date);

    // Rounded to 2 places on every read (the stored value is kept as given); 0 when unset.
    Decimal paymentAmount() const;
    // Stores the amount (unrounded; nullopt removes it) and saves.
    void setPaymentAmount(const std::optional<Decimal> &amount);

    // The stored code; when absent, the primary currency code, which is then stored.
    QString currencyCode();
    // Stores the code; an empty code stores the primary currency's.
    void setCurrencyCode(const QString &currencyCode);
    // The retainer's currency while the payment is drawn from a retainer that still exists
    // (a reference to a retainer that is gone is cleared); otherwise that of the stored code,
    // the primary currency when none is stored.
    std::shared_ptr<ZVBRCurrency> currency();
    void setCurrency(const ZVBRCurrency *currency);

    QVariant retainerPaymentID() const;
    void setRetainerPaymentID(const QVariant &retainerPaymentID);
    std::shared_ptr<ZVBRRetainerPayment> retainerPayment() const;

    // The allocations of the stored IDs, in stored order; IDs without a record are skipped.
    QList<std::shared_ptr<ZVBRPaymentAllocation>> paymentAllocations() const;
    QList<qint64> paymentAllocationIDs() const;
    // Append / remove the allocation's ID; saves only when the list changed.
    void addToPaymentAllocations(ZVBRPaymentAllocation &allocation);
    void removeFromPaymentAllocations(ZVBRPaymentAllocation &allocation);

    // The sum of the allocations' (rounded) amounts; 0 without allocations.
    Decimal allocatedAmount() const;
    Decimal unallocatedAmount() const;

    QVariant valueForKey(const QString &key) const override;

private:
    ZVBRPayment(const QVariantMap &objectData, const std::shared_ptr<GWConnectorMap> &row);
    void linkRowToContact(const std::shared_ptr<DLPObject> &contact);
};
