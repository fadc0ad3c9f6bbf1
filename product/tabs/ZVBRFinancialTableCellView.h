#pragma once

#include <QColor>
#include <QDateTime>
#include <QIcon>
#include <QString>
#include <functional>
#include <memory>

class QTableView;
class ZVBRColumnTableModel;
class ZVBRDocument;
class ZVBRPayment;
class ZVBRPaymentAllocation;
class ZVBRRetainerPayment;

// What one row of a finance list shows: a title, a date, an amount, a balance in its own
// colour and the accounting connector's icon when the record was sent to it.
class ZVBRFinancialTableCellView
{
public:
    enum Column { TitleColumn, DateColumn, AmountColumn, BalanceColumn, ColumnCount };
    static QStringList columnTitles();
    // A finance list's model over these columns, set on the table with the title column
    // stretched and the figures sized to their contents.
    static ZVBRColumnTableModel *setUpTable(QTableView *tableView, std::function<int()> rowCount,
                                            std::function<QVariant(int row, int column, int role)> cellData);

    void configureForDocument(ZVBRDocument &document);
    void configureForPayment(ZVBRPayment &payment);
    void configureForPaymentAllocation(ZVBRPaymentAllocation &allocation);
    void configureForRetainerPayment(ZVBRRetainerPayment &retainer);

    QString title;
    QDateTime date;
    QString amount;
    QString balance;
    // The balance's colour on a row that is not highlighted; invalid: the label colour.
    QColor balanceColor;
    QIcon accountingStatusIcon;

    // The green of settled money.
    static QColor cloverColor();
    // The model's value of a column for a role (display, foreground, decoration).
    QVariant data(int column, int role) const;

private:
    void showAccountingIcon(bool sent);
};
