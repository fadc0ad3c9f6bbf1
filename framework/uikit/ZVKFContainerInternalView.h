#pragma once

#include "ZVBRContainerView.h"

// The name some forms give their container slots; it behaves as ZVBRContainerView.
class ZVKFContainerInternalView : public ZVBRContainerView
{
    Q_OBJECT
public:
    using ZVBRContainerView::ZVBRContainerView;
};
