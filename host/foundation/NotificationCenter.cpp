/*
 * Keeps a list of shared registrations and synchronously calls the matching callbacks when a
 * notification is posted on the main thread. Each registration is held by shared_ptr and carries
 * an active flag. Delivery can therefore walk a snapshot while callbacks add or remove observers:
 * removal clears the flag and erases the entry, and the snapshot keeps it alive until delivery
 * ends. Posts from other threads are queued to the application object and are dropped if the
 * centre has gone by then, which is detected through a weak pointer to m_lifetime.
 */
#include "NotificationCenter.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <algorithm>

struct NotificationCenter::Registration
{
    const void *observer = nullptr;
    QString name;
    const void *sender = nullptr;
    Callback callback;
    // Cleared on removal so that a snapshot taken by deliver skips the registration even though it
    // still holds it.
    bool active = true;
    // Set only for QObject observers: the connection to destroyed that removes them.
    QMetaObject::Connection destroyedConnection;
};

NotificationCenter::NotificationCenter() = default;

NotificationCenter::~NotificationCenter()
{
    // Disconnecting here stops an observer destroyed later from calling removeObserver on a centre
    // that no longer exists.
    for (const auto &registration : m_registrations) {
        registration->active = false;
        QObject::disconnect(registration->destroyedConnection);
    }
}

NotificationCenter &NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(const void *observer, const QString &name, Callback callback,
                                     const void *sender)
{
    if (!callback)
        return;
    auto registration = std::make_shared<Registration>();
    registration->observer = observer;
    registration->name = name;
    registration->sender = sender;
    registration->callback = std::move(callback);
    m_registrations.push_back(std::move(registration));
}

void NotificationCenter::addObserver(QObject *observer, const QString &name, Callback callback,
                                     const void *sender)
{
    if (!callback)
        return;
    // The null check above is repeated because back() below must be the registration just added;
    // had the inner call returned early, back() would be another entry or an empty vector.
    addObserver(static_cast<const void *>(observer), name, std::move(callback), sender);
    if (observer) {
        // Only the address is captured and compared, since by the time destroyed is emitted the
        // object is being torn down.
        const void *key = observer;
        m_registrations.back()->destroyedConnection
            = QObject::connect(observer, &QObject::destroyed, [this, key] { removeObserver(key); });
    }
}

void NotificationCenter::removeObserver(const void *observer)
{
    // Matches by pointer identity only. Flags are cleared before erasing so that a delivery
    // already in progress stops calling these registrations.
    auto removed = [observer](const std::shared_ptr<Registration> &r) { return r->observer == observer; };
    for (const auto &registration : m_registrations) {
        if (removed(registration)) {
            registration->active = false;
            QObject::disconnect(registration->destroyedConnection);
        }
    }
    m_registrations.erase(std::remove_if(m_registrations.begin(), m_registrations.end(), removed),
                          m_registrations.end());
}

void NotificationCenter::removeObserver(const void *observer, const QString &name, const void *sender)
{
    auto removed = [&](const std::shared_ptr<Registration> &r) {
        // The name must match exactly, so an empty name removes only the every-name registrations;
        // a null sender removes this name's registrations for every sender.
        return r->observer == observer && r->name == name && (!sender || r->sender == sender);
    };
    for (const auto &registration : m_registrations) {
        if (removed(registration)) {
            registration->active = false;
            QObject::disconnect(registration->destroyedConnection);
        }
    }
    m_registrations.erase(std::remove_if(m_registrations.begin(), m_registrations.end(), removed),
                          m_registrations.end());
}

void NotificationCenter::postNotification(const QString &name, const void *sender,
                                          const QVariantMap &userInfo)
{
    postNotification(Notification{name, sender, userInfo});
}

void NotificationCenter::postNotification(const Notification &notification)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application, or on the application's thread, delivery happens at once.
    if (app && QThread::currentThread() != app->thread()) {
        // Observers are main-thread objects: hand the notification over rather than
        // calling them from a worker.
        std::weak_ptr<int> alive = m_lifetime;
        QMetaObject::invokeMethod(
            app,
            [this, alive, notification] {
                // m_lifetime dies with the centre, so after that the weak pointer fails to lock
                // and the queued call does nothing.
                if (alive.lock())
                    deliver(notification);
            },
            Qt::QueuedConnection);
        return;
    }
    deliver(notification);
}

void NotificationCenter::deliver(const Notification &notification)
{
    // A snapshot, so callbacks may add and remove observers while we go through it.
    const std::vector<std::shared_ptr<Registration>> snapshot = m_registrations;
    for (const auto &registration : snapshot) {
        if (!registration->active)
            continue;
        // A null notification sender matches only registrations that gave no sender.
        if (!registration->name.isEmpty() && registration->name != notification.name)
            continue;
        if (registration->sender && registration->sender != notification.sender)
            continue;
        registration->callback(notification);
    }
}

int NotificationCenter::observerCount() const
{
    // Counts registrations, not observers: one observer added three times counts three.
    return int(m_registrations.size());
}
