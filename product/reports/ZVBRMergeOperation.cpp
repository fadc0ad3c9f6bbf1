#include "ZVBRMergeOperation.h"

#include "DLPObject.h"
#include "DLPObjectContext.h"
#include "KeyValueCoding.h"
#include "Logging.h"
#include "MCMiscMergeGlobals.h"
#include "MCReportLocator.h"
#include "MiscMergeEngine.h"
#include "MiscMergeTemplate.h"
#include "ZVBRObjectContextScope.h"
#include "ZVBRPlugin.h"
#include "ZVBRRetainerPayment.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QRunnable>
#include <QThreadPool>
#include <exception>

namespace {

const QString ObjectContextKey = QStringLiteral("objectContext");
const QString SelectedObjectsKey = QStringLiteral("selectedObjects");
const QString GlobalsKey = QStringLiteral("globals");
const QString ResourcesKey = QStringLiteral("resources");
const QString SharedResourcesPathKey = QStringLiteral("sharedResourcesPath");

// Posts to the window thread; dropped when the application is already gone.
void onWindowThread(std::function<void()> work)
{
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

} // namespace

ZVBRMergeOperation::ZVBRMergeOperation(const QVariantMap &mergeObject, const std::optional<QString> &templateString,
                                       FinishedBlock finishedBlock)
    : m_mergeObject(mergeObject), m_templateString(templateString), m_finishedBlock(std::move(finishedBlock))
{
    // What names the selected records is read here, on the thread they belong to; the merge
    // reads them afresh by it in its own context.
    auto *context = m_mergeObject.value(ObjectContextKey).value<DLPObjectContext *>();
    if (!context)
        return;
    m_openContext = context->childOpener();
    for (const QVariant &object : m_mergeObject.value(SelectedObjectsKey).toList()) {
        if (auto record = KVC::unwrap<DLPObject>(object); record && record->primaryKey() > 0) {
            const QString entity = record->entityName();
            const qint64 key = record->primaryKey();
            m_selectedObjectReaders.append([entity, key](DLPObjectContext &context) {
                return KVC::wrap(context.objectForEntityNamed(entity, key));
            });
        } else if (auto retainer = KVC::unwrap<ZVBRRetainerPayment>(object)) {
            const QVariant id = retainer->retainerPaymentID();
            m_selectedObjectReaders.append([id](DLPObjectContext &) {
                auto read = id.isValid() ? ZVBRRetainerPayment::retainerPaymentWithID(id) : nullptr;
                return read ? KVC::wrap(read) : QVariant();
            });
        } else {
            m_selectedObjectReaders.append([object](DLPObjectContext &) { return object; });
        }
    }
}

ZVBRMergeOperation::~ZVBRMergeOperation() = default;

void ZVBRMergeOperation::enqueue(QThreadPool *pool, const std::shared_ptr<ZVBRMergeOperation> &operation)
{
    pool->start([operation] { operation->start(); });
}

MiscMergeTemplate::PartialLoader ZVBRMergeOperation::partialLoaderForMergeObject(const QVariantMap &mergeObject)
{
    const QStringList folders {mergeObject.value(ResourcesKey).toString(),
                               mergeObject.value(SharedResourcesPathKey).toString()};
    return [folders](const QString &name) { return MCReportLocator::partialInFolders(name, folders); };
}

std::shared_ptr<MiscMergeEngine> ZVBRMergeOperation::mergeEngine() const
{
    std::lock_guard<std::mutex> lock(m_mergeEngineMutex);
    return m_mergeEngine;
}

void ZVBRMergeOperation::cancel()
{
    m_cancelled.store(true);
    if (std::shared_ptr<MiscMergeEngine> engine = mergeEngine())
        engine->abortMerge();
}

void ZVBRMergeOperation::start()
{
    if (!isCancelled()) {
        try {
            merge();
        } catch (const std::exception &exception) {
            HLOG(QStringLiteral("caught exception: %1").arg(QString::fromUtf8(exception.what())));
            reportFailure(QStringLiteral("Exception"), QString::fromUtf8(exception.what()), true);
        } catch (...) {
            HLOG(QStringLiteral("caught exception: unknown"));
            reportFailure(QStringLiteral("Exception"), QStringLiteral("unknown exception"), true);
        }
    }
    m_finished.store(true);
}

void ZVBRMergeOperation::merge()
{
    // A context of this thread's own, when the page reads the database.
    std::unique_ptr<DLPObjectContext> ownContext;
    if (m_openContext) {
        QString error;
        ownContext = m_openContext(&error);
        if (!ownContext) {
            reportFailure(QString(), error, false);
            return;
        }
        m_mergeObject.insert(ObjectContextKey, QVariant::fromValue(ownContext.get()));
    }
    ZVBRObjectContextScope scope(ownContext.get());
    if (ownContext) {
        QVariantList selected;
        for (const auto &read : m_selectedObjectReaders)
            selected.append(read(*ownContext));
        m_mergeObject.insert(SelectedObjectsKey, selected);
    }

    if (!m_templateString) {
        reportFailure(QString(), QStringLiteral("The report page template could not be read."), false);
        return;
    }
    MiscMergeTemplate mergeTemplate;
    mergeTemplate.setStartDelimiter(QStringLiteral("{{"), QStringLiteral("}}"));
    mergeTemplate.setPartialLoader(partialLoaderForMergeObject(m_mergeObject));
    if (!mergeTemplate.parseString(*m_templateString)) {
        reportFailure(QString(), mergeTemplate.errorString(), false);
        return;
    }
    // Shared: a cancel holds the engine while it tells it to stop, so the merge may end and
    // let go of it meanwhile.
    auto engine = std::make_shared<MiscMergeEngine>(&mergeTemplate);
    if (m_partBlock) {
        std::shared_ptr<ZVBRMergeOperation> self = shared_from_this();
        engine->setPartSink([self](const QString &part) {
            onWindowThread([self, part] {
                if (!self->isCancelled())
                    self->m_partBlock(part);
            });
        }, PartLength, FirstPartLength);
    }
    {
        std::lock_guard<std::mutex> lock(m_mergeEngineMutex);
        m_mergeEngine = engine;
    }
    if (isCancelled())
        engine->abortMerge(); // cancelled between the check above and the store
    // However the merge ends (an exception too), neither the operation nor its dictionary's
    // globals keep pointing at the engine.
    struct Release
    {
        ZVBRMergeOperation &operation;
        ~Release()
        {
            operation.m_mergeObject.remove(GlobalsKey);
            std::lock_guard<std::mutex> lock(operation.m_mergeEngineMutex);
            operation.m_mergeEngine.reset();
        }
    } release {*this};
    auto globals = std::make_shared<MCMiscMergeGlobals>();
    globals->setMergeEngine(engine.get());
    m_mergeObject.insert(GlobalsKey, KVC::wrap(globals));
    const QString merged = engine->executeWithObject(m_mergeObject);
    const QString error = engine->errorString();
    if (isCancelled())
        return;
    if (!error.isEmpty()) {
        reportFailure(QString(), error, false);
        return;
    }
    deliver(merged);
}

void ZVBRMergeOperation::deliver(const QString &merged)
{
    if (!m_finishedBlock)
        return;
    // Checked again on arrival: a navigation between the merge and its delivery cancels it.
    std::shared_ptr<ZVBRMergeOperation> self = shared_from_this();
    onWindowThread([self, merged] {
        if (!self->isCancelled())
            self->m_finishedBlock(merged);
    });
}

void ZVBRMergeOperation::reportFailure(const QString &name, const QString &description, bool isException)
{
    if (!isException)
        HLOG(QStringLiteral("merge failed: %1").arg(description));
    std::shared_ptr<ZVBRMergeOperation> self = shared_from_this();
    onWindowThread([self, name, description, isException] {
        if (self->m_failedBlock && !self->isCancelled())
            self->m_failedBlock();
        ZVBRPlugin *plugin = ZVBRPlugin::sharedPlugin();
        if (!plugin)
            return;
        if (isException)
            plugin->handleException(name, description);
        else
            plugin->handleError(description);
    });
}
