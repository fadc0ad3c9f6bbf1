/*
 * Wraps a context's save with the user-facing handling of failure. save checks whether anything is
 * pending, saves, and on a refusal runs the given revert before alerting once. saveChanges and
 * saveAllChanges differ only in what they revert, while saveAsOneAction runs the change and the
 * save inside one context transaction. followSaves keeps at most one save observer for each
 * observer.
 */
#include "DLRecordSaving.h"

#include "DLPObjectContext.h"
#include "Interaction.h"
#include "Logging.h"
#include "NotificationCenter.h"

#include <QObject>
#include <functional>

namespace DLRecordSaving {

namespace {

// Logs the error and shows a single warning alert with an OK button.
void tellRefused(const QString &error)
{
    HLOG(QStringLiteral("saving failed: %1").arg(error));
    Interaction::current().alert(Interaction::AlertStyle::Warning,
                                 QObject::tr("Your changes could not be saved."), error, {QObject::tr("OK")});
}

// Saves; on a refusal lets `undo` drop what the action changed and tells the user once.
bool save(DLPObjectContext *context, const std::function<void(DLPObjectContext &)> &undo)
{
    if (!context)
        return false;
    // Nothing pending counts as success and touches no storage.
    if (!context->hasChanges())
        return true;
    QString error;
    if (context->saveChanges(&error))
        return true;
    // The revert runs before the alert, so by the time the alert shows, the reverted records
    // already read as stored.
    undo(*context);
    tellRefused(error);
    return false;
}

} // namespace

bool saveChanges(DLPObjectContext *context, const QList<std::shared_ptr<DLPObject>> &ownRecords)
{
    return save(context, [&](DLPObjectContext &refused) { refused.revertChanges(ownRecords); });
}

bool saveAllChanges(DLPObjectContext *context)
{
    return save(context, [](DLPObjectContext &refused) { refused.revertChanges(); });
}

bool saveAsOneAction(DLPObjectContext *context, const std::function<void()> &change)
{
    if (!context)
        return false;
    QString error;
    const bool saved = context->performAsOneTransaction(
        [&](QString *stepError) {
            // The change and its save share the transaction, so a failing save leaves the change
            // undone along with it.
            change();
            return context->saveChanges(stepError);
        },
        &error);
    if (!saved)
        tellRefused(error);
    return saved;
}

void followSaves(QObject *observer, DLPObjectContext *&followed, DLPObjectContext *context,
                 std::function<void(const QStringList &deleted)> didSave)
{
    // Calling again with the same context keeps the existing observer and adds none.
    if (context == followed)
        return;
    NotificationCenter &center = NotificationCenter::defaultCenter();
    const QString name = QString::fromLatin1(DLPObjectContext::ObjectsDidSaveNotification);
    // The old subscription is removed first, so an observer never holds two save observers by this
    // name.
    if (followed)
        center.removeObserver(observer, name);
    followed = context;
    // nullptr ends the following; followed is already set to null at this point.
    if (!context)
        return;
    center.addObserver(
        observer, name,
        [didSave = std::move(didSave)](const NotificationCenter::Notification &saved) {
            // A save with no deleted-objects entry passes an empty list.
            didSave(saved.userInfo.value(QString::fromLatin1(DLPObjectContext::DeletedObjectsKey))
                        .toStringList());
        },
        context);
}

} // namespace DLRecordSaving
