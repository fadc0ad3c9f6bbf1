#pragma once

#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

class QObject;

// Named notifications, delivered synchronously on the main thread to the observers
// registered for the name (or for every name) and, when they gave one, for the sender.
// Senders and observers are identities only: pass the same pointer when registering and
// posting (a QObject* and the void* of a derived class may differ under multiple
// inheritance).
class NotificationCenter
{
public:
    struct Notification
    {
        QString name;
        const void *sender = nullptr;
        QVariantMap userInfo;
    };
    using Callback = std::function<void(const Notification &)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter &) = delete;
    NotificationCenter &operator=(const NotificationCenter &) = delete;

    static NotificationCenter &defaultCenter();

    // An empty name observes every notification; a null sender observes every sender.
    // One observer may register several times; each registration is called once per post.
    void addObserver(const void *observer, const QString &name, Callback callback,
                     const void *sender = nullptr);
    // A QObject observer is also removed when it is destroyed.
    void addObserver(QObject *observer, const QString &name, Callback callback,
                     const void *sender = nullptr);

    // Removes the observer from everything.
    void removeObserver(const void *observer);
    // Removes the observer's registrations for this name (and this sender when one is given).
    void removeObserver(const void *observer, const QString &name, const void *sender = nullptr);

    // Calls the matching observers in the order they registered, before returning. An
    // observer removed meanwhile (by an earlier callback) is not called; one added
    // meanwhile is called from the next post on. Posted from another thread, the
    // notification is delivered on the main thread later instead.
    void postNotification(const QString &name, const void *sender = nullptr,
                          const QVariantMap &userInfo = QVariantMap());
    void postNotification(const Notification &notification);

    int observerCount() const;

private:
    struct Registration;
    void deliver(const Notification &notification);

    std::vector<std::shared_ptr<Registration>> m_registrations;
    // Lets a notification queued from a worker see whether the centre still exists.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};
