/*
 * Constructor only; the side-bar behaviour comes from ZVBRBidrellSideBarView.
 */
#include "ZVBRReportingSideBarView.h"

ZVBRReportingSideBarView::ZVBRReportingSideBarView(QWidget *parent)
    : ZVBRBidrellSideBarView(parent)
{ }
