#pragma once

#include "ZVBRBidrellSideBarView.h"

// The side-bar view of the sales pending stock outline.
class ZVBRSalesPendingStockSummarySideBarView : public ZVBRBidrellSideBarView
{
    Q_OBJECT
public:
    explicit ZVBRSalesPendingStockSummarySideBarView(QWidget *parent = nullptr);
};
