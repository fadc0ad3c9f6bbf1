#pragma once

#include "DLDetailEditView.h"

// The host's detail form for line items; it draws and behaves as the host's.
class ZVBRLineItemDetailEditView : public DLDetailEditView
{
    Q_OBJECT
public:
    using DLDetailEditView::DLDetailEditView;
};
