/*
 * Specializes the shared breakpoint table controller for buying. Each override supplies one piece
 * of it: the product's rows, the row list they are stored in, a blank row, which selected rows go,
 * the value columns, a number reader per column, what a refresh does first, and the quantity unit.
 * Only the include-in-sales checkbox and a formatter are its own state.
 */
#pragma once

#include "ZVBRNumberFormatter.h"
#include "ZVBRProductEditBreakpointSubViewController.h"

class QCheckBox;

// Buy prices by quantity of buying units: rows {"quantity", "buyPrice"}, and whether they
// count in the sale price.
class ZVBRProductEditBuyingBreakpointSubViewController
    : public ZVBRProductEditBreakpointSubViewController
{
    Q_OBJECT
public:
    explicit ZVBRProductEditBuyingBreakpointSubViewController(
        std::shared_ptr<ZVBRProductService> product);

    void includeInSalesCalcCheckBoxAction();

protected:
    void viewDidLoad() override;
    QVariantList rowsFromProduct() const override;
    ZVBRProductService::RowList rowList() const override;
    QVariantMap newRow() const override;
    QList<int> rowsToRemove(const QList<int> &selectedRows) const override;
    QList<ZVBRKeyedTableModel::Column> valueColumns() override;
    NumberReader readerForColumn(const QString &identifier) const override;
    void willRefresh() override;
    QString quantityUnit() const override;

private:
    QCheckBox *m_includeInSalesCalcCheckBox = nullptr;
    ZVBRNumberFormatter m_formatter;
};
