#pragma once

#include "ZVBRPagedProductListViewController.h"

// Stock on hand and reorder thresholds of the stocked products, at one warehouse or over all.
class ZVBRStockQuantityViewController : public ZVBRPagedProductListViewController
{
    Q_OBJECT
public:
    ZVBRStockQuantityViewController();
};
