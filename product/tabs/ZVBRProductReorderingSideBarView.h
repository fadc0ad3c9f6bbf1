#pragma once

#include "ZVBRBidrellSideBarView.h"

// The side-bar view of the reorder list.
class ZVBRProductReorderingSideBarView : public ZVBRBidrellSideBarView
{
    Q_OBJECT
public:
    explicit ZVBRProductReorderingSideBarView(QWidget *parent = nullptr);
};
