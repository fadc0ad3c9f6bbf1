/*
 * Tests of feature switches kept as database rows, and of a cached copy of a user-defaults
 * dictionary. The fixture builds a test database holding its own user plus a second user who has a
 * person record. It then loads the feature list from the source resources and picks one feature.
 * Each test switches that feature for all users or for one user and checks what each user sees.
 * Switch rows are counted directly as ConnectorMap rows of foreign type FeaturePermission, so the
 * tests can show that repeats and switch-offs leave no extra rows. The cache test installs a fake
 * clock and a shared plug-in session to control expiry and disposal.
 */
#include "FrameworkTestPlugin.h"

#include "Clock.h"
#include "FakeClock.h"
#include "GWConnectorMap.h"
#include "GWContact.h"
#include "GWUser.h"
#include "MCUserDefaults.h"
#include "TestDatabase.h"
#include "ZVBRFeature.h"
#include "ZVBRMCUserDefaultsCachedDictionary.h"
#include "ZVBRPluginSession.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class FeatureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FrameworkTestPlugin::useSourceResources();
        // The plug-in is bound to this database's context. The file-storage test changes which
        // context it holds to steer where feature rows are read and written.
        plugin = std::make_unique<FrameworkTestPlugin>(&db.context());
        auto &context = db.context();
        other = context.create<GWUser>(QStringLiteral("User"));
        auto otherContact = context.create<GWContact>(QStringLiteral("Contact"));
        otherContact->setValueForKey(QStringLiteral("Other"), QStringLiteral("lastName"));
        other->setName(QStringLiteral("Other"));
        other->setContact(otherContact);
        // The save must succeed before the contact has a valid ID, which the per-user switches
        // depend on, as the last test shows.
        ASSERT_TRUE(context.saveChanges());
        ASSERT_TRUE(other->contactID().isValid());
        // Features are registered from the source tree's config file on every SetUp, and the
        // chosen one must exist there or every test stops here.
        ZVBRFeature::registerFeaturesWithConfigFile(TestSupport::sourcePath(QStringLiteral("resources/ZVBRFeatures.json")));
        feature = ZVBRFeature::featureForID(QStringLiteral("ZVBR_SupplierOrders"));
        ASSERT_NE(feature, nullptr);
    }

    qint64 rowCount()
    {
        // Counts every switch row in the context, across all users and all features, so the tests
        // expect exact totals only while a single feature is switched.
        return db.context().resultCountForEntityNamed(QStringLiteral("ConnectorMap"),
                                                      QStringLiteral("foreignEntityType = 'FeaturePermission'"), {});
    }

    // Declared before the plug-in, so it is destroyed after it and the context the plug-in points
    // at stays alive for the plug-in's whole life.
    TestDatabase db{TestDatabase::Contents::UserOnly};
    std::unique_ptr<FrameworkTestPlugin> plugin;
    std::shared_ptr<GWUser> other;
    // Owned by the feature registry, not by the fixture.
    ZVBRFeature *feature = nullptr;
};

} // namespace

TEST_F(FeatureTest, RegistryFromFilesAndUnknownIdentifiers)
{
    EXPECT_EQ(feature->featureDescription(), QStringLiteral("Supplier orders are available."));
    // An identifier that is not in the registry yields false rather than an error.
    EXPECT_FALSE(ZVBRFeature::userHasFeatureWithID(db.user, QStringLiteral("ZVBR_NoSuchFeature")));
    EXPECT_FALSE(ZVBRFeature::registerFeaturesWithConfigFile(QStringLiteral("/no/such/file.json")));

    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("broken.json"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Truncated JSON: registration must report failure for unparsable content, just as it does for
    // a missing file.
    file.write("{\"A\": {\"description\": ");
    file.close();
    EXPECT_FALSE(ZVBRFeature::registerFeaturesWithConfigFile(broken));
}

TEST_F(FeatureTest, AllUsersRowAndOwnRows)
{
    EXPECT_FALSE(feature->isActiveForUser(db.user));
    ASSERT_TRUE(feature->setActiveForAllUsers(true));
    EXPECT_TRUE(feature->isActiveForUser(db.user));
    EXPECT_TRUE(feature->isActiveForUser(other));
    EXPECT_TRUE(ZVBRFeature::currentUserHasFeatureWithID(QStringLiteral("ZVBR_SupplierOrders")));
    EXPECT_FALSE(ZVBRFeature::currentUserHasAnyFeatureWithIDs({QStringLiteral("ZVBR_SupplierOrders")}))
        << "rows for all users do not count for the any-of test";

    // Switching off for one user while it is on for all users leaves it on for that user.
    ASSERT_TRUE(feature->setActive(false, other));
    EXPECT_TRUE(feature->isActiveForUser(other));

    ASSERT_TRUE(feature->setActiveForAllUsers(false));
    ASSERT_TRUE(feature->setActive(true, db.user));
    ASSERT_TRUE(feature->setActive(true, db.user));
    EXPECT_EQ(rowCount(), 1) << "setting twice keeps one row";
    EXPECT_TRUE(feature->isActiveForUser(db.user));
    EXPECT_FALSE(feature->isActiveForUser(other));
    // The any-of test is true once one of the listed features has a row of the user's own,
    // whatever the other listed identifiers hold.
    EXPECT_TRUE(ZVBRFeature::currentUserHasAnyFeatureWithIDs(
        {QStringLiteral("ZVBR_StockControl"), QStringLiteral("ZVBR_SupplierOrders")}));

    ASSERT_TRUE(feature->setActive(false, db.user));
    // Switching off for one user deletes that user's row rather than storing an off row.
    EXPECT_EQ(rowCount(), 0);
    EXPECT_FALSE(feature->isActiveForUser(db.user));
}

TEST_F(FeatureTest, RowsLiveInTheDatabaseForOtherConnections)
{
    TestDatabase fileDb(TestDatabase::Contents::UserOnly, TestDatabase::Storage::File);
    // File storage is needed so that the second connection opened below reads the same data.
    plugin->setObjectContext(&fileDb.context());
    ASSERT_TRUE(feature->setActiveForAllUsers(true));
    auto second = fileDb.openAnotherContext();
    ASSERT_NE(second, nullptr);
    // The second context gets its user set explicitly before the check.
    second->setUser(fileDb.user);
    plugin->setObjectContext(second.get());
    EXPECT_TRUE(feature->isActiveForUser(fileDb.user));
    // Points the plug-in back at the fixture's context before fileDb and the context the plug-in
    // held are destroyed at the end of the test.
    plugin->setObjectContext(&db.context());
}

TEST(ZVBRMCUserDefaultsCachedDictionary, ExpiresEveryTenSecondsOnTheClock)
{
    FrameworkTestPlugin::useSourceResources();
    TestDatabase db(TestDatabase::Contents::UserOnly);
    FrameworkTestPlugin plugin(&db.context());
    FakeClock clock;
    ZVBRPluginSession session;
    // Set before create, because the new dictionary registers itself with the shared session.
    ZVBRPluginSession::setSharedPluginSession(&session);

    auto cached = ZVBRMCUserDefaultsCachedDictionary::create(QStringLiteral("ZVBRTimedActivityCategoryStatuses"));
    EXPECT_TRUE(session.containsSessionObject(cached.get())) << "registered with the session";
    EXPECT_TRUE(cached->setObjectForKey(qint64(0), QStringLiteral("12")));
    EXPECT_EQ(db.context().userDefaults().dictionaryForKey(QStringLiteral("ZVBRTimedActivityCategoryStatuses")),
              (QVariantMap{{QStringLiteral("12"), qint64(0)}}))
        << "every change is written at once";

    // Another user changes the stored value: it shows only once the cache expires.
    ASSERT_TRUE(db.context().userDefaults().setDictionary({{QStringLiteral("12"), qint64(3)}},
                                                          QStringLiteral("ZVBRTimedActivityCategoryStatuses")));
    // From the write at clock time zero, 9999 ms keeps the cached 0. One more millisecond makes
    // 10000 ms, after which the next read fetches the stored 3.
    clock.advance(9999);
    EXPECT_EQ(cached->objectForKey(QStringLiteral("12")).toLongLong(), 0) << "reads do not push the expiry back";
    clock.advance(1);
    EXPECT_EQ(cached->objectForKey(QStringLiteral("12")).toLongLong(), 3) << "dropped exactly at 10 s";

    EXPECT_TRUE(cached->setObjectForKey(QVariant(), QStringLiteral("12")));
    EXPECT_EQ(cached->count(), 0) << "no value removes the key";
    // With the key gone, the second argument is returned as the fallback.
    EXPECT_EQ(cached->objectForKey(QStringLiteral("12"), 7).toInt(), 7);

    // Tearing down the session disposes the dictionary that registered with it.
    session.tearDown();
    EXPECT_TRUE(cached->isDisposed());
    ASSERT_TRUE(db.context().userDefaults().setDictionary({{QStringLiteral("1"), qint64(2)}},
                                                          QStringLiteral("ZVBRTimedActivityCategoryStatuses")));
    // A minute is far past the 10 s expiry, so a reload would have shown the new key if a disposed
    // dictionary still refreshed.
    clock.advanceSeconds(60);
    EXPECT_EQ(cached->count(), 0) << "a disposed dictionary keeps its cache";
    // The shared session is a pointer to a local, so it must be cleared before session goes out of
    // scope.
    ZVBRPluginSession::setSharedPluginSession(nullptr);
}

// Users without a person record (made by an older login window) were all keyed as one
// stand-in person: a switch for one of them was a switch for every one.
TEST_F(FeatureTest, UsersWithoutAPersonShareNoSwitches)
{
    auto &context = db.context();
    // Neither user gets a contact, unlike the fixture's second user.
    auto first = context.create<GWUser>(QStringLiteral("User"));
    first->setName(QStringLiteral("Ana"));
    auto second = context.create<GWUser>(QStringLiteral("User"));
    second->setName(QStringLiteral("Bo"));
    ASSERT_TRUE(context.saveChanges());

    EXPECT_FALSE(feature->setActive(true, first)) << "refused, not stored under a stand-in key";
    EXPECT_FALSE(feature->isActiveForUser(first));
    EXPECT_FALSE(feature->isActiveForUser(second));
    // The refused switch left no row behind.
    EXPECT_EQ(rowCount(), 0);

    // A switch for all users still reaches them.
    ASSERT_TRUE(feature->setActive(true, nullptr));
    EXPECT_TRUE(feature->isActiveForUser(first));
    EXPECT_TRUE(feature->isActiveForUser(second));
}
