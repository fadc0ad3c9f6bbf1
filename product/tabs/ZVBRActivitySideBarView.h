#pragma once

#include "ZVBRBidrellSideBarView.h"

// The side-bar view of the activity summary.
class ZVBRActivitySideBarView : public ZVBRBidrellSideBarView
{
    Q_OBJECT
public:
    explicit ZVBRActivitySideBarView(QWidget *parent = nullptr);
};
