#pragma once

#include "ZVBRAccountedRecord.h"
#include "ZVBRPDFDocument.h"

#include <QDateTime>
#include <optional>

class Decimal;
class GWEstimate;
class ZVBRDocument;
class ZVBRPayment;

// The part of one payment that settles one sales document, in the payment's currency. The
// row is linked to the document's host estimate, which is how a document's allocations are
// found.
class ZVBRPaymentAllocation : public ZVBRAccountedRecord
{
public:
    static constexpr const char *EntityType = "ZVBRPaymentAllocation";

    explicit ZVBRPaymentAllocation(const QVariantMap &objectData = {});
    // nullptr unless the row is an allocation row of this plug-in.
    static std::shared_ptr<ZVBRPaymentAllocation>
    initForConnectorMap(const std::shared_ptr<GWConnectorMap> &row);

    static QList<std::shared_ptr<ZVBRPaymentAllocation>> allPaymentAllocations();
    // The allocations whose row is linked to the estimate; empty when there are none.
    static QList<std::shared_ptr<ZVBRPaymentAllocation>>
    paymentAllocationsForDocument(const ZVBRDocument &document);
    static QList<std::shared_ptr<ZVBRPaymentAllocation>>
    paymentAllocationsForEstimate(const std::shared_ptr<GWEstimate> &estimate);
    static std::shared_ptr<ZVBRPaymentAllocation>
    paymentAllocationWithID(const QVariant &allocationID);
    // A new saved allocation of no amount, listed on the payment (this wrapper) and the
    // document. nullptr when either is missing, and (after one alert, nothing stored) when
    // their currencies differ.
    static std::shared_ptr<ZVBRPaymentAllocation>
    createAllocationForPayment(ZVBRPayment *payment, const std::shared_ptr<ZVBRDocument> &document);
    // Links every allocation's row to the estimate it names (a repair pass); does not save.
    static void updateCMapLinks();

    // Invalid, without saving or alerting, while an allocation without a row could not be
    // saved (its payment or document missing, or their currencies different).
    QVariant allocationID();

    QVariant paymentID() const;
    std::shared_ptr<ZVBRPayment> payment() const;
    // Stores the payment's ID (the payment is saved when it has none); nullptr changes nothing.
    // The allocation itself is not saved.
    void setPayment(ZVBRPayment *payment);
    // The payment's date, type and currency.
    QDateTime paymentDate() const;
    unsigned typeCode() const;
    QString currencyCode() const;

    // The stored "estimateID"; invalid when unset.
    QVariant documentID() const;
    // The host estimate of the document; nullptr when unset or gone.
    std::shared_ptr<GWEstimate> estimate() const;
    // Stores the estimate's ID (saving its context first when it has none), saves, and links
    // the row to the estimate. nullptr unlinks the row and keeps the stored ID.
    void setEstimate(const std::shared_ptr<GWEstimate> &estimate);

    // A document over the stored estimate; nullptr when unset or gone.
    std::shared_ptr<ZVBRDocument> document() const;
    // As setEstimate with the document's estimate.
    void setDocument(const ZVBRDocument *document);

    // Rounded to 2 places; 0 when unset.
    Decimal allocatedAmount() const;
    // The currency its amount is in, told by a list that knows it (its document's or its
    // payment's), so that reading the amount asks for no payment.
    void setAmountCurrencyCode(const QString &currencyCode);
    // Amounts above 0 are stored, anything else removes the key; then saves.
    void setAllocatedAmount(const std::optional<Decimal> &amount);
    QString allocatedAmountString() const;

    // Refused with an alert while the payment or the document does not resolve (the
    // allocation is then deleted) or while their currencies differ (nothing is stored).
    [[nodiscard]] bool saveChanges() override;
    // Takes the allocation off its payment's and its document's lists, deletes the row and
    // saves, in one step. The wrappers given are the ones edited (the caller's own, so that it
    // does not keep a stale list); a fresh one is read for each not given. false when the
    // database refused it: nothing of it is stored or left pending, and the wrappers given read
    // as stored again.
    [[nodiscard]] bool deleteAllocation(ZVBRPayment *ownerPayment = nullptr,
                                        ZVBRDocument *ownerDocument = nullptr);

    // Marked, booked, or its payment marked by hand.
    bool sentToAccounting() const;

    // The payment's.
    std::optional<ZVBRPDFDocument> pdfDocument();
    QString emailRecipientString() const;

    QVariant valueForKey(const QString &key) const override;

private:
    ZVBRPaymentAllocation(const QVariantMap &objectData,
                          const std::shared_ptr<GWConnectorMap> &row);
    enum class SaveCheck { Passes, Unresolved, CurrenciesDiffer };
    SaveCheck saveCheck() const;
    // Takes the allocation's ID off the lists of its payment and document.
    void removeFromLists(ZVBRPayment *ownerPayment, ZVBRDocument *ownerDocument);

    // The currency its amount is rounded in (its payment's), asked once: a payment's currency
    // does not change while it has allocations.
    mutable std::optional<QString> m_amountCurrencyCode;
};
