/*
 * Builds an invoice line from a single activity. Tasks and timeblocks take hours, charge and cost
 * from custom numeric values and derive per-hour rates. Expense notes are one unit priced at the
 * charge in their expense dictionary. Notes that are not expense notes produce no line.
 */
#include "ZVBRTimeAndBudgetLineItem.h"

#include "DLPObject.h"
#include "GWNote.h"
#include "GWTask.h"
#include "GWTimeblock.h"
#include "ReferenceDate.h"
#include "ZVBRTimedActivity.h"

namespace {

Decimal hostDecimal(const DLPObject &record, const QString &key)
{
    // A missing or unreadable value reads as zero.
    return decimalFromVariant(record.customValueForKey(key)).value_or(Decimal());
}

Decimal perUnit(const Decimal &amount, const Decimal &quantity)
{
    // A zero or negative quantity returns the amount itself: a charge of 150 over 1.5 hours gives
    // 100 per hour, but over 0 hours gives 150.
    return quantity > Decimal(0) ? amount / quantity : amount;
}

} // namespace

std::shared_ptr<ZVBRTimeAndBudgetLineItem>
ZVBRTimeAndBudgetLineItem::initWithActivity(const std::shared_ptr<DLPObject> &activity)
{
    if (!activity)
        return nullptr;
    const bool note = bool(std::dynamic_pointer_cast<GWNote>(activity));
    // A note that is not an expense note yields nullptr.
    if (note && !ZVBRTimedActivity::isExpenseNote(*activity))
        return nullptr;
    auto row = std::make_shared<ZVBRTimeAndBudgetLineItem>();
    row->m_activity = activity;
    row->m_expense = note;
    row->m_title = activity->valueForKey(QStringLiteral("name")).toString();
    if (note) {
        const QVariantMap expense
            = activity->customValueForKey(QStringLiteral("iotbExpense")).toMap();
        row->m_details = std::static_pointer_cast<GWNote>(activity)->text();
        // One unit, so the price and the cost rate both equal the charge.
        row->m_quantity = Decimal(1);
        row->m_total
            = decimalFromVariant(expense.value(QStringLiteral("charge"))).value_or(Decimal());
        row->m_price = row->m_total;
        row->m_costRate = row->m_total;
        const QVariant invoiceDate = expense.value(QStringLiteral("invoiceDate"));
        // A stored date-time is converted to UTC; any other value is parsed by ReferenceDate.
        row->m_date = invoiceDate.metaType().id() == QMetaType::QDateTime
            ? invoiceDate.toDateTime().toUTC()
            : ReferenceDate::dateFromValue(invoiceDate);
        row->m_userID = activity->valueForKey(QStringLiteral("assignedToID"));
        return row;
    }
    row->m_details = activity->valueForKey(QStringLiteral("details")).toString();
    // Seconds become hours: 5400 seconds gives a quantity of 1.5.
    row->m_quantity = hostDecimal(*activity, QStringLiteral("iotbManHourSeconds")) / Decimal(3600);
    row->m_total = hostDecimal(*activity, QStringLiteral("iotbCharge"));
    row->m_price = perUnit(row->m_total, row->m_quantity);
    row->m_costRate = perUnit(hostDecimal(*activity, QStringLiteral("iotbCost")), row->m_quantity);
    // Tasks use their completion date and assignee, and timeblocks use their start date and owner;
    // any other kind keeps the default date and user.
    if (const auto task = std::dynamic_pointer_cast<GWTask>(activity)) {
        row->m_date = task->completeDate();
        row->m_userID = activity->valueForKey(QStringLiteral("assignedToID"));
    } else if (const auto appointment = std::dynamic_pointer_cast<GWTimeblock>(activity)) {
        row->m_date = appointment->startDate();
        row->m_userID = activity->valueForKey(QStringLiteral("ownerID"));
    }
    return row;
}
