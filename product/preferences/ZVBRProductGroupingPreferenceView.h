#pragma once

#include "ZVBRConfigurationListPreferencePanel.h"

// The "Product Groupings" panel: the active product groupings by display order, added, renamed in
// the list, reordered by dragging and removed (made inactive) at once.
class ZVBRProductGroupingPreferenceView : public ZVBRConfigurationListPreferencePanel
{
    Q_OBJECT
public:
    ZVBRProductGroupingPreferenceView();

    static QString preferencePanelTitle() { return QStringLiteral("Product Groupings"); }
    static constexpr const char *NewRecordName = "New Product Grouping";
};
