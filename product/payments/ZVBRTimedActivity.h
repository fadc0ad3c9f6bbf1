#pragma once

#include "KeyValueCoding.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class Decimal;
class DLPObject;
class GWCategory;
class GWConnectorMap;
class GWUser;
class ZVBRDocument;
class ZVBRLineItem;
class ZVBRProductService;

// Billable work as the sales side sees it: a host task, a host appointment or, with the
// Time & Budget plug-in, an expense note (a note carrying an "iotbExpense" value). Only the
// billing status is stored, in a "TimedActivity" connector-map row of the host record.
class ZVBRTimedActivity : public KeyValueCoding
{
public:
    static constexpr const char *EntityType = "TimedActivity";
    enum BillingStatus : unsigned { Unbilled = 0, Billed = 1, NonBillable = 2 };

    // nullptr for a record that does not count as a timed activity: none; not a task, an
    // appointment or an expense note; and, without the Time & Budget plug-in, a task or an
    // appointment while the settings leave them out, an appointment with status 3 or 5, or a
    // record whose category hides its activities.
    static std::shared_ptr<ZVBRTimedActivity>
    initWithModel(const std::shared_ptr<DLPObject> &model);
    // Whether the Time & Budget plug-in supplies hours and charges (and expense notes count).
    static bool timeAndBudgetAdapterPresent();
    static bool isExpenseNote(const DLPObject &record);

    // Every task, then every appointment, then (with the Time & Budget plug-in) every expense
    // note of the database that counts, by date.
    static QList<std::shared_ptr<ZVBRTimedActivity>> timedActivities();
    // Those completed (tasks), starting (appointments) or invoiced (expenses) within the
    // range, ends included; either date null gives timedActivities().
    static QList<std::shared_ptr<ZVBRTimedActivity>>
    timedActivitiesFromStartDate(const QDateTime &startDate, const QDateTime &endDate);
    // The same list a part at a time, for a screen that shows it as it is read: `step` gets
    // consecutive parts in the list's order, and a long list's first part is small, so that
    // its first rows do not wait for the figures of thousands. Each part's records are read
    // again together, so what is asked of them next is read for that part in one statement.
    // `last` tells the last part; false from `step` ends the walk.
    using StepRead = std::function<bool(const QList<std::shared_ptr<ZVBRTimedActivity>> &activities, bool last)>;
    static void timedActivitiesFromStartDate(const QDateTime &startDate, const QDateTime &endDate,
                                             const StepRead &step);
    // The records that count, each once, wrapped and sorted by date (undated first).
    static QList<std::shared_ptr<ZVBRTimedActivity>>
    timedActivitiesForRecords(const QList<std::shared_ptr<DLPObject>> &records);
    // Whole quarter hours begun, as hours: 1 second is 0.25, 900 is 0.25, 901 is 0.5.
    static Decimal hoursInQuarterHoursForSeconds(qint64 seconds);

    std::shared_ptr<DLPObject> model() const { return m_model; }
    std::shared_ptr<GWConnectorMap> connectorMap() const { return m_connectorMap; }
    const QVariantMap &objectData() const { return m_objectData; }

    QString name() const;
    QString details() const;
    std::shared_ptr<GWCategory> category() const;
    // The assignee of a task or expense, the owner of an appointment.
    std::shared_ptr<GWUser> worker() const;
    // The host's status text; "Expense" for an expense note.
    QString statusString() const;
    // Activities are invoiced without product.
    std::shared_ptr<ZVBRProductService> productService() const { return nullptr; }

    // Hours: 1 for an expense; the plug-in's recorded seconds with Time & Budget; else the
    // duration counted in whole quarter hours begun.
    Decimal quantity() const;
    // "h:mm", or the plain number for an expense.
    QString quantityString() const;
    // Per hour. None for a task without assignee.
    std::optional<Decimal> costRate() const;
    // Per hour; 0 when non-billable. None for a task without assignee.
    std::optional<Decimal> price() const;
    // The expense's or the plug-in's charge; else price × hours rounded to cents.
    std::optional<Decimal> total() const;
    // Completion date of a task, start of an appointment, invoice date of an expense.
    QDateTime date() const;
    // That date of a record, read from the record alone.
    static QDateTime dateOfRecord(const DLPObject &record);

    // With the Time & Budget plug-in a task or appointment it does not mark billable is
    // non-billable; otherwise the stored status, else by category (billable: 0, not: 2), else 0.
    unsigned billingStatus() const;
    // Stores the status in the row (made on the host record when missing); not saved.
    void setBillingStatus(unsigned status);
    // Inside an action of the record's context: holds the activity's billing for this user
    // until the action ends and reads its billing row again as stored (another user may have
    // made or changed it), so that whether it is still unbilled, and the row a status goes
    // into, are current. Users lock activities in the order of their reference identifiers.
    bool lockBilling(QString *error = nullptr);

    // Invoices the activities that are unbilled on the invoice `invoiceFor` gives (asked once,
    // when the first line needs it) and marks them billed, all of it saved as one action. Each
    // activity is locked and read again first: one that another user billed meanwhile is left
    // out and named in `billedMeanwhile`. When nothing is left to invoice nothing is stored
    // (an invoice made for it neither).
    struct Invoicing
    {
        std::shared_ptr<ZVBRDocument> invoice;
        int invoiced = 0;
        QStringList billedMeanwhile;
        QString error; // the save failed: nothing was stored
    };
    // Sets the status of each activity and saves, as one action, each activity locked and read
    // again first, so that users setting one activity's status at once leave it one billing
    // row. false (nothing stored, error logged) when the save fails.
    static bool setBillingStatusOfActivities(const QList<std::shared_ptr<ZVBRTimedActivity>> &activities,
                                             unsigned status);
    // Inside an action (performAsOneTransaction): locks the invoice's rows until the action
    // ends and reads them again, so that whether work may still be added to it is current:
    // an invoice that is a draft and holds no stored PDF (another user may have sent it
    // meanwhile). nullopt with the error when a row cannot be locked.
    static std::optional<bool> lockDraftInvoice(const std::shared_ptr<ZVBRDocument> &invoice,
                                                QString *error = nullptr);
    static Invoicing invoiceActivities(const QList<std::shared_ptr<ZVBRTimedActivity>> &activities,
                                       const std::function<std::shared_ptr<ZVBRDocument>()> &invoiceFor);
    // A time-based line for this work on the invoice, at its hours, cost and price in the
    // primary currency, and marks it billed; nullptr (nothing marked) when the line cannot be
    // made. The caller saves.
    std::shared_ptr<ZVBRLineItem> invoiceOnDocument(const std::shared_ptr<ZVBRDocument> &invoice);

    QVariant valueForKey(const QString &key) const override;

private:
    explicit ZVBRTimedActivity(const std::shared_ptr<DLPObject> &model);

    std::shared_ptr<DLPObject> m_model;
    std::shared_ptr<GWConnectorMap> m_connectorMap;
    QVariantMap m_objectData;
    // The dictionary as last read or written: what m_objectData changed since is this
    // wrapper's own change.
    QVariantMap m_baseData;
};
