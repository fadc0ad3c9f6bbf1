#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

namespace TestSupport {

// The program's local time zone is `zone` (an IANA name) while it lives; the zone before it
// comes back after. Local times in Qt follow the TZ variable as soon as tzset() has read it.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char *zone)
        : m_hadZone(qEnvironmentVariableIsSet("TZ"))
        , m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_hadZone)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

private:
    bool m_hadZone;
    QByteArray m_previous;
};

// The zones users bring, from UTC-10 to UTC+14.
inline constexpr const char *UserTimeZones[]
    = {"America/New_York", "Pacific/Honolulu", "UTC", "Pacific/Auckland", "Pacific/Kiritimati"};

} // namespace TestSupport
