#pragma once

#include "ZVBRBidrellSideBarView.h"

// The side-bar view of the unbilled activities list.
class ZVBRUnbilledActivitiesSideBarView : public ZVBRBidrellSideBarView
{
    Q_OBJECT
public:
    explicit ZVBRUnbilledActivitiesSideBarView(QWidget *parent = nullptr);
};
