#pragma once

#include <QObject>
#include <QString>
#include <functional>

// Whether a host can be reached, from what the system knows of its connections, without
// sending anything to the host. Loopback hosts are always reachable; others follow the
// system's network information when it has any, else whether some network interface is up.
// Lives on the main thread, where its callback is called.
class ZVBRAFNetworkReachability : public QObject
{
    Q_OBJECT
public:
    enum Status { StatusUnknown = -1, StatusNotReachable = 0, StatusReachable = 2 };
    // The flags a reachability service reports.
    enum Flag : quint32 {
        FlagReachable = 2,
        FlagConnectionRequired = 4,
        FlagConnectionOnTraffic = 8,
        FlagInterventionRequired = 16,
        FlagConnectionOnDemand = 32,
    };

    // Reachable when the reachable flag is set, unless a connection must first be made and
    // cannot be made on demand without the user.
    static int statusForFlags(quint32 flags);
    static bool isNumericAddress(const QString &host);

    explicit ZVBRAFNetworkReachability(const QString &host);
    ~ZVBRAFNetworkReachability() override;

    QString host() const { return m_host; }
    quint32 currentFlags() const;

    // Starts watching: `callback(status, changed)` is called on the main thread for each
    // change (changed true), and once soon after starting (changed false for a numeric
    // address, true for a name, whose first answer counts as a change).
    void start(std::function<void(int status, bool changed)> callback);
    void stop();

private:
    void report(bool changed);

    QString m_host;
    std::function<void(int, bool)> m_callback;
    bool m_running = false;
};
