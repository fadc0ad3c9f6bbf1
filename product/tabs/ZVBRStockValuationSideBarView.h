#pragma once

#include "ZVBRBidrellSideBarView.h"

// The side-bar view of the stock valuation list.
class ZVBRStockValuationSideBarView : public ZVBRBidrellSideBarView
{
    Q_OBJECT
public:
    explicit ZVBRStockValuationSideBarView(QWidget *parent = nullptr);
};
