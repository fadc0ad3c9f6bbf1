#pragma once

#include "DLPObjectContext.h"
#include "MCUserDefaults.h"

#include <optional>

// While one is held, a screen or report that walks many records reads one state of the
// signed-in database: each relationship once, for a whole list at a time, and each setting
// once (see DLPObjectContext::ReadSnapshot and MCUserDefaults::ReadSnapshot). Hold it for
// one load of a list, never longer: anything this context changes lets the records' memory
// go at once. Nothing is held while signed off.
class ZVKFReadSnapshot
{
public:
    ZVKFReadSnapshot();
    explicit ZVKFReadSnapshot(DLPObjectContext *context);
    ZVKFReadSnapshot(const ZVKFReadSnapshot &) = delete;
    ZVKFReadSnapshot &operator=(const ZVKFReadSnapshot &) = delete;

    // For reads that come one cell at a time (a table painting its visible rows): a
    // snapshot of the signed-in context held until the event loop runs again, so one pass
    // over the rows reads their records a list at a time. Each pass reads afresh. true when
    // this call began the hold (the first read of a pass, which may read ahead for the rest).
    static bool holdUntilEventLoop();
    // Lets that snapshot go now (the signed-in context is changing or going).
    static void releaseHeld();

private:
    std::optional<DLPObjectContext::ReadSnapshot> m_records;
    std::optional<MCUserDefaults::ReadSnapshot> m_settings;
};
