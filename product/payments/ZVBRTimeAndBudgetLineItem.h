#pragma once

#include "Decimal.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <memory>

class DLPObject;

// One row of the Time & Budget invoicing sheet: the figures the Time & Budget plug-in keeps
// on a task, an appointment or an expense note, read once. Only `selected` changes.
class ZVBRTimeAndBudgetLineItem
{
public:
    // nullptr for no record and for a note without an expense.
    static std::shared_ptr<ZVBRTimeAndBudgetLineItem>
    initWithActivity(const std::shared_ptr<DLPObject> &activity);

    std::shared_ptr<DLPObject> activity() const { return m_activity; }
    bool isExpense() const { return m_expense; }
    QString title() const { return m_title; }
    QString details() const { return m_details; }
    // Hours (seconds recorded ÷ 3600), 1 for an expense.
    Decimal quantity() const { return m_quantity; }
    Decimal total() const { return m_total; }
    // Per unit: the total (cost) over the hours, the whole amount when no time was recorded.
    Decimal price() const { return m_price; }
    Decimal costRate() const { return m_costRate; }
    QDateTime date() const { return m_date; }
    QVariant userID() const { return m_userID; }
    QString accountCode() const { return {}; }
    QString itemCode() const { return {}; }

    bool selected() const { return m_selected; }
    void setSelected(bool selected) { m_selected = selected; }

private:
    std::shared_ptr<DLPObject> m_activity;
    bool m_expense = false;
    QString m_title;
    QString m_details;
    Decimal m_quantity;
    Decimal m_total;
    Decimal m_price;
    Decimal m_costRate;
    QDateTime m_date;
    QVariant m_userID;
    bool m_selected = true;
};
