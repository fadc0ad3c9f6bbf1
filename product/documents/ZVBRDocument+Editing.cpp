#include "ZVBRDocument+Editing.h"

#include "DLPObjectContext.h"
#include "GWEstimate.h"
#include "GWFileStorage.h"
#include "Interaction.h"
#include "Logging.h"
#include "ZVBRDocument.h"

#include <QObject>

namespace {

ZVBRDocumentEditsSave saveDocumentEdits(ZVBRDocument &document, bool keepRefused)
{
    const auto estimate = document.nativeEstimate();
    DLPObjectContext *context = estimate ? estimate->objectContext() : nullptr;
    if (!context)
        return ZVBRDocumentEditsSave::Dropped;
    if (!context->hasChanges())
        return ZVBRDocumentEditsSave::Saved;
    // The name and due date the editor showed are stored with its edits, where none is stored.
    document.storeShownDefaults();
    QString error;
    bool lockedMeanwhile = false;
    const bool saved = context->performAsOneTransaction([&](QString *failure) {
        // A locked copy offered only what a locked document allows; a new one no other user has.
        if (document.isLocked() || !estimate->hasPrimaryKey())
            return context->saveChanges({estimate}, failure);
        if (!zvbrLockDocumentAsUnsent(document, failure, &lockedMeanwhile))
            return false;
        // Its own edits, even kept from a refusal; another window's kept edits stay its own.
        return context->saveChanges({estimate}, failure);
    }, &error);
    if (saved)
        return ZVBRDocumentEditsSave::Saved;
    HLOG(QStringLiteral("saving failed: %1").arg(error));
    const bool kept = keepRefused && !lockedMeanwhile;
    // Only this document's edits are taken back (its lines and data rows with it): what other
    // windows hold unsaved stays theirs.
    // The document reads its data row again, so what it shows is what is stored.
    if (!kept) {
        context->revertChanges({estimate});
        document.refreshObjectData();
    } else {
        // Kept for this window to save again: no other window's save writes them or fails on
        // them meanwhile.
        context->holdUnsavedChanges({estimate});
    }
    Interaction::current().alert(Interaction::AlertStyle::Warning, QObject::tr("Your changes could not be saved."),
                                 error, {QObject::tr("OK")});
    return kept ? ZVBRDocumentEditsSave::Kept : ZVBRDocumentEditsSave::Dropped;
}

} // namespace

bool zvbrLockDocumentAsUnsent(ZVBRDocument &document, QString *failure, bool *lockedMeanwhile)
{
    if (lockedMeanwhile)
        *lockedMeanwhile = false;
    const auto estimate = document.nativeEstimate();
    DLPObjectContext *context = estimate ? estimate->objectContext() : nullptr;
    if (!context || !estimate->hasPrimaryKey())
        return true;
    // Whoever locks the document next waits for this action, and this action for theirs.
    if (!context->lockObject(estimate, failure))
        return false;
    // This copy may hold edits, so what is stored now is read on a connection of its own
    // (none for a private in-memory database, which no other user shares).
    bool locked = false;
    if (auto reader = context->createChildContext()) {
        const auto stored = std::dynamic_pointer_cast<GWEstimate>(
            reader->objectForEntityNamed(QStringLiteral("Estimate"), estimate->primaryKeyValue()));
        locked = stored && stored->estimatePDF();
    }
    if (!locked)
        return true;
    if (lockedMeanwhile)
        *lockedMeanwhile = true;
    if (failure)
        *failure = QStringLiteral("Another user has created the PDF of this document while you were "
                                  "editing it, which locks it. Your changes were not saved.");
    return false;
}

bool zvbrSaveDocumentEdits(ZVBRDocument &document)
{
    return saveDocumentEdits(document, false) == ZVBRDocumentEditsSave::Saved;
}

ZVBRDocumentEditsSave zvbrSaveDocumentEditsKeepingRefused(ZVBRDocument &document)
{
    return saveDocumentEdits(document, true);
}

bool zvbrRefuseEditSinceLocked(const ZVBRDocument &document, bool lockedWhenOpened)
{
    if (lockedWhenOpened || !document.isLocked())
        return false;
    Interaction::current().alert(Interaction::AlertStyle::Warning, QObject::tr("The change was not made."),
                                 QObject::tr("The PDF of this document has been created since this window "
                                             "was opened, which locks the document."),
                                 {QObject::tr("OK")});
    return true;
}
