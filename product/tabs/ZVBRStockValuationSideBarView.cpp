#include "ZVBRStockValuationSideBarView.h"

// A side-bar view that only passes its parent to ZVBRBidrellSideBarView.
ZVBRStockValuationSideBarView::ZVBRStockValuationSideBarView(QWidget *parent)
    : ZVBRBidrellSideBarView(parent)
{ }
