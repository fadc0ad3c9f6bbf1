#pragma once

#include <functional>
#include <memory>

class QObject;

// Counts pieces of work in flight and runs the waiting notifications, each on its queue,
// once the count falls to zero (at once when it already is zero). Copies share one count.
class DispatchGroup
{
public:
    DispatchGroup();

    void enter();
    void leave();
    // Runs `work` on `queue` inside the group: entered now, left when `work` has run.
    void async(QObject *queue, std::function<void()> work);
    void notify(QObject *queue, std::function<void()> work);

private:
    struct Core;
    std::shared_ptr<Core> d;
};
