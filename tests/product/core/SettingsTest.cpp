/*
 * Checks the plug-in's settings against a test database: preference readers with their defaults
 * and stored values, approval team membership, the product map's five-minute cache, timed activity
 * settings on the shared defaults object, a worker thread reading through its own child context,
 * and user rights taken from feature rows. Before each test the fixture makes a plugin bound to
 * the database's context. Tests that use the shared defaults install a session first. At the end
 * they post the sign-off notification and clear the session.
 */
#include "ProductTestSupport.h"

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "FakeClock.h"
#include "GWCategory.h"
#include "GWTeam.h"
#include "GWUser.h"
#include "TestDatabase.h"
#include "ZVBRDefaults.h"
#include "ZVBRFeature.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRObjectContextScope.h"
#include "ZVBRPluginSession.h"
#include "TestDeadline.h"

#include <QThread>
#include <gtest/gtest.h>

namespace {

class SettingsTest : public ::testing::Test
{
protected:
    // db is a member, so it already exists here; each test gets a fresh plugin working on that
    // database's context.
    void SetUp() override
    {
        plugin = makePlugin();
        plugin->setObjectContext(&db.context());
    }
    // ASSERT_TRUE in a void helper returns only from the helper, so the calling test keeps running
    // after a failed write and its later expectations report the failure.
    void setPreferences(const QVariantMap &values)
    {
        ASSERT_TRUE(ZVBRLocalHelper::setPreferenceData(values));
    }

    TestDatabase db;
    std::unique_ptr<ZVDayliteBidrell> plugin;
};

// Dereferences the parsed value unchecked, so it may only be given literals that parse as
// decimals.
Decimal D(const char *text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

} // namespace

TEST_F(SettingsTest, ReadersGiveTheirDefaultsAndStoredValues)
{
    EXPECT_FALSE(ZVBRLocalHelper::salesApprovalEnabled());
    EXPECT_FALSE(ZVBRLocalHelper::approvalMarginThreshold().has_value());
    EXPECT_FALSE(ZVBRLocalHelper::approvalValueThreshold().has_value());
    EXPECT_EQ(ZVBRLocalHelper::unitPriceRounding(), 2);
    EXPECT_EQ(ZVBRLocalHelper::currencyRateRounding(), 4);

    // Document type, days read with nothing stored, days read after the preferences below. Only
    // types 1 and 2 follow the stored keys: type 1 reads 30 from defaultQuoteValidToDays, type 2
    // reads 45 from defaultInvoiceDueInDays, and the rest stay at 14.
    const struct
    {
        int type;
        int unset;
        int stored;
    } validTo[] = {{1, 14, 30}, {2, 14, 45}, {3, 14, 14}, {4, 14, 14}, {5, 14, 14}, {7, 14, 14}};
    for (const auto &c : validTo)
        EXPECT_EQ(ZVBRLocalHelper::defaultValidToDaysForDocumentType(c.type), c.unset) << "type " << c.type;

    // One call stores all seven keys; the readers below see each of them.
    setPreferences({{"salesApprovalEnabled", true},
                    {"approvalMarginThreshold", QVariant::fromValue(D("12.5"))},
                    {"approvalValueThreshold", qint64(5000)},
                    {"defaultQuoteValidToDays", qint64(30)},
                    {"defaultInvoiceDueInDays", qint64(45)},
                    {"unitPriceRounding", qint64(4)},
                    {"currencyRateRounding", qint64(6)}});
    EXPECT_TRUE(ZVBRLocalHelper::salesApprovalEnabled());
    // The margin is stored as the percentage 12.5 and read back as the fraction 12.5 / 100 =
    // 0.125.
    EXPECT_EQ(ZVBRLocalHelper::approvalMarginThreshold(), D("0.125"));
    EXPECT_EQ(ZVBRLocalHelper::approvalValueThreshold(), D("5000"));
    for (const auto &c : validTo)
        EXPECT_EQ(ZVBRLocalHelper::defaultValidToDaysForDocumentType(c.type), c.stored) << "type " << c.type;
    EXPECT_EQ(ZVBRLocalHelper::unitPriceRounding(), 4);
    EXPECT_EQ(ZVBRLocalHelper::currencyRateRounding(), 6);

    // Storing an invalid QVariant under one key clears that key alone, so the threshold reads as
    // unset again.
    ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("approvalValueThreshold"), QVariant()));
    EXPECT_FALSE(ZVBRLocalHelper::approvalValueThreshold().has_value());
    EXPECT_TRUE(ZVBRLocalHelper::salesApprovalEnabled()) << "other keys are kept";
}

TEST_F(SettingsTest, ApprovalTeamMembership)
{
    EXPECT_FALSE(ZVBRLocalHelper::currentUserCanApproveSales()) << "no team set";
    setPreferences({{"approvalTeamID", db.team->teamID()}});
    // The fixture's user may already be in the team, so the expectation follows the actual
    // membership and the branch below adds the user when not.
    const bool member = db.team->users().contains(db.user);
    EXPECT_EQ(ZVBRLocalHelper::currentUserCanApproveSales(), member);
    if (!member) {
        db.team->addToUsers(db.user);
        ASSERT_TRUE(db.context().saveChanges());
        EXPECT_TRUE(ZVBRLocalHelper::currentUserCanApproveSales());
    }
    // An ID with no team behind it reads as not allowed rather than failing.
    setPreferences({{"approvalTeamID", qint64(987654)}});
    EXPECT_FALSE(ZVBRLocalHelper::currentUserCanApproveSales()) << "a team that does not exist";
}

TEST_F(SettingsTest, ProductMappingIsCachedForFiveMinutes)
{
    FakeClock clock;
    // Writing through the helper fills the cache at the fake clock's current time, holding 70.
    ASSERT_TRUE(ZVBRLocalHelper::setProductMappingData(QVariantMap{{"7", qint64(70)}}));
    // Another user writes the map directly: the cache hides it until it is five minutes old.
    EXPECT_TRUE(db.context().userDefaults().setDictionary({{"7", qint64(71)}}, QStringLiteral("ZVBRProductServiceData")));
    // 299 s after the write the cache is still fresh and hides the direct write of 71. One more
    // second makes it exactly 300 s old, which already counts as stale.
    clock.advanceSeconds(299);
    EXPECT_EQ(ZVBRLocalHelper::productMappingData().value("7").toLongLong(), 70);
    clock.advanceSeconds(1);
    EXPECT_EQ(ZVBRLocalHelper::productMappingData().value("7").toLongLong(), 71) << "stale at exactly five minutes";

    // Clearing the map stores an empty dictionary rather than removing the key.
    ASSERT_TRUE(ZVBRLocalHelper::setProductMappingData(std::nullopt));
    EXPECT_TRUE(db.context().userDefaults().dictionaryForKey(QStringLiteral("ZVBRProductServiceData")).isEmpty());
    EXPECT_TRUE(db.context().userDefaults().hasStoredValueForKey(QStringLiteral("ZVBRProductServiceData")))
        << "no dictionary stores an empty one";
}

TEST_F(SettingsTest, TimedActivitySettings)
{
    ZVBRPluginSession session;
    // sharedDefaults needs a shared session; the session lives on this stack frame, so it is
    // cleared before the test returns.
    ZVBRPluginSession::setSharedPluginSession(&session);
    ZVBRDefaults *defaults = ZVBRDefaults::sharedDefaults();
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->timedActivityRoundingMinutes(), 1);
    // The write succeeds, but the reader never gives less than 1 minute.
    EXPECT_TRUE(defaults->setTimedActivityRoundingMinutes(0));
    EXPECT_EQ(defaults->timedActivityRoundingMinutes(), 1) << "0 reads as 1";
    EXPECT_TRUE(defaults->setTimedActivityRoundingMinutes(15));
    EXPECT_EQ(defaults->timedActivityRoundingMinutes(), 15);

    // With neither timeblocks nor tasks allowed the qualifier is empty, and no category is
    // offered.
    EXPECT_TRUE(defaults->availableTimedActivityCategoriesQualifier().isEmpty());
    EXPECT_TRUE(defaults->availableTimedActivityCategories().isEmpty());
    EXPECT_TRUE(defaults->setAllowTimeblocksAsTimedActivities(true));
    EXPECT_EQ(defaults->availableTimedActivityCategoriesQualifier(), QStringLiteral("active = 1 AND forTimeblock = 1"));
    EXPECT_TRUE(defaults->setAllowTasksAsTimedActivities(true));
    // Each allowed kind adds one forX = 1 term, and two terms are joined with OR inside
    // parentheses after the active test.
    EXPECT_EQ(defaults->availableTimedActivityCategoriesQualifier(),
              QStringLiteral("active = 1 AND (forTimeblock = 1 OR forTask = 1)"));
    const auto categories = defaults->availableTimedActivityCategories();
    EXPECT_TRUE(categories.contains(db.billableCategory));
    // The qualifier's active = 1 term is what keeps the retired category out.
    EXPECT_FALSE(categories.contains(db.retiredCategory));

    // An unset status reads 3. Unlike the rounding minutes, a stored 0 reads back as 0.
    EXPECT_EQ(defaults->timedActivityStatusForCategory(*db.billableCategory), 3u);
    EXPECT_TRUE(defaults->setTimedActivityStatusForCategory(0, *db.billableCategory));
    EXPECT_EQ(defaults->timedActivityStatusForCategory(*db.billableCategory), 0u);
    const QString key = db.billableCategory->categoryID().toString();
    // Statuses are kept in one dictionary under ZVBRTimedActivityCategoryStatuses, keyed by the
    // category ID as a string.
    EXPECT_EQ(db.context().userDefaults().dictionaryForKey(QStringLiteral("ZVBRTimedActivityCategoryStatuses")).value(key).toLongLong(), 0);

    EXPECT_TRUE(defaults->setTemplateOptionDataForReportWrapperName(QVariantMap{{"showLogo", true}}, QStringLiteral("Quote")));
    EXPECT_EQ(defaults->templateOptionDataForReportWrapperName(QStringLiteral("Quote")).toMap().value("showLogo"), true);
    // Options are stored per report wrapper name; a name with nothing stored gives an invalid
    // QVariant.
    EXPECT_FALSE(defaults->templateOptionDataForReportWrapperName(QStringLiteral("Invoice")).isValid());

    // Sign-off drops the shared instance.
    NotificationCenter::defaultCenter().postNotification(QString::fromLatin1(ZVBRPlugin::UserSignedOffNotification));
    // Leaving the pointer set would point later tests at this destroyed stack session.
    ZVBRPluginSession::setSharedPluginSession(nullptr);
}

// A worker with a context of its own reads the settings through it and leaves alone what
// the window thread keeps for the session: the shared settings object, the session's
// objects, the product map's cache and the settings as the panels last read them.
TEST_F(SettingsTest, AWorkerReadsSettingsThroughItsOwnContextOnly)
{
    FakeClock clock;
    ZVBRPluginSession session;
    ZVBRPluginSession::setSharedPluginSession(&session);
    ZVBRDefaults *shared = ZVBRDefaults::sharedDefaults();
    ASSERT_NE(shared, nullptr);
    EXPECT_TRUE(shared->setAllowTasksAsTimedActivities(true));
    ASSERT_TRUE(ZVBRLocalHelper::setProductMappingData(QVariantMap {{"7", qint64(70)}}));
    setPreferences({{QStringLiteral("unitPriceRounding"), qint64(3)}});
    clock.advanceSeconds(301); // the product map's cache is stale: a reader would fill it again
    // These snapshots of the window thread's cache date, its preferences as read and the session's
    // object count are compared after the worker ends.
    const QDateTime cachedAt = plugin->cachedProductDataMappingDate();
    const auto asRead = plugin->preferenceDataAsRead(&db.context());
    ASSERT_TRUE(asRead);
    const size_t sessionObjects = session.sessionObjects().size();

    bool ownInstance = false;
    bool allowsTasks = false;
    QVariant mapped;
    QVariantMap preferences;
    // The lambda captures by reference, and the thread is joined below before any captured value
    // is read. An ASSERT inside it returns from the lambda only.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        auto own = db.context().createChildContext();
        ASSERT_TRUE(own);
        ZVBRObjectContextScope scope(own.get());
        ZVBRDefaults *defaults = ZVBRDefaults::sharedDefaults();
        ownInstance = defaults && defaults != shared && defaults->objectContext() == own.get();
        allowsTasks = defaults && defaults->allowTasksAsTimedActivities();
        if (defaults)
            defaults->timedActivityStatusForCategory(*db.billableCategory);
        // The cache is 301 s old, yet the worker must not refill it; it still reads 70 through its
        // own context.
        mapped = ZVBRLocalHelper::productMappingData().value("7");
        preferences = ZVBRLocalHelper::preferenceData();
    }));
    worker->start();
    // Bounded by TestDeadline::EventMs so a stuck worker fails the test instead of hanging it.
    ASSERT_TRUE(worker->wait(TestDeadline::EventMs));

    EXPECT_TRUE(ownInstance);
    EXPECT_TRUE(allowsTasks);
    EXPECT_EQ(mapped.toLongLong(), 70);
    EXPECT_EQ(preferences.value(QStringLiteral("unitPriceRounding")).toLongLong(), 3);
    EXPECT_EQ(session.sessionObjects().size(), sessionObjects) << "the worker registered nothing with the session";
    EXPECT_EQ(plugin->cachedProductDataMappingDate(), cachedAt) << "the worker filled the window thread's cache";
    EXPECT_EQ(plugin->preferenceDataAsRead(&db.context()), asRead) << "the panels' base moved";
    // The shared instance keeps the window thread's context and the value set before the worker
    // ran.
    EXPECT_EQ(shared->objectContext(), &db.context());
    EXPECT_TRUE(shared->allowTasksAsTimedActivities());

    NotificationCenter::defaultCenter().postNotification(QString::fromLatin1(ZVBRPlugin::UserSignedOffNotification));
    ZVBRPluginSession::setSharedPluginSession(nullptr);
}

TEST_F(SettingsTest, RightsAndSwitchesFollowTheFeatureRows)
{
    const struct
    {
        const char *name;
        QStringList ownRows;
        bool reports, costs, editProducts;
    } cases[] = {
        {"no restrictions", {}, true, true, true},
        {"reports", {"ZVBR_Restriction.Reports"}, false, true, true},
        {"product edit", {"ZVBR_Restriction.ProductEdit"}, true, true, false},
        {"costs only: products not editable either", {"ZVBR_Restriction.Costs"}, true, false, false},
    };
    // Each case switches on its own restriction rows for the user, recomputes the rights, then
    // switches the rows off so the next case starts unrestricted.
    for (const auto &c : cases) {
        for (const QString &id : c.ownRows)
            ASSERT_TRUE(ZVBRFeature::featureForID(id)->setActive(true, db.user));
        // Rights are read only here, not at each query, so a changed feature row counts only after
        // this call.
        plugin->updateUserRights();
        EXPECT_EQ(plugin->currentUserCanViewReports(), c.reports) << c.name;
        EXPECT_EQ(plugin->currentUserCanViewCosts(), c.costs) << c.name;
        EXPECT_EQ(plugin->currentUserCanEditProducts(), c.editProducts) << c.name;
        for (const QString &id : c.ownRows)
            ASSERT_TRUE(ZVBRFeature::featureForID(id)->setActive(false, db.user));
    }

    ASSERT_TRUE(plugin->setStockControlEnabled(true));
    // The stored switch is kept but reads false until supplier orders are on, then reads true
    // without being set again.
    EXPECT_FALSE(plugin->stockControlEnabled()) << "stock control needs supplier orders";
    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(true));
    EXPECT_TRUE(plugin->supplierOrdersEnabled());
    EXPECT_TRUE(plugin->stockControlEnabled());
}
