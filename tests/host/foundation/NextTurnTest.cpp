/*
 * Checks that performOnNextTurn defers its work to a later turn of the event loop and runs it
 * exactly once. This holds whether that turn delivers queued calls, deferred deletions or both,
 * when the work spins a nested loop itself, and when the work is posted as the application quits.
 */
#include "NextTurn.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(NextTurn, WorkRunsOnceOnTheNextTurnWhicheverWayTheLoopTurns)
{
    const struct
    {
        const char *name;
        std::function<void()> turn;
    } turns[] = {
        {"queued calls only", [] { QCoreApplication::sendPostedEvents(); }},
        {"deferred deletions only", [] { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }},
        {"both", [] {
             QCoreApplication::sendPostedEvents();
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         }},
    };
    for (const auto &t : turns) {
        int runs = 0;
        performOnNextTurn([&runs] { ++runs; });
        EXPECT_EQ(runs, 0) << t.name << ": not at once";
        t.turn();
        EXPECT_EQ(runs, 1) << t.name;
        // Flushing both kinds again shows that a second delivery path does not repeat the work.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(runs, 1) << t.name << ": never twice";
    }
}

TEST(NextTurn, WorkThatTurnsTheLoopItselfRunsOnce)
{
    int runs = 0;
    performOnNextTurn([&runs] {
        ++runs;
        QEventLoop nested;
        QTimer::singleShot(0, &nested, &QEventLoop::quit);
        nested.exec();
        // Turns the loop from inside the work, which must not start the work again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(runs, 1);
}

TEST(NextTurn, WorkPostedAsTheApplicationQuitsRunsBeforeItsLoopHasEnded)
{
    // What quitting closes lets go of its windows before exec() returns, never with the
    // application's leftover posted events after it.
    int runs = 0;
    const QMetaObject::Connection quitting = QObject::connect(
        qApp, &QCoreApplication::aboutToQuit, [&runs] { performOnNextTurn([&runs] { ++runs; }); });
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    // Disconnected so that a later exec() does not post more work.
    QObject::disconnect(quitting);
    EXPECT_EQ(runs, 1);
}

} // namespace
