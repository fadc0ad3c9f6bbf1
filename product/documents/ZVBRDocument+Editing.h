#pragma once

#include <QString>

class ZVBRDocument;

// Saves what an editor wrote into this copy of the document (and the rest of its object
// context but the edits other windows keep after a refused save). Refused (false, the edits dropped, the user told why) when the copy was read
// unlocked and another user has locked the document since, by making its PDF: edits made to
// what the PDF no longer shows are not stored over it. A save that fails is told too.
bool zvbrSaveDocumentEdits(ZVBRDocument &document);

// Inside an action of the object context: locks the document's row, so that whoever makes its
// PDF next waits for this action, and refuses (false, with the reason in `failure`) when
// another user has made its PDF since this copy was read unlocked. `lockedMeanwhile` says
// which refusal it was.
[[nodiscard]] bool zvbrLockDocumentAsUnsent(ZVBRDocument &document, QString *failure,
                                            bool *lockedMeanwhile = nullptr);

enum class ZVBRDocumentEditsSave { Saved, Kept, Dropped };
// The same for a window that stays open when the database refuses the save: the user is told
// and the edits are kept (Kept), for the window to show and save again. Edits that another
// user's lock refuses are dropped (Dropped) as above.
ZVBRDocumentEditsSave zvbrSaveDocumentEditsKeepingRefused(ZVBRDocument &document);

// Whether an editor that found the document unlocked when it opened must refuse an edit now:
// its PDF has been made since (in another tab or window of this program), and the lines are
// what that PDF shows. Tells the user why when it refuses.
bool zvbrRefuseEditSinceLocked(const ZVBRDocument &document, bool lockedWhenOpened);
