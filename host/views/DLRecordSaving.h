#pragma once

#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

class DLPObject;
class DLPObjectContext;
class QObject;

// How the host's windows save what the user edited.
namespace DLRecordSaving {

// Saves the context's pending changes. When the save fails the user is told why, and the
// changes of `ownRecords` (the records the saving window or action changed, with the records
// they own) are dropped, so those read as stored; what other windows hold unsaved stays
// pending for their own save. false then (and for no context). It tells the user itself: the
// result is for a caller that goes on only after a save.
bool saveChanges(DLPObjectContext *context, const QList<std::shared_ptr<DLPObject>> &ownRecords);

// The same when every pending change is the action's own (the database closing).
bool saveAllChanges(DLPObjectContext *context);

// Makes `change` (a deletion, say) and saves, as one action: when the save fails the user is
// told why and what `change` did (the links a deletion cleared included) is as it was, while
// what other windows hold unsaved stays pending as before. false then (and for no context).
bool saveAsOneAction(DLPObjectContext *context, const std::function<void()> &change);

// Makes `observer` follow the saves of `context` instead of those of `followed` (which
// becomes `context`; none for nullptr): `didSave` gets the reference identifiers of the
// records each committed save deleted. Ends with the observer.
void followSaves(QObject *observer, DLPObjectContext *&followed, DLPObjectContext *context,
                 std::function<void(const QStringList &deleted)> didSave);

} // namespace DLRecordSaving
