#pragma once

#include "ZVBRPreferenceItem.h"

// The window-quoting module's entry points used by the core. Only its preference group is
// here; its panels belong to the module.
class ZVBRLumafenHelper
{
public:
    // A new list of one group "ZVBR_LumafenGroup", "Lumafen Settings", with the panels
    // "Job Settings", "Systems & Ratings", "Contract Exclusions", "Default Additional Items".
    static QList<ZVBRPreferenceItemPtr> preferenceItems();
};
