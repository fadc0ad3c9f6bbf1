// Several users changing shared settings and making the records every database starts with,
// each in a process of their own on one database, all at once.
#include "UserProcesses.h"

#include "DLPObjectContext.h"
#include "MCUserDefaults.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRLocation.h"
#include "ZVBRProductGrouping.h"
#include "ZVBRTax.h"
#include "ZVBRWarehouse.h"

#include <algorithm>

namespace {

constexpr int Users = 4;
constexpr int Rounds = 25;

using SharedSettings = SharedDatabaseFixture;

template<class Record> int countNamed(const QList<std::shared_ptr<Record>> &records, const QString &name)
{
    return int(std::count_if(records.cbegin(), records.cend(), [&](const auto &r) { return r->name() == name; }));
}

} // namespace

TEST_F(SharedSettings, PreferencesSavedByUsersAtOnceAreAllKept)
{
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const int user = UserProcesses::userIndex();
        for (int round = 0; round < Rounds; ++round) {
            ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("user%1.round%2").arg(user).arg(round), round));
            ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("user%1.last").arg(user), round));
        }
        return;
    }
    ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("salesApprovalEnabled"), 1));
    ASSERT_EQ(UserProcesses::run(Users, db->storeUrl()).failed, 0);

    const QVariantMap stored = ZVBRLocalHelper::preferenceData();
    EXPECT_EQ(stored.size(), Users * (Rounds + 1) + 1) << "no setting missing or doubled";
    EXPECT_EQ(stored.value(QStringLiteral("salesApprovalEnabled")), QVariant(1));
    for (int user = 0; user < Users; ++user) {
        EXPECT_EQ(stored.value(QStringLiteral("user%1.last").arg(user)).toInt(), Rounds - 1) << user;
        for (int round = 0; round < Rounds; ++round)
            EXPECT_TRUE(stored.contains(QStringLiteral("user%1.round%2").arg(user).arg(round))) << user << "/" << round;
    }
}

TEST_F(SharedSettings, UsersOpeningANewDatabaseAtOnceMakeEachStartingRecordOnce)
{
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        ASSERT_TRUE(ZVBRTax::exemptTax());
        ASSERT_FALSE(ZVBRWarehouse::allWarehouses().isEmpty());
        ASSERT_FALSE(ZVBRLocation::allLocations().isEmpty());
        // The product import's find-or-make of a grouping by name.
        for (int round = 0; round < Rounds; ++round)
            ASSERT_TRUE(ZVBRProductGrouping::productGroupingWithName(QStringLiteral("Group %1").arg(round), true));
        return;
    }
    ASSERT_EQ(UserProcesses::run(Users, db->storeUrl()).failed, 0);

    EXPECT_EQ(countNamed(ZVBRTax::allTaxes(), QStringLiteral("Exempt")), 1);
    EXPECT_EQ(ZVBRWarehouse::allWarehouses().size(), 1);
    EXPECT_EQ(ZVBRLocation::allLocations().size(), 1);
    const auto groupings = ZVBRProductGrouping::allProductGroupings();
    EXPECT_EQ(groupings.size(), Rounds);
    for (int round = 0; round < Rounds; ++round)
        EXPECT_EQ(countNamed(groupings, QStringLiteral("Group %1").arg(round)), 1) << round;
}
