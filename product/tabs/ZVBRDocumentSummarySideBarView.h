#pragma once

#include "ZVBRBidrellSideBarView.h"

// The side-bar view of the document summary.
class ZVBRDocumentSummarySideBarView : public ZVBRBidrellSideBarView
{
    Q_OBJECT
public:
    explicit ZVBRDocumentSummarySideBarView(QWidget *parent = nullptr);
};
