#pragma once

#include "ZVBRNumberFormatter.h"
#include "ZVBRProductEditBreakpointSubViewController.h"

// Markups by quantity of selling units: rows {"quantity", "markup"}, with the sale price
// each row gives (computed, not stored).
class ZVBRProductEditSellingBreakpointSubViewController
    : public ZVBRProductEditBreakpointSubViewController
{
    Q_OBJECT
public:
    explicit ZVBRProductEditSellingBreakpointSubViewController(
        std::shared_ptr<ZVBRProductService> product);

protected:
    void viewDidLoad() override;
    QVariantList rowsFromProduct() const override;
    ZVBRProductService::RowList rowList() const override;
    QVariantMap newRow() const override;
    QList<int> rowsToRemove(const QList<int> &selectedRows) const override;
    QList<ZVBRKeyedTableModel::Column> valueColumns() override;
    NumberReader readerForColumn(const QString &identifier) const override;
    QVariant computedValue(int row, const QString &identifier) override;
    void willRefresh() override;

private:
    ZVBRNumberFormatter m_formatter;
};
