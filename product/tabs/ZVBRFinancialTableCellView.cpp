/*
 * Turns one financial record (a document, payment, payment allocation or retainer payment) into
 * four display values, a balance colour and an accounting icon, and answers a table model's
 * per-column, per-role queries from them. Each configureFor method fills title, date, amount and
 * balance from its record. setUpTable builds the model whose cell callback ends up in data(). A
 * cell must be configured before data() is asked of it.
 */
#include "ZVBRFinancialTableCellView.h"

#include "CalendarDay.h"
#include "Decimal.h"
#include "GWProject.h"
#include "ZVBRAccountingConnector.h"
#include "ZVBRColumnTableModel.h"
#include "ZVBRDocument.h"
#include "ZVBRListTable.h"
#include "ZVBRPayment.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRPlugin.h"
#include "ZVBRRetainerPayment.h"
#include "ZVBRPluginServices.h"

#include <QHeaderView>
#include <QLocale>
#include <QTableView>
#include <QVariant>

QStringList ZVBRFinancialTableCellView::columnTitles()
{
    // The order matches the Column enum, which data() and the model index by, so a new title needs
    // a new enumerator in the same position.
    return {QStringLiteral("Item"), QStringLiteral("Date"), QStringLiteral("Amount"),
            QStringLiteral("Balance")};
}

ZVBRColumnTableModel *ZVBRFinancialTableCellView::setUpTable(
    QTableView *tableView, std::function<int()> rowCount,
    std::function<QVariant(int row, int column, int role)> cellData)
{
    auto *model = new ZVBRColumnTableModel(columnTitles(), std::move(rowCount), std::move(cellData), tableView);
    // The index handed over is AmountColumn, so the columns from it on in the enum are Amount and
    // Balance.
    model->setFirstNumberColumn(AmountColumn);
    tableView->verticalHeader()->hide();
    // TitleColumn is the column passed to the shared list set-up, which the class comment calls
    // the stretched one.
    zvbrSetUpListTable(tableView, model, TitleColumn);
    return model;
}

QColor ZVBRFinancialTableCellView::cloverColor()
{
    return QColor(0x00, 0x8F, 0x00);
}

void ZVBRFinancialTableCellView::configureForDocument(ZVBRDocument &document)
{
    title = QStringLiteral("%1 - %2").arg(document.documentTypeDisplayString(),
                                          document.displayName());
    date = document.createDate();
    amount = document.totalString();
    // Anything not above a default Decimal(), including a negative balance, takes the paid branch
    // and shows in green.
    if (document.outstandingBalance() > Decimal()) {
        balance = document.outstandingBalanceString();
        // Overdue once the due day has passed; due today is not late yet.
        const QDate due = CalendarDay::dayOf(document.dueDate());
        // An invalid due day leaves balanceColor invalid, so data() gives no ForegroundRole value
        // and the default colour shows.
        balanceColor = due.isValid() && due < CalendarDay::today() ? QColor(Qt::red) : QColor();
    } else {
        balance = QStringLiteral("paid");
        balanceColor = cloverColor();
    }
    const auto connector = ZVBRDocument::accountingConnector();
    // Without a connector there is no icon; otherwise the icon follows whether the document's
    // estimate was sent.
    showAccountingIcon(connector && connector->sentStatusForEstimate(document.nativeEstimate()));
}

void ZVBRFinancialTableCellView::configureForPayment(ZVBRPayment &payment)
{
    title = QStringLiteral("Payment");
    date = payment.paymentDate();
    amount = payment.paymentAmountString();
    // A fully allocated payment shows an empty balance; any unallocated remainder shows in green.
    balance
        = payment.unallocatedAmount() > Decimal() ? payment.unallocatedAmountString() : QString();
    balanceColor = cloverColor();
    showAccountingIcon(payment.sentToAccounting());
}

void ZVBRFinancialTableCellView::configureForPaymentAllocation(ZVBRPaymentAllocation &allocation)
{
    title = QStringLiteral("Payment Allocation");
    date = allocation.paymentDate();
    amount = allocation.allocatedAmountString();
    // An allocation shows no balance of its own.
    balance.clear();
    showAccountingIcon(allocation.sentToAccounting());
}

void ZVBRFinancialTableCellView::configureForRetainerPayment(ZVBRRetainerPayment &retainer)
{
    const auto project = retainer.project();
    // Without a project the title falls back to the plain wording.
    title = project ? QStringLiteral("Retainer Payment for %1").arg(project->name())
                    : QStringLiteral("Retainer Payment");
    date = retainer.paymentDate();
    amount = retainer.paymentAmountString();
    if (retainer.unallocatedAmount() > Decimal()) {
        balance = retainer.unallocatedAmountString();
        balanceColor = cloverColor();
    } else {
        balance.clear();
    }
    // Retainer payments never show the accounting icon.
    showAccountingIcon(false);
}

void ZVBRFinancialTableCellView::showAccountingIcon(bool sent)
{
    auto *plugin = ZVBRPluginServices::instance();
    // Both a true flag and a plugin instance are needed; otherwise the icon is a null QIcon, which
    // data() treats as no decoration.
    accountingStatusIcon = sent && plugin ? plugin->accountingPluginIcon() : QIcon();
}

QVariant ZVBRFinancialTableCellView::data(int column, int role) const
{
    // Only display, foreground on Balance and decoration on Title answer; every other pair,
    // including an unknown column under DisplayRole, falls through to an empty QVariant.
    if (role == Qt::DisplayRole) {
        switch (column) {
        case TitleColumn:
            return title;
        case DateColumn:
            // The date is kept as a moment and formatted as a short day only when asked.
            return CalendarDay::shortText(date);
        case AmountColumn:
            return amount;
        case BalanceColumn:
            return balance;
        }
    } else if (role == Qt::ForegroundRole && column == BalanceColumn && balanceColor.isValid()) {
        return balanceColor;
    } else if (role == Qt::DecorationRole && column == TitleColumn
               && !accountingStatusIcon.isNull()) {
        return accountingStatusIcon;
    }
    return {};
}
