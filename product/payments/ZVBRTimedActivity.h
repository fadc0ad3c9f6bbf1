#pragma once

#include "KeyValueCoding.h"

#include <QDateTime>
#include <QVariantMap>
#include <memory>

class DLPObject;
class GWCategory;
class GWConnectorMap;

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
    static std::shared_ptr<ZVBRTimedActivity> initWithModel(const std::shared_ptr<DLPObject> &model);
    // Whether the Time & Budget plug-in supplies hours and charges (and expense notes count).
    static bool timeAndBudgetAdapterPresent();
    static bool isExpenseNote(const DLPObject &record);

    std::shared_ptr<DLPObject> model() const { return m_model; }
    std::shared_ptr<GWConnectorMap> connectorMap() const { return m_connectorMap; }
    const QVariantMap &objectData() const { return m_objectData; }

    QString name() const;
    std::shared_ptr<GWCategory> category() const;
    // Completion date of a task, start of an appointment, invoice date of an expense.
    QDateTime date() const;

    // With the Time & Budget plug-in a task or appointment it does not mark billable is
    // non-billable; otherwise the stored status, else by category (billable: 0, not: 2), else 0.
    unsigned billingStatus() const;
    // Stores the status in the row (made on the host record when missing); not saved.
    void setBillingStatus(unsigned status);

    QVariant valueForKey(const QString &key) const override;

private:
    explicit ZVBRTimedActivity(const std::shared_ptr<DLPObject> &model);

    std::shared_ptr<DLPObject> m_model;
    std::shared_ptr<GWConnectorMap> m_connectorMap;
    QVariantMap m_objectData;
};
