#pragma once

#include "MiscMergeTemplate.h"

#include <QMetaType>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class DLPObjectContext;
class MiscMergeEngine;
class QThreadPool;

// How a merge dictionary carries its object context ("objectContext").
Q_DECLARE_OPAQUE_POINTER(DLPObjectContext *)
Q_DECLARE_METATYPE(DLPObjectContext *)

// Merges one report page template ("{{ }}" commands) with one merge dictionary, away from
// the window thread, and hands the text to its finished block on the window thread. The
// dictionary gets "globals" (MCMiscMergeGlobals). A cancelled operation never calls its
// block, even when its result is already on its way; neither does one whose merge failed:
// the failure goes to the plug-in's error report instead, and to the failed block when one is
// set (on the window thread, unless cancelled).
//
// Host records must not be read on another thread through the window's connection: when
// the dictionary's "objectContext" is set, the merge runs over a context of its own on the
// same database (also ZVBRHelper::objectContext() there, so the data functions pages call
// read through it), and the records among "selectedObjects" (host records, retainers) are
// read afresh in it.
class ZVBRMergeOperation : public std::enable_shared_from_this<ZVBRMergeOperation>
{
public:
    using FinishedBlock = std::function<void(const QString &mergedString)>;
    using FailedBlock = std::function<void()>;
    using PartBlock = std::function<void(const QString &part)>;
    // Parts of at least this many characters go to the part block; the first as soon as it
    // holds about a window's worth of a report's rows.
    static constexpr qsizetype PartLength = 64 * 1024;
    static constexpr qsizetype FirstPartLength = 16 * 1024;

    // `templateString` nullopt: the template could not be read.
    ZVBRMergeOperation(const QVariantMap &mergeObject, const std::optional<QString> &templateString,
                       FinishedBlock finishedBlock);
    ~ZVBRMergeOperation();

    QVariantMap mergeObject() const { return m_mergeObject; }
    std::optional<QString> templateString() const { return m_templateString; }
    // Set before the operation is queued.
    void setFailedBlock(FailedBlock block) { m_failedBlock = std::move(block); }
    // Set before the operation is queued: a long page's text in parts, in order, while it
    // is merged (on the window thread, unless cancelled), before the finished block gets the
    // whole of it. A short page has no parts.
    void setPartBlock(PartBlock block) { m_partBlock = std::move(block); }

    // Does the merge on the calling thread; the block (or the error report) is posted to
    // the window thread.
    void start();
    // From any thread: marks the operation cancelled and stops a running merge.
    void cancel();
    bool isCancelled() const { return m_cancelled.load(); }
    bool isFinished() const { return m_finished.load(); }
    // The engine of the running merge; none before and after. It stays usable for as long
    // as it is held, however soon the merge ends on its own thread.
    std::shared_ptr<MiscMergeEngine> mergeEngine() const;

    // Queues the operation on the pool (kept alive until it ran).
    static void enqueue(QThreadPool *pool, const std::shared_ptr<ZVBRMergeOperation> &operation);

    // Where a page's "{{> name}}" comes from: the file "_name.html" in the report's own folder
    // (the dictionary's "resources"), else in the built-in reports' shared folder
    // ("sharedResourcesPath"). A partial neither has fails the merge, naming it.
    static MiscMergeTemplate::PartialLoader partialLoaderForMergeObject(const QVariantMap &mergeObject);

private:
    void merge();
    void deliver(const QString &merged);
    void reportFailure(const QString &name, const QString &description, bool isException);

    QVariantMap m_mergeObject;
    std::optional<QString> m_templateString;
    FinishedBlock m_finishedBlock;
    FailedBlock m_failedBlock;
    PartBlock m_partBlock;
    // Opens the merge's own context (DLPObjectContext::ChildOpener), taken on the window
    // thread when the operation is made: the window may close its database while the
    // operation waits in its queue. Empty: no database.
    std::function<std::unique_ptr<DLPObjectContext>(QString *error)> m_openContext;
    // One per selected object: reads it in the merge's own context.
    QList<std::function<QVariant(DLPObjectContext &)>> m_selectedObjectReaders;
    // Shared with a cancel that reads it from another thread while the merge ends.
    mutable std::mutex m_mergeEngineMutex;
    std::shared_ptr<MiscMergeEngine> m_mergeEngine;
    std::atomic<bool> m_cancelled {false};
    std::atomic<bool> m_finished {false};
};
