#include "ZVBRSalesPendingStockSummarySideBarView.h"

// A side-bar view that only passes its parent to ZVBRBidrellSideBarView.
ZVBRSalesPendingStockSummarySideBarView::ZVBRSalesPendingStockSummarySideBarView(QWidget *parent)
    : ZVBRBidrellSideBarView(parent)
{ }
