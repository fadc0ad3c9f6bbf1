#pragma once

class DLPObjectContext;

// How the host's windows save what the user edited.
namespace DLRecordSaving {

// Saves the context's pending changes. When the save fails the user is told why and the
// changes are dropped, so the windows show what is stored; false then (and for no context).
bool saveChanges(DLPObjectContext *context);

} // namespace DLRecordSaving
