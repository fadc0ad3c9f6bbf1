#pragma once

#include "ZVBRPreferenceItem.h"

// The bridge to the Time & Budget plug-in. Only its preference group is here.
class ZVBRTimeAndBudgetAdapter
{
public:
    // A new list of one group "ZVBR_TimeAndBudgetGroup", "Time&Budget Integration Settings",
    // with the panel "Service Mappings".
    static QList<ZVBRPreferenceItemPtr> preferenceItems();
};
