// Several users changing shared settings and making the records every database starts with,
// each in a process of their own on one database, all at once.
#include "UserProcesses.h"

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "MCUserDefaults+ZVKF.h"
#include "MCUserDefaults.h"
#include "ZVBRDefaults.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRMCUserDefaultsCachedDictionary.h"
#include "ZVBRLocation.h"
#include "ZVBRProductGrouping.h"
#include "ZVBRReportDefaults.h"
#include "ZVBRTax.h"
#include "ZVBRWarehouse.h"

#include <QSet>
#include <algorithm>

namespace {

constexpr int Users = 4;

using SharedSettings = SharedDatabaseFixture;

template<class Record> int countNamed(const QList<std::shared_ptr<Record>> &records, const QString &name)
{
    return int(std::count_if(records.cbegin(), records.cend(), [&](const auto &r) { return r->name() == name; }));
}

} // namespace

// Half the users set single keys, the others read the whole dictionary, change it and write
// it back, as a settings panel of old did.
TEST_F(SharedSettings, PreferencesSavedByUsersAtOnceAreAllKept)
{
    const int Rounds = UserProcesses::rounds(50);
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const int user = UserProcesses::userIndex();
        for (int round = 0; round < Rounds; ++round) {
            const QString key = QStringLiteral("user%1.round%2").arg(user).arg(round);
            const QString last = QStringLiteral("user%1.last").arg(user);
            if (user % 2 == 0) {
                ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(key, round));
                ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(last, round));
            } else {
                QVariantMap data = ZVBRLocalHelper::preferenceData();
                data.insert(key, round);
                data.insert(last, round);
                ASSERT_TRUE(ZVBRLocalHelper::setPreferenceData(data));
            }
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
    const int Rounds = UserProcesses::rounds(50);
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

// Every user adds configuration records and sets keys of the shared option tables at once:
// nothing any user stored is missing, no record doubled, no ID shared.
TEST_F(SharedSettings, SettingsTablesChangedByUsersAtOnceKeepEveryUsersEntries)
{
    const int Rounds = UserProcesses::rounds(50);
    auto entry = [](int user, int round) { return QStringLiteral("user %1 entry %2").arg(user).arg(round); };
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const int user = UserProcesses::userIndex();
        ZVBRReportDefaults reportDefaults(nullptr);
        for (int round = 0; round < Rounds; ++round) {
            auto tax = std::make_shared<ZVBRTax>();
            tax->setName(entry(user, round));
            tax->setRate(Decimal(round) / Decimal(100));
            tax->setActive(true);
            ASSERT_TRUE(tax->saveChanges());
            EXPECT_TRUE(ZVBRDefaults::sharedDefaults()->setTemplateOptionDataForReportWrapperName(round, entry(user, round)));
            ASSERT_TRUE(reportDefaults.setObject(round, entry(user, round)));
        }
        return;
    }
    const int taxesBefore = int(ZVBRTax::allTaxes().size());
    ASSERT_EQ(UserProcesses::run(Users, db->storeUrl()).failed, 0);

    const auto taxes = ZVBRTax::allTaxes();
    EXPECT_EQ(taxes.size(), taxesBefore + Users * Rounds);
    QSet<qint64> ids;
    for (const auto &tax : taxes)
        ids.insert(tax->taxID().value_or(-1));
    EXPECT_EQ(ids.size(), taxes.size()) << "no two taxes share an ID";
    const QVariantMap options = context().userDefaults().dictionaryForKey(QString::fromLatin1(ZVBRDefaults::TemplateOptionsKey));
    const QVariantMap reports = context().userDefaults().dictionaryForKey(QString::fromLatin1(ZVBRReportDefaults::KeyPrefix));
    EXPECT_EQ(options.size(), Users * Rounds);
    EXPECT_EQ(reports.size(), Users * Rounds);
    for (int user = 0; user < Users; ++user) {
        for (int round = 0; round < Rounds; ++round) {
            EXPECT_EQ(countNamed(taxes, entry(user, round)), 1) << user << "/" << round;
            EXPECT_EQ(options.value(entry(user, round)).toInt(), round) << user << "/" << round;
            EXPECT_EQ(reports.value(entry(user, round)).toInt(), round) << user << "/" << round;
        }
    }
}

// The whole-dictionary write from a copy read before another user saved: that user's keys
// stay, and only what this user changed since reading is written.
TEST_F(SharedSettings, AWholeDictionaryWriteKeepsWhatAnotherUserSavedSinceItWasRead)
{
    ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValues({{QStringLiteral("defaultQuoteValidToDays"), 30},
                                                      {QStringLiteral("unitPriceRounding"), 3}}));
    auto other = db->openAnotherContext();
    ASSERT_TRUE(other);
    auto theirs = [&](const QVariantMap &changes) {
        ASSERT_TRUE(zvbrSetValuesInDictionaryForKey(other->userDefaults(), QStringLiteral("ZVBRPreferenceData"), changes));
    };

    QVariantMap mine = ZVBRLocalHelper::preferenceData();
    theirs({{QStringLiteral("supplierCategoryID"), 9}, {QStringLiteral("unitPriceRounding"), 4}});
    mine.insert(QStringLiteral("salesApprovalEnabled"), true);
    mine.remove(QStringLiteral("defaultQuoteValidToDays"));
    ASSERT_TRUE(ZVBRLocalHelper::setPreferenceData(mine));
    const QVariantMap expected{{QStringLiteral("supplierCategoryID"), 9},
                               {QStringLiteral("unitPriceRounding"), 4},
                               {QStringLiteral("salesApprovalEnabled"), true}};
    EXPECT_EQ(other->userDefaults().dictionaryForKey(QStringLiteral("ZVBRPreferenceData")), expected)
        << "the other user's keys stay, a key this user left alone is not put back";

    // A copy held while other code reads too goes with the dictionary it started from.
    const QVariantMap base = ZVBRLocalHelper::preferenceData();
    QVariantMap held = base;
    held.insert(QStringLiteral("currencyRateRounding"), 5);
    theirs({{QStringLiteral("approvalTeamID"), 2}});
    ZVBRLocalHelper::preferenceData();
    ASSERT_TRUE(ZVBRLocalHelper::setPreferenceData(held, base));
    const QVariantMap after = ZVBRLocalHelper::preferenceData();
    EXPECT_EQ(after.value(QStringLiteral("currencyRateRounding")), QVariant(5));
    EXPECT_EQ(after.value(QStringLiteral("approvalTeamID")), QVariant(2));
    EXPECT_EQ(after.size(), expected.size() + 2);
}

// An archived settings dictionary and the product-ID map, each changed by every user at once
// from a copy read before the others wrote: only the keys a user changed are written, so
// every user's keys stay.
TEST_F(SharedSettings, UsersChangingAnArchivedDictionaryOrTheProductMapAtOnceKeepEachOthersKeys)
{
    const int Rounds = UserProcesses::rounds(50);
    const QString archivedKey = QStringLiteral("ZVBRSharedArchiveData");
    auto entry = [](int user, int round) { return QStringLiteral("user%1.round%2").arg(user).arg(round); };
    if (UserProcesses::isUser()) {
        UserSession me;
        ASSERT_TRUE(me.isOpen());
        const int user = UserProcesses::userIndex();
        const auto archived = ZVBRMCUserDefaultsCachedDictionary::create(archivedKey, true);
        archived->count(); // read once, as a screen would, before the others write
        for (int round = 0; round < Rounds; ++round) {
            // The map as this user sees it (its cache), changed and written back whole.
            QVariantMap mapping = ZVBRLocalHelper::productMappingData();
            ASSERT_TRUE(UserProcesses::meet(QStringLiteral("write-%1").arg(round)));
            EXPECT_TRUE(archived->setObjectForKey(round, entry(user, round)));
            mapping.insert(entry(user, round), qint64(round));
            ASSERT_TRUE(ZVBRLocalHelper::setProductMappingData(mapping));
        }
        return;
    }
    ASSERT_EQ(UserProcesses::run(Users, db->storeUrl()).failed, 0);

    const auto archived = ZVBRMCUserDefaultsCachedDictionary::create(archivedKey, true);
    const QVariantMap mapping = context().userDefaults().dictionaryForKey(QString::fromLatin1(ZVBRLocalHelper::ProductServiceDataKey));
    EXPECT_EQ(archived->count(), Users * Rounds);
    EXPECT_EQ(mapping.size(), Users * Rounds);
    for (int user = 0; user < Users; ++user) {
        for (int round = 0; round < Rounds; ++round) {
            EXPECT_EQ(archived->objectForKey(entry(user, round)).toInt(), round) << user << "/" << round;
            EXPECT_EQ(mapping.value(entry(user, round)).toInt(), round) << user << "/" << round;
        }
    }
}
