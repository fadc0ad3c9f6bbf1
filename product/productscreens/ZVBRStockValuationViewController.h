#pragma once

#include "ZVBRPagedProductListViewController.h"

// Stock on hand of the stocked products with stock, valued at buy price in the primary currency.
class ZVBRStockValuationViewController : public ZVBRPagedProductListViewController
{
    Q_OBJECT
public:
    ZVBRStockValuationViewController();

    QVariant cellValue(const ZVBRProductListRow &row, const QString &identifier) const override;
    // Unit costs by the unit-price rounding, values by the currency's, in the primary currency.
    QString displayText(const ZVBRProductListRow &row, const QString &identifier) const override;
};
