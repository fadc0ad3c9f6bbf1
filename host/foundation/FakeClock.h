#pragma once

#include "Clock.h"

#include <QMutex>

// A clock that stands still until told to move. Installs itself as the current clock
// while it lives when made with `install` (and puts the previous one back when destroyed).
class FakeClock : public Clock
{
public:
    explicit FakeClock(const QDateTime &start = defaultStart(), bool install = true);
    ~FakeClock() override;
    FakeClock(const FakeClock &) = delete;
    FakeClock &operator=(const FakeClock &) = delete;

    QDateTime now() const override;
    void set(const QDateTime &time);
    void advance(qint64 milliseconds);
    void advanceSeconds(qint64 seconds) { advance(seconds * 1000); }

    // 2024-01-15T09:30:00Z: an ordinary working-day morning.
    static QDateTime defaultStart();

private:
    mutable QMutex m_mutex;
    QDateTime m_now;
    bool m_installed = false;
    Clock *m_previous = nullptr;
};
