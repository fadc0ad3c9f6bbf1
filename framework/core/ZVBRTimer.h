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

    // Adds the timer to the current plug-in session (when signed in), so that sign-off
    // invalidates it.
    void registerWithSession();
    void dispose() override { invalidate(); }

private:
    ZVBRTimer(qint64 intervalMilliseconds, bool repeats, Callback callback, const QVariant &userInfo);

    QTimer *m_timer = nullptr;
    qint64 m_interval = 0;
    bool m_repeats = false;
    bool m_valid = true;
    Callback m_callback;
    QVariant m_userInfo;
    QDateTime m_fireDate;
};

using ZVBRTimerPtr = std::shared_ptr<ZVBRTimer>;
