/*
 * Constructor only; the side-bar behaviour comes from ZVBRBidrellSideBarView.
 */
#include "ZVBRProductSideBarView.h"

ZVBRProductSideBarView::ZVBRProductSideBarView(QWidget *parent)
    : ZVBRBidrellSideBarView(parent)
{ }
