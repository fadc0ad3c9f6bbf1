#pragma once

#include "ZVBRPluginSessionObject.h"

#include <QDateTime>
#include <QObject>
#include <QVariant>
#include <functional>
#include <memory>

class QTimer;

// A timer on the thread that makes it (the main thread for everything in the plug-in),
// calling its callback once or repeatedly, with a value for the callback to read. It runs
// while it is held and valid; invalidate() stops it for good. It is a session object:
// registered with the plug-in session it is invalidated at sign-off.
//
// It holds any delay: one wait of the platform's timer holds at most 2^31 - 1 ms (24.8 days)
// and a longer one would wrap round, so a delay longer than longestWait() is waited for in
// pieces, after each of which the timer compares the clock (Clock::current()) with its fire
// date, and fires once the date has come.
//
// fire() runs the callback at once as if the time had come, so code driven by timers is
// tested without waiting.
class ZVBRTimer : public QObject, public ZVBRPluginSessionObject, public std::enable_shared_from_this<ZVBRTimer>
{
    Q_OBJECT
public:
    using Callback = std::function<void(ZVBRTimer &timer)>;

    // A started timer. Negative intervals count as 0.
    static std::shared_ptr<ZVBRTimer> scheduledTimer(qint64 intervalMilliseconds, bool repeats, Callback callback,
                                                     const QVariant &userInfo = QVariant());
    ~ZVBRTimer() override;

    qint64 interval() const { return m_interval; }
    bool repeats() const { return m_repeats; }
    QVariant userInfo() const { return m_userInfo; }
    bool isValid() const { return m_valid; }
    // When it fires next (by Clock::current()); invalid once invalidated.
    QDateTime fireDate() const;

    // Runs the callback now; a one-shot timer is invalidated first. Nothing once invalid.
    void fire();
    void invalidate();

    // The longest piece of a wait (an hour); a test makes it short, so that a timer of any
    // length follows its fake clock. Returns the one it replaces.
    static qint64 longestWait();
    static qint64 setLongestWait(qint64 milliseconds);

    // Adds the timer to the current plug-in session (when signed in), so that sign-off
    // invalidates it.
    void registerWithSession();
    void dispose() override { invalidate(); }

private:
    ZVBRTimer(qint64 intervalMilliseconds, bool repeats, Callback callback, const QVariant &userInfo);
    // Whether the interval is waited for in pieces against the clock.
    bool waitsInPieces() const { return m_interval > m_longestWait; }
    // Waits for the next piece of the time left until the fire date.
    void waitForFireDate();
    void pieceEnded();

    QTimer *m_timer = nullptr;
    qint64 m_interval = 0;
    bool m_repeats = false;
    bool m_valid = true;
    Callback m_callback;
    QVariant m_userInfo;
    QDateTime m_fireDate;
    qint64 m_longestWait = 0;
};

using ZVBRTimerPtr = std::shared_ptr<ZVBRTimer>;
