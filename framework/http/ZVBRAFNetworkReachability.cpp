/*
 * Judges whether a host can be reached from the system's own view of the network, expressed in the
 * same flag word a reachability service reports, so that statusForFlags turns it into a status.
 * currentFlags treats loopback and localhost as reachable; for other hosts it uses
 * QNetworkInformation's reachability level and scans the network interfaces when no backend is
 * loaded or the level is Unknown. start connects to reachabilityChanged and queues a first report,
 * and stop disconnects. report turns fresh flags into a status for the stored callback only while
 * running.
 */
#include "ZVBRAFNetworkReachability.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkInformation>
#include <QNetworkInterface>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace {

QNetworkInformation *networkInformation()
{
    // The backend load is tried once per process, even when it fails; from then on instance() is
    // null if nothing loaded, and callers fall back to the interface scan.
    static bool tried = false;
    if (!tried) {
        tried = true;
        QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
    }
    return QNetworkInformation::instance();
}

bool isLocalNetworkHost(const QString &host)
{
    // Text that does not parse as an address counts as local only through the .local suffix, e.g.
    // "printer.local".
    const QHostAddress address(host);
    if (address.isNull())
        return host.endsWith(QLatin1String(".local"), Qt::CaseInsensitive);
    // The IPv4 private ranges; link-local, site-local and unique-local cases are left to
    // QHostAddress's own tests below.
    static const QList<QPair<QHostAddress, int>> privateRanges{
        QHostAddress::parseSubnet(QStringLiteral("10.0.0.0/8")),
        QHostAddress::parseSubnet(QStringLiteral("172.16.0.0/12")),
        QHostAddress::parseSubnet(QStringLiteral("192.168.0.0/16")),
    };
    for (const auto &range : privateRanges) {
        if (address.isInSubnet(range))
            return true;
    }
    return address.isLinkLocal() || address.isSiteLocal() || address.isUniqueLocalUnicast();
}

bool someInterfaceIsUp()
{
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        // A usable interface is up, running, not loopback, and has at least one address.
        if ((flags & QNetworkInterface::IsUp) && (flags & QNetworkInterface::IsRunning)
            && !(flags & QNetworkInterface::IsLoopBack) && !interface.addressEntries().isEmpty())
            return true;
    }
    return false;
}

} // namespace

int ZVBRAFNetworkReachability::statusForFlags(quint32 flags)
{
    // For example, reachable alone gives reachable; reachable plus connection required plus
    // on-demand also gives reachable; adding intervention required to that, or leaving out both
    // on-traffic and on-demand, gives not reachable; any flags without reachable give not
    // reachable.
    if (!(flags & FlagReachable))
        return StatusNotReachable;
    if (flags & FlagConnectionRequired) {
        const bool automatic = (flags & FlagConnectionOnTraffic) || (flags & FlagConnectionOnDemand);
        if (!automatic || (flags & FlagInterventionRequired))
            return StatusNotReachable;
    }
    return StatusReachable;
}

bool ZVBRAFNetworkReachability::isNumericAddress(const QString &host)
{
    return !QHostAddress(host).isNull();
}

ZVBRAFNetworkReachability::ZVBRAFNetworkReachability(const QString &host)
    : m_host(host)
{
    // Callbacks come from the system's network information, which lives on the main thread.
    if (QCoreApplication::instance() && thread() != QCoreApplication::instance()->thread())
        moveToThread(QCoreApplication::instance()->thread());
}

ZVBRAFNetworkReachability::~ZVBRAFNetworkReachability() = default;

quint32 ZVBRAFNetworkReachability::currentFlags() const
{
    const QHostAddress address(m_host);
    // Loopback is judged without the network backend, so localhost reports reachable even with
    // every interface down.
    if (address.isLoopback() || m_host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return FlagReachable;
    if (QNetworkInformation *information = networkInformation()) {
        switch (information->reachability()) {
        case QNetworkInformation::Reachability::Online:
        // Site-level connectivity counts as reachable for every host, not only for local ones.
        case QNetworkInformation::Reachability::Site:
            return FlagReachable;
        case QNetworkInformation::Reachability::Local:
            // With only a local network, only private, link-local, site-local, unique-local or
            // .local hosts are reachable.
            return isLocalNetworkHost(m_host) ? quint32(FlagReachable) : 0u;
        case QNetworkInformation::Reachability::Disconnected:
            return 0;
        case QNetworkInformation::Reachability::Unknown:
            // Unknown falls through to the interface scan, as does having no backend at all.
            break;
        }
    }
    return someInterfaceIsUp() ? quint32(FlagReachable) : 0u;
}

void ZVBRAFNetworkReachability::start(std::function<void(int, bool)> callback)
{
    // Restarting first drops the previous connection and callback, so signal connections do not
    // pile up.
    stop();
    m_callback = std::move(callback);
    m_running = true;
    if (QNetworkInformation *information = networkInformation()) {
        // The connection uses this object as its context, so it ends when the object is destroyed.
        connect(information, &QNetworkInformation::reachabilityChanged, this,
                [this]() { report(true); });
    }
    // An address needs no lookup and so brings no first answer of its own; a name's first
    // answer is its first change.
    const bool changed = !isNumericAddress(m_host);
    // The queued first report runs on this object's thread after start returns; the QPointer and
    // the running check drop it if the object was destroyed or stopped in the meantime.
    QPointer<ZVBRAFNetworkReachability> self(this);
    QMetaObject::invokeMethod(
        this, [self, changed]() {
            if (self && self->m_running)
                self->report(changed);
        },
        Qt::QueuedConnection);
}

void ZVBRAFNetworkReachability::stop()
{
    m_running = false;
    // Uses instance() rather than networkInformation(), so stopping never triggers a backend load.
    if (QNetworkInformation *information = QNetworkInformation::instance())
        disconnect(information, nullptr, this, nullptr);
}

void ZVBRAFNetworkReachability::report(bool changed)
{
    // Flags are read fresh at each report, because the signal's own level is not passed on.
    if (m_running && m_callback)
        m_callback(statusForFlags(currentFlags()), changed);
}
