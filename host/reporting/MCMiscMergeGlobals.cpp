#include "MCMiscMergeGlobals.h"

#include "CalendarDay.h"
#include "Clock.h"
#include "MiscMergeEngine.h"

// One time for the whole merge, so every part of a page names the same moment.
MCMiscMergeGlobals::MCMiscMergeGlobals()
    : m_now(Clock::current().now())
{ }

QVariant MCMiscMergeGlobals::valueForKey(const QString &key) const
{
    if (key == QLatin1String("now"))
        return m_now;
    if (key == QLatin1String("today"))
        return CalendarDay::dayOf(m_now);
    if (key == QLatin1String("year"))
        return CalendarDay::dayOf(m_now).year();
    if (key == QLatin1String("aborted"))
        return m_mergeEngine && m_mergeEngine->isAborted();
    return {};
}
