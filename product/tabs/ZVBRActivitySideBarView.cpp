/*
 * Only passes the parent widget on to the side-bar base view.
 */
#include "ZVBRActivitySideBarView.h"

ZVBRActivitySideBarView::ZVBRActivitySideBarView(QWidget *parent)
    : ZVBRBidrellSideBarView(parent)
{ }
