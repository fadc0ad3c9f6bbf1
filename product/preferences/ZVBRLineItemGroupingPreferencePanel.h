#pragma once

#include "ZVBRConfigurationListPreferencePanel.h"

// The "Line Item Groupings" panel: the active line item groupings by display order, added, renamed
// in the list, reordered by dragging and removed (made inactive) at once.
class ZVBRLineItemGroupingPreferencePanel : public ZVBRConfigurationListPreferencePanel
{
    Q_OBJECT
public:
    ZVBRLineItemGroupingPreferencePanel();

    static QString preferencePanelTitle() { return QStringLiteral("Line Item Groupings"); }
    static constexpr const char *NewRecordName = "New Line Item Grouping";
};
