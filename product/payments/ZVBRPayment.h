#pragma once

#include "ZVBRAccountedRecord.h"
#include "ZVBRPDFDocument.h"

#include <QDateTime>
#include <QHash>
#include <functional>
#include <optional>

class Decimal;
class ZVBRCurrency;
class ZVBRDocument;
class ZVBRPaymentAllocation;
class ZVBRPaymentMethod;
class ZVBRRetainerPayment;

// Money received from a customer (incoming, type 0, against invoices) or paid to a supplier
// (outgoing, type 1, against supplier orders), recorded against one party (a host person or
// organisation) in one currency. The row is linked to the party (`contact` for a person,
// `organization` for an organisation), which is how a party's payments are found.
class ZVBRPayment : public ZVBRAccountedRecord
{
public:
    static constexpr const char *EntityType = "ZVBRPayment";
    enum TypeCode : unsigned { Incoming = 0, Outgoing = 1 };

    // An unsaved payment (no row yet) over the dictionary.
    explicit ZVBRPayment(const QVariantMap &objectData = {});
    // nullptr unless the row is a payment row of this plug-in.
    static std::shared_ptr<ZVBRPayment>
    initForConnectorMap(const std::shared_ptr<GWConnectorMap> &row);

    static QList<std::shared_ptr<ZVBRPayment>> allPayments();
    // The payments whose row is linked to the person or organisation, in the host's order.
    static QList<std::shared_ptr<ZVBRPayment>>
    paymentsForContact(const std::shared_ptr<DLPObject> &contact);
    static std::shared_ptr<ZVBRPayment> paymentWithID(const QVariant &paymentID);
    // A new saved payment of the type for the party; nullptr when it cannot be saved.
    static std::shared_ptr<ZVBRPayment>
    createPaymentForContact(const std::shared_ptr<DLPObject> &contact, unsigned typeCode);
    // A new payment for an invoice or supplier order, drawn from a retainer, or both: the
    // party, currency and amount come from the retainer when one is given (the smaller of
    // the invoice's balance and what is left on the retainer for an invoice that fits it),
    // else from the document, which then gets an allocation of the whole amount. nullptr
    // (after an alert) for another document type, a missing party or an empty retainer.
    static std::shared_ptr<ZVBRPayment>
    createPaymentForDocument(const std::shared_ptr<ZVBRDocument> &document,
                             const std::shared_ptr<ZVBRRetainerPayment> &retainer);
    // A new payment for an invoice or supplier order, drawn from a retainer, or both, that its
    // user is about to confirm in the payment editor: stored with the party, the currency, its
    // place on the retainer and an allocation to the document (as createPaymentForDocument
    // would make them), but no amount, so that nothing is held against other users, on the
    // document or on the retainer, before its user confirms it. It offers (offeredAmount) the
    // amount createPaymentForDocument would make now. nullptr (after an alert) for another
    // document type, a missing party or an empty retainer.
    static std::shared_ptr<ZVBRPayment>
    offerPaymentForDocument(const std::shared_ptr<ZVBRDocument> &document,
                            const std::shared_ptr<ZVBRRetainerPayment> &retainer = nullptr);
    // Links every payment's row to the party it names (a repair pass); does not save.
    static void updateCMapLinks();

    // Opens the payment editor through the presenter the screens install; without one,
    // logs and completes with 0.
    using EditorPresenter
        = std::function<void(const std::shared_ptr<ZVBRPayment> &, std::function<void(qint64)>)>;
    static void setEditorPresenter(EditorPresenter presenter);
    static void showEditDialog(const std::shared_ptr<ZVBRPayment> &payment,
                               std::function<void(qint64)> completion = {});

    QVariant paymentID() { return recordID(); }

    unsigned typeCode() const;
    void setTypeCode(unsigned typeCode);

    // The party named by "contactStringReferenceIdentifier"; nullptr when unset or gone.
    std::shared_ptr<DLPObject> contact() const;
    QString contactStringReferenceIdentifier() const;
    // Stores the party and links the row to it; nullptr removes the party. False when the
    // database refused the write.
    bool setContact(const std::shared_ptr<DLPObject> &contact);
    // The party and the currency a user changes in the editor: only while the payment is
    // neither allocated nor drawn on a retainer as stored now, read again under the payment's
    // lock, since another user may have allocated it meanwhile: Held, changing nothing, when
    // it is; Refused, changing nothing, when the database refuses the write.
    GuardedChange changeContact(const std::shared_ptr<DLPObject> &contact);
    GuardedChange changeCurrencyCode(const QString &currencyCode);

    // Unset (or stored as 0) reads as now, which is then stored and saved.
    QDateTime paymentDate();
    // False when the database refused the write.
    bool setPaymentDate(const QDateTime &date);

    // Rounded to 2 places on every read (the stored value is kept as given); 0 when unset.
    Decimal paymentAmount() const;
    // Stores the amount (unrounded; nullopt removes it), spreads it over the allocations in
    // their order (each up to what its document can still take; allocations reached once
    // nothing is left are deleted) and saves. What the documents can take is read under their
    // locks, as stored when the payment is saved; the user is told when it is less than they
    // owed a moment before, because another payment was applied to them meanwhile.
    void setPaymentAmount(const std::optional<Decimal> &amount);
    // An amount a user typed for the payment: set as setPaymentAmount does, but a payment drawn
    // from a retainer takes no more than the retainer still holds when it is saved (read under
    // the retainer's lock; the user is told when another draw took it meanwhile, or when the
    // database refuses the write). Returns the amount stored.
    Decimal recordPaymentAmount(const Decimal &amount);
    // A new allocation of what is left of the payment to the document, up to what the document
    // owes: both read under their locks when it is saved, so that users allocating to one
    // document or from one payment at once never apply more than there is, and told when it
    // is less than they saw. nullptr (after an alert) when the currencies differ or it cannot
    // be saved.
    std::shared_ptr<ZVBRPaymentAllocation>
    allocateToDocument(const std::shared_ptr<ZVBRDocument> &document);
    // The amount a new payment offers its user until they confirm one (by typing an amount,
    // by accepting this one or by allocating it elsewhere); nullopt once confirmed. Held by
    // this wrapper only.
    std::optional<Decimal> offeredAmount() const;
    // The user took the amount offered: it is recorded (recordPaymentAmount) and applied to the
    // document it was offered for, as far as that owes now. Nothing without an offer.
    void acceptOfferedAmount();
    // While an amount is on offer: what accepting it would apply to each allocation (by its ID),
    // as the documents owe now; empty without an offer. Nothing of it is stored yet.
    QHash<qint64, Decimal> offeredAllocations() const;
    QString paymentAmountString();
    QString unallocatedAmountString();
    // An amount written by the currency formatter of the payment's currency.
    QString amountString(const Decimal &amount);

    // A drawn payment reports the retainer's method. Otherwise the stored one; with none
    // stored, the first active method, which is then stored. nullptr without any.
    std::shared_ptr<ZVBRPaymentMethod> paymentMethod();
    QVariant paymentMethodID();
    // False when the database refused the write.
    bool setPaymentMethod(const ZVBRPaymentMethod *method);
    bool setPaymentMethodID(const QVariant &paymentMethodID);

    // The stored code; when absent, the primary currency code, which is then stored.
    QString currencyCode();
    // The code its amounts are read in, as stored (the primary currency's when none): what
    // they are rounded to, and never written by reading it.
    QString amountCurrencyCode() const;
    // Stores the code; an empty code stores the primary currency's.
    // False when the database refused the write.
    bool setCurrencyCode(const QString &currencyCode);
    // Stores the code it reads as the primary currency's while it stores none, so that a
    // change of the primary leaves it in the currency it was recorded in. False when refused.
    [[nodiscard]] bool keepCurrencyCode(const QString &primaryCodeInForce);
    // The retainer's currency while the payment is drawn from a retainer that still exists
    // (a reference to a retainer that is gone is cleared); otherwise that of the stored code,
    // the primary currency when none is stored.
    std::shared_ptr<ZVBRCurrency> currency();
    void setCurrency(const ZVBRCurrency *currency);

    QVariant retainerPaymentID() const;
    void setRetainerPaymentID(const QVariant &retainerPaymentID);
    std::shared_ptr<ZVBRRetainerPayment> retainerPayment() const;

    // The allocations of the stored IDs, in stored order; IDs without a record, and records
    // that belong to another payment, are skipped.
    QList<std::shared_ptr<ZVBRPaymentAllocation>> paymentAllocations() const;
    QList<qint64> paymentAllocationIDs() const;
    // Append / remove the allocation's ID; saves only when the list changed.
    void addToPaymentAllocations(ZVBRPaymentAllocation &allocation);
    void removeFromPaymentAllocations(ZVBRPaymentAllocation &allocation);

    // The sum of the allocations' (rounded) amounts; 0 without allocations.
    Decimal allocatedAmount() const;
    Decimal unallocatedAmount() const;

    // The documents of the allocations, in allocation order.
    QList<std::shared_ptr<ZVBRDocument>> documents() const;
    // The allocated documents, then the party's other outstanding invoices in the payment's
    // currency (only those of the retainer project's opportunity for a payment drawn from a
    // retainer held for a project).
    QList<std::shared_ptr<ZVBRDocument>> availableDocuments();

    // Takes the payment off its retainer, deletes its allocations and then its row.
    void deletePayment();
    // When an editor closes: no amount deletes the payment; an amount with nothing allocated
    // asks whether to save or delete; one with something allocated is saved. Nothing is
    // allocated or moved: what stays unallocated stays so until a user applies it. A save the
    // database refuses is told.
    void checkPaymentForSave();
    // What the user is told of a write the database refused.
    static QString refusedSaveMessage() { return QStringLiteral("The payment could not be saved."); }

    // Marked, booked, or every allocation sent (so a payment without allocations counts).
    bool sentToAccounting() const;

    // The payment rendered by the first one-print "Payment" template into "Payment.pdf" in
    // the temporary folder (overwritten each time), titled "Payment"; nullopt without a
    // template or when it cannot be made (logged).
    std::optional<ZVBRPDFDocument> pdfDocument();
    // The party's default e-mail address; empty when it has none.
    QString emailRecipientString() const;

    // Also drops allocation IDs that no longer name an allocation of this payment, so that a
    // wrapper read before a delete cannot bring a deleted allocation back.
    [[nodiscard]] bool saveChanges() override;

    QVariant valueForKey(const QString &key) const override;

private:
    ZVBRPayment(const QVariantMap &objectData, const std::shared_ptr<GWConnectorMap> &row);
    void linkRowToContact(const std::shared_ptr<DLPObject> &contact);
    // Spreads the (rounded) amount over the allocations, each capped by what its document can
    // still take (read from the wrapper among `locked` when one is there); does not save the
    // payment. Returns what was applied; with `write` false only works it out.
    Decimal spreadAmountOverAllocations(const QList<std::shared_ptr<ZVBRDocument>> &locked,
                                        bool write = true);
    // `acceptingOffer`: the amount is the one offered, which the user did not type: a retainer
    // that holds less of it now than when it was offered cuts it under its lock, and says so.
    Decimal applyPaymentAmount(const std::optional<Decimal> &amount, bool withinRetainer,
                               bool acceptingOffer = false);
    // Runs the change under this payment's lock unless the payment is allocated or drawn.
    // `change` answers whether its write went through.
    GuardedChange changeWhileFree(const std::function<bool()> &change);
    // Inside an action: locks this payment's row and then its documents' rows in key order (the
    // order every user takes them in), reading them afresh; the documents go to `locked`.
    bool lockWithDocuments(QList<std::shared_ptr<ZVBRDocument>> *locked, QString *error);
    bool ownsAllocation(const ZVBRPaymentAllocation &allocation) const;

    // What offerPaymentForDocument offered, until its user confirms an amount.
    std::shared_ptr<const Decimal> m_offeredAmount;
};
