#pragma once

#include "KeyValueCoding.h"

#include <QDateTime>

class MiscMergeEngine;

// What every merge may read under "globals", whatever its merge object: the time of the
// merge ("now", in UTC), its day ("today", local), the year ("year") and whether the merge
// was asked to stop ("aborted"). Read on the merge's thread.
class MCMiscMergeGlobals : public KeyValueCoding
{
public:
    MCMiscMergeGlobals();

    MiscMergeEngine *mergeEngine() const { return m_mergeEngine; }
    void setMergeEngine(MiscMergeEngine *engine) { m_mergeEngine = engine; }

    QVariant valueForKey(const QString &key) const override;

private:
    MiscMergeEngine *m_mergeEngine = nullptr;
    QDateTime m_now;
};
