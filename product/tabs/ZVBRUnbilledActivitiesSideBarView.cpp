/*
 * Constructs the unbilled activities side bar on its base view, adding nothing.
 */
#include "ZVBRUnbilledActivitiesSideBarView.h"

ZVBRUnbilledActivitiesSideBarView::ZVBRUnbilledActivitiesSideBarView(QWidget *parent)
    : ZVBRBidrellSideBarView(parent)
{ }
