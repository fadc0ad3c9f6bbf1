/*
 * Implements a timer over a QTimer. When the interval is within the longest wait (read once at
 * construction), the QTimer fires directly. Otherwise the wait is split into pieces capped at that
 * length, and Clock::current() is checked after each piece. fire() advances the date or
 * invalidates before calling back, and invalidate() stops the QTimer so no later piece or tick
 * arrives.
 */
#include "ZVBRTimer.h"

#include "Clock.h"
#include "ZVBRPluginSession.h"

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <limits>

namespace {
// One hour: 60 * 60 * 1000 = 3,600,000 ms.
std::atomic<qint64> longestWaitMilliseconds {qint64(60) * 60 * 1000};
}

std::shared_ptr<ZVBRTimer> ZVBRTimer::scheduledTimer(qint64 intervalMilliseconds, bool repeats, Callback callback,
                                                     const QVariant &userInfo)
{
    return std::shared_ptr<ZVBRTimer>(new ZVBRTimer(intervalMilliseconds, repeats, std::move(callback), userInfo));
}

ZVBRTimer::ZVBRTimer(qint64 intervalMilliseconds, bool repeats, Callback callback, const QVariant &userInfo)
    : m_timer(new QTimer(this))
    , m_interval(std::max<qint64>(0, intervalMilliseconds))
    , m_repeats(repeats)
    , m_callback(std::move(callback))
    , m_userInfo(userInfo)
    , m_longestWait(longestWait())
{
    m_timer->setTimerType(Qt::PreciseTimer);
    m_fireDate = Clock::current().now().addMSecs(m_interval);
    if (waitsInPieces()) {
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, [this] { pieceEnded(); });
        waitForFireDate();
        return;
    }
    // A repeating direct timer leaves its QTimer running, so fire() only has to advance the fire
    // date.
    m_timer->setSingleShot(!repeats);
    m_timer->setInterval(std::chrono::milliseconds(m_interval));
    connect(m_timer, &QTimer::timeout, this, [this] { fire(); });
    m_timer->start();
}

qint64 ZVBRTimer::longestWait()
{
    return longestWaitMilliseconds.load();
}

qint64 ZVBRTimer::setLongestWait(qint64 milliseconds)
{
    // Clamped to 1 .. INT_MAX ms, the most one QTimer wait holds. For example, 0 becomes 1, so a
    // piece never has zero length.
    return longestWaitMilliseconds.exchange(std::clamp<qint64>(milliseconds, 1, std::numeric_limits<int>::max()));
}

void ZVBRTimer::waitForFireDate()
{
    const qint64 left = Clock::current().now().msecsTo(m_fireDate);
    // A fire date already passed gives 0, so pieceEnded fires at once. For example, 3 h left with
    // a one-hour cap waits 1 h, then checks the clock again.
    m_timer->start(std::chrono::milliseconds(std::clamp<qint64>(left, 0, m_longestWait)));
}

void ZVBRTimer::pieceEnded()
{
    if (!m_valid)
        return;
    if (Clock::current().now() < m_fireDate)
        waitForFireDate();
    else
        fire();
}

ZVBRTimer::~ZVBRTimer() = default;

QDateTime ZVBRTimer::fireDate() const
{
    return m_valid ? m_fireDate : QDateTime();
}

void ZVBRTimer::fire()
{
    if (!m_valid)
        return;
    if (m_repeats) {
        m_fireDate = Clock::current().now().addMSecs(m_interval);
        if (waitsInPieces())
            waitForFireDate();
    } else {
        invalidate();
    }
    // The callback may drop the last reference to this timer.
    std::shared_ptr<ZVBRTimer> keep = weak_from_this().lock();
    Callback callback = m_callback;
    if (callback)
        callback(*this);
}

void ZVBRTimer::invalidate()
{
    m_valid = false;
    m_timer->stop();
}

void ZVBRTimer::registerWithSession()
{
    if (ZVBRPluginSession *session = ZVBRPluginSession::sharedPluginSession())
        session->registerSessionObject(shared_from_this());
}
