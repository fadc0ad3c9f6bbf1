#include "ZVBRStockQuantitySideBarView.h"

// A side-bar view that only passes its parent to ZVBRBidrellSideBarView.
ZVBRStockQuantitySideBarView::ZVBRStockQuantitySideBarView(QWidget *parent)
    : ZVBRBidrellSideBarView(parent)
{ }
