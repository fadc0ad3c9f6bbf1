#pragma once

#include "ZVBRDayliteBridgingObject.h"

#include <QDateTime>
#include <QString>
#include <QVariantMap>
#include <optional>

class GWNote;
class GWOpportunity;
class GWProject;
class GWTask;
class GWTimeblock;
class ZVBRBalanceSum;
class ZVBRCurrency;
class ZVBRLocation;
class ZVBRRetainerPayment;
class ZVBRTimedActivity;
class ZVBRWarehouse;

// One sales job: a host opportunity, the project that carries it out, or both. It answers
// for the job's documents and balances, activities and retainers, and keeps the job's sales
// settings in the opportunity's entry of the job-settings store (see GWOpportunity+ZVBR.h);
// nothing but the two records is held, so two objectives over one job always agree.
//
// Everything that reads or writes the job settings, the documents or the balances goes
// through opportunity(), which creates and saves an opportunity for a project that has none.
class ZVBRObjective : public ZVBRDayliteBridgingObject
{
public:
    // A project (tested first) or an opportunity; nullptr for anything else.
    static std::shared_ptr<ZVBRObjective> objectiveForObject(const std::shared_ptr<DLPObject> &object);
    // One per opportunity, then one per project without an opportunity.
    static QList<std::shared_ptr<ZVBRObjective>> allObjectives();
    // The opportunity with its last project; nullptr for none.
    static std::shared_ptr<ZVBRObjective> initForOpportunity(const std::shared_ptr<GWOpportunity> &opportunity);
    // The project with its opportunity (which may be none); nullptr for none.
    static std::shared_ptr<ZVBRObjective> initForProject(const std::shared_ptr<GWProject> &project);

    // The project, else the opportunity.
    std::shared_ptr<DLPObject> model() const override;
    QString name() const;
    QString statusString() const;
    // The project's people and organisations, then the opportunity's; each once, by name.
    QList<std::shared_ptr<DLPObject>> linkedContacts() const;
    void showAsSlideOver() const;

    // Creates (and saves) an opportunity for a project that has none; nullptr only when that
    // fails.
    std::shared_ptr<GWOpportunity> opportunity();
    void setOpportunity(const std::shared_ptr<GWOpportunity> &opportunity);
    std::shared_ptr<GWProject> project() const;
    void setProject(const std::shared_ptr<GWProject> &project);
    // Creates (and saves) a project for an opportunity that has none.
    std::shared_ptr<GWProject> createProjectIfNeeded();

    // Job settings. A setter answers false when the store refused it (nothing stored then).
    // The empty string when unset; nothing is stored by reading.
    QString clientOrderNumber();
    [[nodiscard]] bool setClientOrderNumber(const QString &clientOrderNumber);
    // The opportunity's parties; a setter answers false when nothing was stored.
    std::shared_ptr<DLPObject> primaryContact();
    bool setPrimaryContact(const std::shared_ptr<DLPObject> &contact);
    std::shared_ptr<DLPObject> billingContact();
    bool setBillingContact(const std::shared_ptr<DLPObject> &contact);
    std::shared_ptr<DLPObject> shippingContact();
    bool setShippingContact(const std::shared_ptr<DLPObject> &contact);
    // The first active location when unset (stored then); none without one.
    std::optional<qint64> locationID();
    [[nodiscard]] bool setLocationID(std::optional<qint64> locationID);
    std::shared_ptr<ZVBRLocation> location();
    [[nodiscard]] bool setLocation(const ZVBRLocation *location);
    // The primary currency code when unset (stored then).
    QString currencyCode();
    [[nodiscard]] bool setCurrencyCode(const QString &currencyCode);
    std::shared_ptr<ZVBRCurrency> currency();
    [[nodiscard]] bool setCurrency(const ZVBRCurrency *currency);
    // Only while stock control is on; the default warehouse when unset (stored then).
    std::optional<qint64> warehouseID();
    [[nodiscard]] bool setWarehouseID(std::optional<qint64> warehouseID);
    std::shared_ptr<ZVBRWarehouse> warehouse();
    [[nodiscard]] bool setWarehouse(const ZVBRWarehouse *warehouse);
    // The whole job-settings entry.
    QVariantMap objectData();
    bool setObjectData(const QVariantMap &data);

    // Documents: the opportunity's own and the supplier orders made for it, by creation date.
    QList<std::shared_ptr<ZVBRDocument>> documents();
    qint64 documentCount();
    // The documents of the type; only when both dates are given, those created between them
    // (both bounds included). Drafts are listed whatever `includeDraft` says.
    QList<std::shared_ptr<ZVBRDocument>> documentsForDocumentType(unsigned typeCode, const QDateTime &startDate,
                                                                  const QDateTime &endDate, bool includeDraft);
    QList<std::shared_ptr<ZVBRDocument>> quotes();
    QList<std::shared_ptr<ZVBRDocument>> invoices() override;
    QList<std::shared_ptr<ZVBRDocument>> supplierOrders() override;
    // The quotes whose status is exactly "won".
    QList<std::shared_ptr<ZVBRDocument>> wonQuotes();
    // The invoices with money still due (an overpaid one is not).
    QList<std::shared_ptr<ZVBRDocument>> outstandingInvoices();

    // Balances in the job's sales currency: each document's balance in the primary currency,
    // rounded, summed, converted and rounded again. The sale balance counts the outstanding
    // invoices, the purchase balance every supplier order. A document that cannot be
    // converted, or a job currency without a rate, leaves no figure; the texts show such a
    // document beside the sum in its own currency, and a sum the job's currency cannot take
    // in the primary currency.
    std::optional<Decimal> outstandingSaleBalance() override;
    std::optional<Decimal> outstandingPurchaseBalance() override;
    QString outstandingSaleBalanceString();
    QString outstandingPurchaseBalanceString();
    // The job takes no payments of its own: its documents' balances are its total.
    BalanceStrings balanceStrings(bool sales) override;
    // The sale balance over every invoice but the given one, overpaid invoices included.
    QString outstandingSaleBalanceStringExcludingDocument(const ZVBRDocument &document);
    QString outstandingSaleBalanceStringExcludingDocumentID(const QVariant &estimateID);

    // The project's retainers; empty without a project.
    QList<std::shared_ptr<ZVBRRetainerPayment>> retainerPayments() const;

    // The opportunity's, then the project's; each once, by creation date.
    QList<std::shared_ptr<GWTask>> tasks() const;
    QList<std::shared_ptr<GWTimeblock>> timeblocks() const;
    // Only with the Time & Budget plug-in: the notes carrying an expense; each once.
    QList<std::shared_ptr<GWNote>> expenseNotes() const;
    // Tasks, appointments and expense notes that count as timed activities, by date.
    QList<std::shared_ptr<ZVBRTimedActivity>> timedActivities() const;
    QList<std::shared_ptr<ZVBRTimedActivity>> unbilledActivities() const;

    QVariant valueForKey(const QString &key) const override;

private:
    ZVBRObjective(const std::shared_ptr<GWOpportunity> &opportunity, const std::shared_ptr<GWProject> &project);
    // The outstanding invoices (sales) or every supplier order, each rounded in the primary
    // currency.
    ZVBRBalanceSum balanceSum(bool sales);

    std::shared_ptr<GWOpportunity> m_opportunity;
    std::shared_ptr<GWProject> m_project;
};
