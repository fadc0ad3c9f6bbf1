#pragma once

#include "ZVBRConnectorMapRecord.h"

#include <QDateTime>
#include <optional>

class Decimal;
class GWProject;
class ZVBRCurrency;
class ZVBRPayment;
class ZVBRPaymentMethod;

// Money a customer pays in advance, held for a person or organisation and optionally for one
// of its projects, and drawn down by ordinary payments. The party and the project are links
// of the row itself (`contact` or `organization`, and `project`), not dictionary keys.
class ZVBRRetainerPayment : public ZVBRConnectorMapRecord
{
public:
    static constexpr const char *EntityType = "ZVBRRetainerPayment";

    explicit ZVBRRetainerPayment(const QVariantMap &objectData = {});
    // nullptr unless the row is a retainer row of this plug-in.
    static std::shared_ptr<ZVBRRetainerPayment>
    initForConnectorMap(const std::shared_ptr<GWConnectorMap> &row);

    // The retainers whose row is linked to the record (a person, organisation, opportunity or
    // project); unless `exclusive`, for a project also the retainers of its organisations and
    // then of its people that are held for no project. Sorted by payment date, ascending.
    static QList<std::shared_ptr<ZVBRRetainerPayment>>
    retainerPaymentsForObject(const std::shared_ptr<DLPObject> &object, bool exclusive = false);
    static QList<std::shared_ptr<ZVBRRetainerPayment>> allRetainerPayments();
    // nullptr for no ID, a missing row or a row of another kind.
    static std::shared_ptr<ZVBRRetainerPayment>
    retainerPaymentWithID(const QVariant &retainerPaymentID);
    // A new saved retainer for the party and project. Without a party but with a project, the
    // party is the project's billing party. nullptr when it cannot be saved.
    static std::shared_ptr<ZVBRRetainerPayment>
    createRetainerPaymentForContact(const std::shared_ptr<DLPObject> &contact,
                                    const std::shared_ptr<GWProject> &project);

    QVariant retainerPaymentID() { return recordID(); }

    // The linked organisation, else the linked person.
    std::shared_ptr<DLPObject> contact() const;
    QString contactStringReferenceIdentifier() const;
    // Links the row to the party (saving first when there is no row); nullptr changes nothing.
    void setContact(const std::shared_ptr<DLPObject> &contact);
    std::shared_ptr<GWProject> project() const;
    void setProject(const std::shared_ptr<GWProject> &project);

    // Unset (or stored as 0) reads as now, which is then stored and saved.
    QDateTime paymentDate();
    // False when the database refused the write.
    bool setPaymentDate(const QDateTime &date);

    // The stored method; nullptr when none is stored.
    std::shared_ptr<ZVBRPaymentMethod> paymentMethod() const;
    // False when the database refused the write.
    bool setPaymentMethod(const ZVBRPaymentMethod *method);

    // Not rounded; 0 when unset.
    Decimal paymentAmount() const;
    // Zero or nullopt removes the amount.
    void setPaymentAmount(const std::optional<Decimal> &amount);
    // An amount a user typed for the retainer: never below what is drawn on it, read under the
    // retainer's lock when it is saved (the user is told when another draw meanwhile kept it
    // higher than typed, or when the database refuses the write). Returns the amount stored.
    Decimal recordPaymentAmount(const Decimal &amount);

    // The stored code, else the primary currency code (not stored).
    QString currencyCode() const;
    // False when the database refused the write.
    bool setCurrencyCode(const QString &currencyCode);
    // Stores the code it reads as the primary currency's while it stores none, so that a
    // change of the primary leaves it in the currency it was recorded in. False when refused.
    [[nodiscard]] bool keepCurrencyCode(const QString &primaryCodeInForce);
    // The currency a user changes in the editor: only while nothing is drawn on the retainer
    // as stored now, read again under its lock (drawing takes the same lock). Held, changing
    // nothing, when something is; Refused, changing nothing, when the database refuses it.
    GuardedChange changeCurrencyCode(const QString &currencyCode);
    std::shared_ptr<ZVBRCurrency> currency() const;
    void setCurrency(const ZVBRCurrency *currency);

    // The drawn payments, in drawing order; IDs whose payment is gone are skipped.
    QList<std::shared_ptr<ZVBRPayment>> payments() const;
    QList<qint64> paymentIDs() const;
    // Adds the payment (recording this retainer on it) / takes it off; saves the retainer.
    void addToPayments(ZVBRPayment *payment);
    void removeFromPayments(ZVBRPayment *payment);

    // The sum of the drawn payments' (rounded) amounts; 0 when none.
    Decimal allocatedAmount() const;
    // May go below zero when more is drawn than was paid.
    Decimal unallocatedAmount() const;
    QString paymentAmountString() const;
    QString unallocatedAmountString() const;

    // The stored text; without one, a text naming the project (when there is one) and what is
    // left, so it follows the drawing until a text is stored. An empty text removes it.
    QString descriptionTextString() const;
    void setDescriptionTextString(const QString &text);

    // Deletes every drawn payment (and so their allocations), then the row.
    void deleteRetainerPayment();
    // What the user is told of a write the database refused.
    static QString refusedSaveMessage() { return QStringLiteral("The retainer could not be saved."); }

    QVariant valueForKey(const QString &key) const override;

private:
    ZVBRRetainerPayment(const QVariantMap &objectData, const std::shared_ptr<GWConnectorMap> &row);
};
