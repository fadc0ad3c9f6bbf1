#pragma once

#include "ZVBRBidrellSideBarView.h"

// The side-bar view of the top item: the report pages.
class ZVBRReportingSideBarView : public ZVBRBidrellSideBarView
{
    Q_OBJECT
public:
    explicit ZVBRReportingSideBarView(QWidget *parent = nullptr);
};
