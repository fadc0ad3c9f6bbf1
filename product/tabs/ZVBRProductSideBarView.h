#pragma once

#include "ZVBRBidrellSideBarView.h"

// The side-bar view of the product list.
class ZVBRProductSideBarView : public ZVBRBidrellSideBarView
{
    Q_OBJECT
public:
    explicit ZVBRProductSideBarView(QWidget *parent = nullptr);
};
