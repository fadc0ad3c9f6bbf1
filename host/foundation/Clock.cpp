#include "Clock.h"

#include <atomic>

namespace {
// Worker threads read the clock too; installing happens on the main thread in tests.
std::atomic<Clock *> s_current{nullptr};
} // namespace

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}

Clock &Clock::current()
{
    Clock *clock = s_current.load(std::memory_order_acquire);
    return clock ? *clock : system();
}

Clock *Clock::setCurrent(Clock *clock)
{
    Clock *previous = s_current.exchange(clock, std::memory_order_acq_rel);
    return previous ? previous : &system();
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTimeUtc();
}
