#pragma once

#include <QDateTime>

// Where "now" comes from. Code asks Clock::current(); tests install a FakeClock so that
// caches, due dates and numbering can be checked without sleeping.
class Clock
{
public:
    virtual ~Clock() = default;
    // The current time in UTC.
    virtual QDateTime now() const = 0;

    // The process-wide clock: the system clock unless one was installed.
    static Clock &current();
    // Installs `clock` (not owned; nullptr goes back to the system clock) and returns the
    // one it replaces, so a test can put it back.
    static Clock *setCurrent(Clock *clock);
    static Clock &system();
};

class SystemClock : public Clock
{
public:
    QDateTime now() const override;
};
