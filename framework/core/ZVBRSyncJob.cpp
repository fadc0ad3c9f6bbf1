#include "ZVBRSyncJob.h"

#include "ZVBRPluginSession.h"

std::shared_ptr<ZVBRSyncJob> ZVBRSyncJob::syncDayliteWithCompletion(Completion completion)
{
    auto job = std::make_shared<ZVBRSyncJob>(std::move(completion));
    if (ZVBRPluginSession *session = ZVBRPluginSession::sharedPluginSession())
        session->registerSessionObject(job);
    job->execute();
    return job;
}

ZVBRSyncJob::ZVBRSyncJob(Completion completion)
    : m_completion(std::move(completion))
{}

ZVBRSyncJob::~ZVBRSyncJob() = default;

void ZVBRSyncJob::execute()
{
    // No sync manager in this host: nothing to wait for.
    complete(std::nullopt);
}

void ZVBRSyncJob::complete(const std::optional<QString> &error)
{
    if (m_completed)
        return;
    m_completed = true;
    // The session may hold the last reference.
    std::shared_ptr<ZVBRSyncJob> keep = weak_from_this().lock();
    if (m_completion)
        m_completion(error);
    if (ZVBRPluginSession *session = ZVBRPluginSession::sharedPluginSession())
        session->unregisterSessionObject(this);
}

void ZVBRSyncJob::dispose()
{
    // Nothing observed: no sync manager to leave.
}
