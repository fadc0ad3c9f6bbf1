#pragma once

#include "ZVBRPagedProductListViewController.h"

// Stock on hand of the stocked products with stock, valued at buy price in the primary currency.
class ZVBRStockValuationViewController : public ZVBRPagedProductListViewController
{
    Q_OBJECT
public:
    ZVBRStockValuationViewController();

    QVariant cellValue(const ZVBRProductListRow &row, const QString &identifier) const override;
};
