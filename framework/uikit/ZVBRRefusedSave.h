#pragma once

#include <QString>

// How a write the database or the disk refused reaches the user: every caller of a write that
// does not hand the result on tells it here. The reason goes to the log; the user reads
// `message`, which names what was not stored ("The new document could not be saved.").
void zvbrTellRefusedSave(const QString &message, const QString &reason = QString());

// One user action that makes several writes (deleting three documents, an order made with the
// document factory) tells its refusal once: while a ZVBRRefusalTelling lives, refusals are
// held, and when the outermost one ends the user is told the one told by the outermost caller
// (of several told there, the first), which names the user's own action. So a write that tells
// its own refusal and may run inside another's action holds one as well: the action that
// called it then tells instead.
class ZVBRRefusalTelling
{
public:
    ZVBRRefusalTelling();
    ~ZVBRRefusalTelling();
    ZVBRRefusalTelling(const ZVBRRefusalTelling &) = delete;
    ZVBRRefusalTelling &operator=(const ZVBRRefusalTelling &) = delete;

    // Whether a refusal is held to be told.
    static bool hasTold();
};
