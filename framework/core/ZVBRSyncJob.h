#pragma once

#include "ZVBRPluginSessionObject.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

// Runs the host's synchronisation once and reports its end (an error text, or none). The
// job belongs to the plug-in session until it has reported.
//
// The host keeps its database on a server shared by its users and has no synchronisation
// of its own: there is no sync manager, so a sync completes at once without an error.
class ZVBRSyncJob : public ZVBRPluginSessionObject, public std::enable_shared_from_this<ZVBRSyncJob>
{
public:
    using Completion = std::function<void(const std::optional<QString> &error)>;

    // A job with the completion, registered with the session, executed.
    static std::shared_ptr<ZVBRSyncJob> syncDayliteWithCompletion(Completion completion);

    explicit ZVBRSyncJob(Completion completion);
    ~ZVBRSyncJob() override;

    void execute();
    bool isCompleted() const { return m_completed; }
    void dispose() override;

private:
    void complete(const std::optional<QString> &error);

    Completion m_completion;
    bool m_completed = false;
};
