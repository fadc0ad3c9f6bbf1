/*
 * Checks NotificationCenter, where an observer identified by any pointer registers a callback for
 * one name, or for every name with an empty name, optionally only from one sender. Posting on the
 * main thread calls the matching callbacks at once, here in the order they were registered.
 * Posting from another thread delivers later on the main thread. The tests cover filtering, the
 * payload, removal by name or whole, changes made during a post, destroyed QObject observers and
 * the single default center.
 */
#include "NotificationCenter.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace {

using Notification = NotificationCenter::Notification;

TEST(NotificationCenter, DeliversByNameAndSender)
{
    NotificationCenter center;
    // These ints serve only as distinct addresses for observers and senders.
    int senderA = 0, senderB = 0;
    int observer1 = 0, observer2 = 0, observer3 = 0;
    QStringList seen;
    center.addObserver(&observer1, QStringLiteral("Saved"),
                       [&](const Notification &n) { seen << QStringLiteral("1:") + n.name; });
    center.addObserver(&observer2, QStringLiteral("Saved"),
                       [&](const Notification &n) { seen << QStringLiteral("2:") + n.name; }, &senderA);
    // An empty name matches every notification name.
    center.addObserver(&observer3, QString(),
                       [&](const Notification &n) { seen << QStringLiteral("3:") + n.name; });

    const struct
    {
        const char *name;
        QString notification;
        const void *sender;
        QStringList expected;
    } cases[] = {
        {"name and sender match all", QStringLiteral("Saved"), &senderA,
         {QStringLiteral("1:Saved"), QStringLiteral("2:Saved"), QStringLiteral("3:Saved")}},
        {"other sender skips the filtered observer", QStringLiteral("Saved"), &senderB,
         {QStringLiteral("1:Saved"), QStringLiteral("3:Saved")}},
        {"no sender skips the filtered observer", QStringLiteral("Saved"), nullptr,
         {QStringLiteral("1:Saved"), QStringLiteral("3:Saved")}},
        {"other name reaches only the all-names observer", QStringLiteral("Deleted"), &senderA,
         {QStringLiteral("3:Deleted")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        seen.clear();
        center.postNotification(c.notification, c.sender);
        EXPECT_EQ(seen, c.expected);
    }
}

TEST(NotificationCenter, PassesSenderAndUserInfo)
{
    NotificationCenter center;
    int observer = 0, sender = 0;
    Notification received;
    center.addObserver(&observer, QStringLiteral("Changed"), [&](const Notification &n) { received = n; });
    center.postNotification(QStringLiteral("Changed"), &sender, {{QStringLiteral("key"), 7}});
    EXPECT_EQ(received.name, QStringLiteral("Changed"));
    EXPECT_EQ(received.sender, &sender);
    EXPECT_EQ(received.userInfo.value(QStringLiteral("key")).toInt(), 7);
}

TEST(NotificationCenter, RemovingAnObserver)
{
    NotificationCenter center;
    int observer = 0, other = 0;
    int calls = 0, otherCalls = 0;
    center.addObserver(&observer, QStringLiteral("A"), [&](const Notification &) { ++calls; });
    center.addObserver(&observer, QStringLiteral("B"), [&](const Notification &) { ++calls; });
    center.addObserver(&other, QStringLiteral("A"), [&](const Notification &) { ++otherCalls; });

    // Removing with a name drops only that registration, so A still reaches the observer.
    center.removeObserver(&observer, QStringLiteral("B"));
    center.postNotification(QStringLiteral("B"));
    EXPECT_EQ(calls, 0);
    center.postNotification(QStringLiteral("A"));
    EXPECT_EQ(calls, 1);

    // Without a name, every registration of the observer goes, leaving only other's for A, hence a
    // count of one.
    center.removeObserver(&observer);
    center.postNotification(QStringLiteral("A"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(otherCalls, 2);
    EXPECT_EQ(center.observerCount(), 1);
}

TEST(NotificationCenter, ObserverRemovedDuringAPostIsNotCalled)
{
    NotificationCenter center;
    int first = 0, second = 0, late = 0;
    QStringList calls;
    center.addObserver(&first, QStringLiteral("N"), [&](const Notification &) {
        calls << QStringLiteral("first");
        // second is removed while the post is under way and is not called, though it matched when
        // the post began.
        center.removeObserver(&second);
        // late is added during the post, so it is not called by that post but receives the next
        // one.
        center.addObserver(&late, QStringLiteral("N"), [&](const Notification &) { calls << QStringLiteral("late"); });
    });
    center.addObserver(&second, QStringLiteral("N"), [&](const Notification &) { calls << QStringLiteral("second"); });
    center.postNotification(QStringLiteral("N"));
    EXPECT_EQ(calls, QStringList{QStringLiteral("first")});
    calls.clear();
    center.removeObserver(&first);
    center.postNotification(QStringLiteral("N"));
    EXPECT_EQ(calls, QStringList{QStringLiteral("late")});
}

TEST(NotificationCenter, AnObserverMayRemoveItselfWhileCalled)
{
    NotificationCenter center;
    int observer = 0, calls = 0;
    center.addObserver(&observer, QStringLiteral("Once"), [&](const Notification &) {
        ++calls;
        // Removing itself from within its own callback must not disturb the post that is running.
        center.removeObserver(&observer);
    });
    center.postNotification(QStringLiteral("Once"));
    center.postNotification(QStringLiteral("Once"));
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, DestroyedQObjectObserverIsRemoved)
{
    NotificationCenter center;
    int calls = 0;
    auto observer = std::make_unique<QObject>();
    center.addObserver(observer.get(), QStringLiteral("N"), [&](const Notification &) { ++calls; });
    center.postNotification(QStringLiteral("N"));
    // Destroying the QObject unregisters it: no further call and no registration left.
    observer.reset();
    center.postNotification(QStringLiteral("N"));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(center.observerCount(), 0);
}

TEST(NotificationCenter, PostFromAWorkerIsDeliveredOnTheMainThread)
{
    NotificationCenter center;
    int observer = 0;
    QThread *deliveredOn = nullptr;
    center.addObserver(&observer, QStringLiteral("Done"),
                       [&](const Notification &) { deliveredOn = QThread::currentThread(); });
    std::unique_ptr<QThread> worker(QThread::create([&] { center.postNotification(QStringLiteral("Done")); }));
    worker->start();
    // wait makes sure the post has happened before the checks.
    worker->wait();
    // Nothing yet: a post from the worker is queued to the main thread, not run on the worker.
    EXPECT_EQ(deliveredOn, nullptr);
    // Processing events delivers the queued post on the application thread.
    QCoreApplication::processEvents();
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
}

TEST(NotificationCenter, DefaultCenterIsOne)
{
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}

} // namespace
