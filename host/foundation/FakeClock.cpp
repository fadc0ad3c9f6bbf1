/*
 * A test clock that holds one UTC time under a mutex; only set and advance move it, and an
 * installed instance stands in for the process clock until it is destroyed.
 */
#include "FakeClock.h"

#include <QMutexLocker>

FakeClock::FakeClock(const QDateTime &start, bool install)
    : m_now(start.toUTC())
    , m_installed(install)
{
    if (install)
        m_previous = Clock::setCurrent(this);
}

FakeClock::~FakeClock()
{
    // Restores only while it is still current, so a clock installed later is left in place.
    if (m_installed && &Clock::current() == this)
        Clock::setCurrent(m_previous);
}

QDateTime FakeClock::defaultStart()
{
    return QDateTime(QDate(2024, 1, 15), QTime(9, 30), Qt::UTC);
}

QDateTime FakeClock::now() const
{
    QMutexLocker lock(&m_mutex);
    return m_now;
}

void FakeClock::set(const QDateTime &time)
{
    QMutexLocker lock(&m_mutex);
    m_now = time.toUTC();
}

void FakeClock::advance(qint64 milliseconds)
{
    QMutexLocker lock(&m_mutex);
    m_now = m_now.addMSecs(milliseconds);
}
