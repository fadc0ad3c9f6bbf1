/*
 * Constructor only; the side-bar behaviour comes from ZVBRBidrellSideBarView.
 */
#include "ZVBRProductReorderingSideBarView.h"

ZVBRProductReorderingSideBarView::ZVBRProductReorderingSideBarView(QWidget *parent)
    : ZVBRBidrellSideBarView(parent)
{ }
