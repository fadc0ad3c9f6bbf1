#include "ZVBRPluginSession.h"

#include <gtest/gtest.h>

namespace {

struct Probe : ZVBRPluginSessionObject
{
    std::function<void(Probe *)> onDispose;
    int disposed = 0;
    void dispose() override
    {
        ++disposed;
        if (onDispose)
            onDispose(this);
    }
};

} // namespace

TEST(ZVBRPluginSession, RegistersOnceAndIgnoresUnknownUnregistration)
{
    ZVBRPluginSession session;
    auto probe = std::make_shared<Probe>();
    EXPECT_EQ(session.registerSessionObject(probe), probe);
    session.registerSessionObject(probe);
    EXPECT_EQ(session.sessionObjects().size(), 1u);
    Probe stranger;
    session.unregisterSessionObject(&stranger);
    EXPECT_EQ(session.sessionObjects().size(), 1u);
    session.unregisterSessionObject(probe.get());
    EXPECT_TRUE(session.sessionObjects().empty());
}

TEST(ZVBRPluginSession, TearDownDisposesEachObjectOnceWhateverTheDisposesDo)
{
    ZVBRPluginSession session;
    auto selfRemoving = std::make_shared<Probe>();
    auto victim = std::make_shared<Probe>();
    auto spawner = std::make_shared<Probe>();
    auto reRegistering = std::make_shared<Probe>();
    std::shared_ptr<Probe> spawned;

    selfRemoving->onDispose = [&](Probe *p) { session.unregisterSessionObject(p); };
    // Unregisters another object before it was disposed: that one is then not disposed.
    spawner->onDispose = [&](Probe *) {
        session.unregisterSessionObject(victim.get());
        spawned = std::make_shared<Probe>();
        session.registerSessionObject(spawned);
    };
    reRegistering->onDispose = [&](Probe *) { session.registerSessionObject(reRegistering); };
    session.registerSessionObject(selfRemoving);
    session.registerSessionObject(spawner);
    session.registerSessionObject(victim);
    session.registerSessionObject(reRegistering);

    session.tearDown();

    EXPECT_TRUE(session.sessionObjects().empty());
    EXPECT_EQ(selfRemoving->disposed, 1);
    EXPECT_EQ(spawner->disposed, 1);
    EXPECT_EQ(victim->disposed, 0);
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->disposed, 1) << "an object registered during tear-down is disposed too";
    EXPECT_EQ(reRegistering->disposed, 1) << "re-registering during dispose must not loop";
}

TEST(ZVBRPluginSession, AutoloadingObjectsComeWithTheNextSession)
{
    ZVBRPluginSession before;
    ZVBRPluginSession::registerAutoLoadingClass(QStringLiteral("ProbeJob"), [] { return std::make_shared<Probe>(); });
    EXPECT_EQ(before.autoLoadingObjectForClass(QStringLiteral("ProbeJob")), nullptr);

    ZVBRPluginSession after;
    auto object = after.autoLoadingObjectForClass(QStringLiteral("ProbeJob"));
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(after.containsSessionObject(object.get()));

    after.unregisterSessionObject(object.get());
    EXPECT_EQ(after.autoLoadingObjectForClass(QStringLiteral("ProbeJob")), nullptr);

    ZVBRPluginSession third;
    ASSERT_NE(third.autoLoadingObjectForClass(QStringLiteral("ProbeJob")), nullptr);
    third.tearDown();
    EXPECT_EQ(third.autoLoadingObjectForClass(QStringLiteral("ProbeJob")), nullptr);
    ZVBRPluginSession::unregisterAutoLoadingClass(QStringLiteral("ProbeJob"));
    EXPECT_FALSE(ZVBRPluginSession::autoLoadingClassNames().contains(QStringLiteral("ProbeJob")));
}
