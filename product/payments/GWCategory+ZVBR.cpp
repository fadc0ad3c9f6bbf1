/*
 * Decides whether a host category counts for timed activities and whether they are shown or
 * billable, reading and writing the category's status through the shared defaults object.
 */
#include "GWCategory+ZVBR.h"

#include "GWCategory.h"
#include "ZVBRDefaults.h"

bool zvbrForTimedActivity(const GWCategory &category)
{
    const ZVBRDefaults *defaults = ZVBRDefaults::sharedDefaults();
    // Missing shared defaults or an inactive category both answer false.
    if (!defaults || !category.active())
        return false;
    const bool tasks = defaults->allowTasksAsTimedActivities();
    const bool timeblocks = defaults->allowTimeblocksAsTimedActivities();
    return (tasks && category.forTask()) || (timeblocks && category.forTimeblock());
}

unsigned zvbrTimedActivityStatus(const GWCategory &category)
{
    ZVBRDefaults *defaults = ZVBRDefaults::sharedDefaults();
    // Without shared defaults the built-in default status is returned.
    return defaults ? defaults->timedActivityStatusForCategory(category) : ZVBRDefaults::DefaultCategoryStatus;
}

bool setZvbrTimedActivityStatus(const GWCategory &category, unsigned status)
{
    ZVBRDefaults *defaults = ZVBRDefaults::sharedDefaults();
    return defaults && defaults->setTimedActivityStatusForCategory(status, category);
}

bool zvbrTimedActivityIsVisible(const GWCategory &category)
{
    return zvbrForTimedActivity(category) && zvbrTimedActivityStatus(category) != 0;
}

bool zvbrTimedActivityIsBillable(const GWCategory &category)
{
    // Billable needs both eligibility and status exactly 3.
    return zvbrForTimedActivity(category) && zvbrTimedActivityStatus(category) == 3;
}
