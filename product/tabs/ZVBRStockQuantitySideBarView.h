#pragma once

#include "ZVBRBidrellSideBarView.h"

// The side-bar view of the stock quantity list.
class ZVBRStockQuantitySideBarView : public ZVBRBidrellSideBarView
{
    Q_OBJECT
public:
    explicit ZVBRStockQuantitySideBarView(QWidget *parent = nullptr);
};
