// Several users on one database, each with an object context of their own: what one saves
// the others see, shared settings, and counters that must never hand out a number twice.
// Runs on SQLite files and on PostgreSQL alike.
#include "DLPObjectContext.h"
#include "EntitySchema.h"
#include "GWCategory.h"
#include "GWConnectorMap.h"
#include "GWEstimate.h"
#include "GWKeyword.h"
#include "GWLineItem.h"
#include "Json.h"
#include "MCUserDefaults.h"
#include "SqlNativeConnection.h"
#include "SqlStore.h"
#include "TestDatabase.h"
#include "TestDeadline.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QSet>
#include <QSize>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <QSqlDatabase>
#include <gtest/gtest.h>
#include <numeric>
#include <thread>
#include <utility>

namespace {

class SharedDatabase : public ::testing::Test
{
protected:
    void SetUp() override { MCUserDefaults::resetRegistrations(); }
    void TearDown() override { MCUserDefaults::resetRegistrations(); }

    TestDatabase db{TestDatabase::Contents::Sample, TestDatabase::Storage::File};

    // Another user of the same database, on a connection of their own.
    std::unique_ptr<DLPObjectContext> anotherUser()
    {
        QString error;
        auto context = DLPObjectContext::open(db.storeUrl(), &error);
        EXPECT_TRUE(context) << error.toStdString();
        return context;
    }
};

QVariantMap record(const QString &name)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("active"), true}};
}

// The numbering row as the numbering settings keep it: a JSON object in the foreign ID.
std::shared_ptr<GWConnectorMap> makeNumberingRow(DLPObjectContext &context)
{
    auto row = context.create<GWConnectorMap>(QStringLiteral("ConnectorMap"));
    row->setForeignAppName(QStringLiteral("Vendamo"));
    row->setForeignDatabase(QStringLiteral("Vendamo"));
    row->setForeignEntityType(QStringLiteral("numberingConfig"));
    row->setForeignID(QStringLiteral("{\"1\":{\"prefix\":\"Q-\"},\"minimumNumberOfDigits\":4}"));
    return context.saveChanges() ? row : nullptr;
}

// Takes the next quote number from the numbering row and advances it, in one step.
std::optional<qint64> takeNumberFromRow(DLPObjectContext &context, qint64 rowKey, QString *error)
{
    const auto row = context.objectForEntityNamed(QStringLiteral("ConnectorMap"), rowKey);
    if (!row) {
        *error = QStringLiteral("no numbering row");
        return std::nullopt;
    }
    qint64 number = 0;
    const bool ok = context.updateObjectAtomically(
        row,
        [&](DLPObject &object) {
            auto &map = static_cast<GWConnectorMap &>(object);
            QVariantMap config = Json::parse(map.foreignID().toUtf8()).value.toMap();
            QVariantMap quotes = config.value(QStringLiteral("1")).toMap();
            number = quotes.value(QStringLiteral("nextNumber"), qint64(1)).toLongLong();
            quotes.insert(QStringLiteral("nextNumber"), number + 1);
            config.insert(QStringLiteral("1"), quotes);
            map.setForeignID(QString::fromUtf8(Json::serialize(config)));
            return true;
        },
        error);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

// The same kept in a user default.
std::optional<qint64> takeNumberFromDefaults(DLPObjectContext &context, QString *error)
{
    qint64 number = 0;
    const bool ok = context.userDefaults().updateObjectForKey(QStringLiteral("ZVBRNumberingData"), [&](const QVariant &value) {
        QVariantMap counters = value.toMap();
        number = counters.value(QStringLiteral("1"), qint64(1)).toLongLong();
        counters.insert(QStringLiteral("1"), number + 1);
        return QVariant(counters);
    });
    if (!ok)
        *error = context.userDefaults().lastError();
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

// A merge that appends the mark to the text as it is stored when the save runs.
DLPObject::SaveMerge append(const QString &mark)
{
    return [mark](const QVariant &stored) { return QVariant(stored.toString() + mark); };
}

} // namespace

TEST_F(SharedDatabase, SettingsWrittenByOneUserAreReadByTheOther)
{
    auto other = anotherUser();
    ASSERT_TRUE(other);
    const QVariantMap taxes{{QStringLiteral("1"), record(QStringLiteral("GST"))},
                            {QStringLiteral("2"), record(QStringLiteral("Exempt"))}};
    ASSERT_TRUE(db.context().userDefaults().setDictionary(taxes, QStringLiteral("ZVBRTaxData")));
    EXPECT_EQ(other->userDefaults().dictionaryForKey(QStringLiteral("ZVBRTaxData")), taxes);

    ASSERT_TRUE(other->userDefaults().removeObjectForKey(QStringLiteral("ZVBRTaxData")));
    EXPECT_FALSE(db.context().userDefaults().hasStoredValueForKey(QStringLiteral("ZVBRTaxData")));
    EXPECT_TRUE(db.context().userDefaults().dictionaryForKey(QStringLiteral("ZVBRTaxData")).isEmpty());
}

TEST_F(SharedDatabase, TwoSavesOfOneSettingsDictionaryLastOneWins)
{
    auto other = anotherUser();
    ASSERT_TRUE(other);
    MCUserDefaults &mine = db.context().userDefaults();
    MCUserDefaults &theirs = other->userDefaults();
    const QVariantMap currencies{{QStringLiteral("EUR"), record(QStringLiteral("Euro"))}};
    ASSERT_TRUE(mine.setDictionary(currencies, QStringLiteral("ZVBRCurrencyData")));
    ASSERT_TRUE(mine.setDictionary({{QStringLiteral("1"), record(QStringLiteral("Main store"))}},
                                   QStringLiteral("ZVBRWarehouseData")));

    // Both users open the warehouse list, each adds one and saves the whole list.
    QVariantMap myCopy = mine.dictionaryForKey(QStringLiteral("ZVBRWarehouseData"));
    QVariantMap theirCopy = theirs.dictionaryForKey(QStringLiteral("ZVBRWarehouseData"));
    myCopy.insert(QStringLiteral("2"), record(QStringLiteral("Depot")));
    theirCopy.insert(QStringLiteral("3"), record(QStringLiteral("Van")));
    EXPECT_TRUE(mine.setDictionary(myCopy, QStringLiteral("ZVBRWarehouseData"))) << mine.lastError().toStdString();
    EXPECT_TRUE(theirs.setDictionary(theirCopy, QStringLiteral("ZVBRWarehouseData"))) << theirs.lastError().toStdString();

    EXPECT_EQ(mine.dictionaryForKey(QStringLiteral("ZVBRWarehouseData")), theirCopy);
    EXPECT_EQ(theirs.dictionaryForKey(QStringLiteral("ZVBRCurrencyData")), currencies);
    EXPECT_EQ(mine.storedKeys(), (QStringList{"ZVBRCurrencyData", "ZVBRWarehouseData"}));
}

TEST_F(SharedDatabase, UpdatingOneKeyStartsFromWhatIsStored)
{
    MCUserDefaults &defaults = db.context().userDefaults();
    MCUserDefaults::registerUserDefaultFromConfig({{QStringLiteral("Key"), QStringLiteral("Counter")},
                                                   {QStringLiteral("ValueType"), QStringLiteral("Int")},
                                                   {QStringLiteral("DefaultValue"), QStringLiteral("41")}});
    struct Case
    {
        const char *what;
        std::function<QVariant(const QVariant &)> change;
        bool succeeds;
        QVariant stored; // invalid: no value stored afterwards
    };
    const std::vector<Case> cases = {
        {"the registered default is the first value", [](const QVariant &v) { return QVariant(v.toLongLong() + 1); },
         true, qint64(42)},
        {"the stored value is the next", [](const QVariant &v) { return QVariant(v.toLongLong() + 1); }, true,
         qint64(43)},
        {"a value without a stored form changes nothing",
         [](const QVariant &) { return QVariant::fromValue(QSize(1, 2)); }, false, qint64(43)},
        {"an invalid value removes the key", [](const QVariant &) { return QVariant(); }, true, QVariant()},
        {"a removed key starts from the default again", [](const QVariant &v) { return QVariant(v.toLongLong() * 2); },
         true, qint64(82)},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(defaults.updateObjectForKey(QStringLiteral("Counter"), c.change), c.succeeds) << c.what;
        EXPECT_EQ(defaults.hasStoredValueForKey(QStringLiteral("Counter")), c.stored.isValid()) << c.what;
        if (c.stored.isValid()) {
            EXPECT_EQ(defaults.intForKey(QStringLiteral("Counter")), c.stored.toLongLong()) << c.what;
        }
    }
    EXPECT_FALSE(defaults.updateObjectForKey(QString(), [](const QVariant &v) { return v; }));
    // Nothing is left locked: an ordinary write goes through.
    EXPECT_TRUE(defaults.setInt(1, QStringLiteral("Counter")));
    EXPECT_FALSE(db.context().hasChanges());
}

TEST_F(SharedDatabase, UpdatingSeveralKeysStoresAllOrNone)
{
    MCUserDefaults &defaults = db.context().userDefaults();
    auto other = anotherUser();
    ASSERT_TRUE(other);
    const QString code = QStringLiteral("Code");
    const QString rates = QStringLiteral("Rates");
    ASSERT_TRUE(defaults.setString(QStringLiteral("AUD"), code));

    // Both change together; the values handed over are those stored.
    QVariantMap seen;
    ASSERT_TRUE(defaults.updateObjectsForKeys({rates, code}, [&](const QVariantMap &current) {
        seen = current;
        return QVariantMap{{code, QStringLiteral("USD")}, {rates, QVariantMap{{QStringLiteral("EUR"), qint64(2)}}}};
    }));
    EXPECT_EQ(seen, (QVariantMap{{code, QStringLiteral("AUD")}})) << "a key without a value is left out";
    EXPECT_EQ(other->userDefaults().stringForKey(code), QStringLiteral("USD"));
    EXPECT_EQ(other->userDefaults().dictionaryForKey(rates).value(QStringLiteral("EUR")), QVariant(qint64(2)));

    // One value that cannot be stored keeps the other from being stored too.
    EXPECT_FALSE(defaults.updateObjectsForKeys({code, rates}, [&](const QVariantMap &) {
        return QVariantMap{{code, QStringLiteral("NZD")}, {rates, QVariant::fromValue(QSize(1, 2))}};
    }));
    EXPECT_EQ(other->userDefaults().stringForKey(code), QStringLiteral("USD"));

    // A key left out keeps its value, or stays absent.
    const QString absent = QStringLiteral("Absent");
    ASSERT_TRUE(defaults.updateObjectsForKeys({code, rates, absent}, [&](const QVariantMap &) {
        return QVariantMap{{code, QVariant()}};
    }));
    EXPECT_FALSE(other->userDefaults().hasStoredValueForKey(code)) << "an invalid value removes the key";
    EXPECT_EQ(other->userDefaults().dictionaryForKey(rates).size(), 1);
    EXPECT_FALSE(other->userDefaults().hasStoredValueForKey(absent));

    EXPECT_FALSE(defaults.updateObjectsForKeys({}, [](const QVariantMap &v) { return v; }));
    // Nothing is left locked: another user's ordinary write goes through.
    EXPECT_TRUE(other->userDefaults().setInt(1, rates));
}

TEST_F(SharedDatabase, EachUserSeesTheOthersSavedChangesAtTheNextFetch)
{
    auto other = anotherUser();
    ASSERT_TRUE(other);
    auto theirs = std::dynamic_pointer_cast<GWCategory>(
        other->objectForEntityNamed(QStringLiteral("Category"), db.supplierCategory->primaryKey()));
    ASSERT_TRUE(theirs);
    EXPECT_EQ(theirs->name(), QStringLiteral("Supplier"));

    db.supplierCategory->setName(QStringLiteral("Suppliers"));
    auto added = db.context().create<GWCategory>(QStringLiteral("Category"));
    added->setName(QStringLiteral("Wholesale"));
    ASSERT_TRUE(db.context().saveChanges());

    const auto fetched = other->objects<GWCategory>(QStringLiteral("Category"), QStringLiteral("name BEGINSWITH $p"),
                                                    {{QStringLiteral("p"), QStringLiteral("Sup")}});
    ASSERT_EQ(fetched.size(), 1);
    EXPECT_EQ(fetched.first(), theirs) << "one object per record, refreshed in place";
    EXPECT_EQ(theirs->name(), QStringLiteral("Suppliers"));
    EXPECT_TRUE(other->objectForEntityNamed(QStringLiteral("Category"), added->primaryKey()));
}

TEST_F(SharedDatabase, ARecordDeletedByAnotherUserIsReportedCleanly)
{
    auto other = anotherUser();
    ASSERT_TRUE(other);
    const qint64 estimateKey = db.estimate->primaryKey();
    const qint64 dataKey = db.estimateData->primaryKey();
    auto theirEstimate = std::dynamic_pointer_cast<GWEstimate>(other->objectForEntityNamed(QStringLiteral("Estimate"), estimateKey));
    auto theirData = other->objectForEntityNamed(QStringLiteral("ConnectorMap"), dataKey);
    ASSERT_TRUE(theirEstimate);
    ASSERT_TRUE(theirData);

    db.context().deleteObject(db.estimate, true);
    ASSERT_TRUE(db.context().saveChanges());

    // Changing the row on its own.
    QString error;
    bool changed = false;
    EXPECT_FALSE(other->updateObjectAtomically(theirData, [&](DLPObject &) { return changed = true; }, &error));
    EXPECT_FALSE(changed) << "the change never runs on a record that is gone";
    EXPECT_TRUE(error.contains(QStringLiteral("deleted by another user"))) << error.toStdString();
    EXPECT_TRUE(theirData->isDeleted());
    EXPECT_EQ(theirData->objectContext(), nullptr);
    EXPECT_FALSE(other->hasChanges());

    // Fetching it again.
    EXPECT_EQ(other->objectForEntityNamed(QStringLiteral("Estimate"), estimateKey), nullptr);
    EXPECT_EQ(other->resultCountForEntityNamed(QStringLiteral("LineItem")), 0);

    // Adding to it: the save fails as a whole, with a message, and can be reverted.
    auto line = other->create<GWLineItem>(QStringLiteral("LineItem"));
    line->setName(QStringLiteral("Late addition"));
    theirEstimate->addToLineItems(line);
    auto category = other->create<GWCategory>(QStringLiteral("Category"));
    category->setName(QStringLiteral("Saved with the line"));
    EXPECT_FALSE(other->saveChanges(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("refers to is not in the database"))) << error.toStdString();
    EXPECT_TRUE(other->hasChanges());
    EXPECT_EQ(db.context().resultCountForEntityNamed(QStringLiteral("Category"), QStringLiteral("name == $n"),
                                                     {{QStringLiteral("n"), QStringLiteral("Saved with the line")}}),
              0);
    other->revertChanges();
    EXPECT_TRUE(other->saveChanges(&error)) << error.toStdString();
}

TEST_F(SharedDatabase, ChangingOneRecordAtomicallyStartsFromTheStoredRow)
{
    auto other = anotherUser();
    ASSERT_TRUE(other);
    auto row = makeNumberingRow(db.context());
    ASSERT_TRUE(row);
    auto theirRow = std::dynamic_pointer_cast<GWConnectorMap>(
        other->objectForEntityNamed(QStringLiteral("ConnectorMap"), row->primaryKey()));
    ASSERT_TRUE(theirRow);

    // Another user changes the row in an ordinary save; this user's copy is out of date.
    theirRow->setForeignID(QStringLiteral("{\"1\":{\"nextNumber\":7}}"));
    ASSERT_TRUE(other->saveChanges());

    QString seen;
    QString error;
    ASSERT_TRUE(db.context().updateObjectAtomically(
        row,
        [&](DLPObject &object) {
            auto &map = static_cast<GWConnectorMap &>(object);
            seen = map.foreignID();
            map.setForeignID(QStringLiteral("{\"1\":{\"nextNumber\":8}}"));
            return true;
        },
        &error))
        << error.toStdString();
    EXPECT_EQ(seen, QStringLiteral("{\"1\":{\"nextNumber\":7}}"));
    EXPECT_FALSE(db.context().hasChanges()) << "written and committed already";
    EXPECT_FALSE(row->hasChanges());
    other->objectForEntityNamed(QStringLiteral("ConnectorMap"), row->primaryKey());
    EXPECT_EQ(theirRow->foreignID(), QStringLiteral("{\"1\":{\"nextNumber\":8}}"));

    // A change that declines writes nothing and is no error.
    EXPECT_FALSE(db.context().updateObjectAtomically(row, [](DLPObject &object) {
        static_cast<GWConnectorMap &>(object).setForeignID(QStringLiteral("dropped"));
        return false;
    }, &error));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(row->foreignID(), QStringLiteral("{\"1\":{\"nextNumber\":8}}"));
    EXPECT_FALSE(db.context().hasChanges());

    // Records that are not simply stored are refused.
    struct Refused
    {
        const char *what;
        DLPObjectPtr object;
        const char *message;
    };
    auto unsaved = db.context().create<GWConnectorMap>(QStringLiteral("ConnectorMap"));
    db.supplierCategory->setName(QStringLiteral("Changed, not saved"));
    auto fromOtherContext = other->objectForEntityNamed(QStringLiteral("Category"), db.billableCategory->primaryKey());
    const std::vector<Refused> refused = {
        {"a record not saved yet", unsaved, "not saved yet"},
        {"a record with unsaved changes", db.supplierCategory, "unsaved changes"},
        {"a record of another context", fromOtherContext, "does not belong"},
        {"no record", nullptr, "does not belong"},
    };
    for (const Refused &r : refused) {
        bool ran = false;
        EXPECT_FALSE(db.context().updateObjectAtomically(r.object, [&](DLPObject &) { return ran = true; }, &error)) << r.what;
        EXPECT_FALSE(ran) << r.what;
        EXPECT_TRUE(error.contains(QLatin1String(r.message))) << r.what << ": " << error.toStdString();
    }
    EXPECT_TRUE(db.context().saveChanges(&error)) << error.toStdString();
}

// Users taking document numbers at the same moment, each thread with a connection of its
// own: every number is handed out once, and none is skipped.
TEST_F(SharedDatabase, NumbersTakenAtOnceAreDistinctAndGapFree)
{
    auto row = makeNumberingRow(db.context());
    ASSERT_TRUE(row);
    const qint64 rowKey = row->primaryKey();
    struct Counter
    {
        const char *where;
        std::function<std::optional<qint64>(DLPObjectContext &, QString *)> take;
    };
    const std::vector<Counter> counters = {
        {"a connector-map row", [rowKey](DLPObjectContext &c, QString *e) { return takeNumberFromRow(c, rowKey, e); }},
        {"a user default", takeNumberFromDefaults},
    };
    constexpr int Users = 4;
    constexpr int NumbersEach = 15;
    const QString url = db.storeUrl();
    for (const Counter &counter : counters) {
        QMutex mutex;
        std::vector<qint64> numbers;
        QStringList errors;
        std::vector<std::thread> users;
        for (int u = 0; u < Users; ++u) {
            users.emplace_back([&] {
                QString error;
                auto context = DLPObjectContext::open(url, &error);
                for (int i = 0; context && i < NumbersEach; ++i) {
                    const auto number = counter.take(*context, &error);
                    if (!number)
                        break;
                    QMutexLocker lock(&mutex);
                    numbers.push_back(*number);
                }
                if (!error.isEmpty()) {
                    QMutexLocker lock(&mutex);
                    errors << error;
                }
            });
        }
        for (auto &user : users)
            user.join();
        EXPECT_TRUE(errors.isEmpty()) << counter.where << ": " << errors.join(QStringLiteral("; ")).toStdString();
        std::sort(numbers.begin(), numbers.end());
        std::vector<qint64> expected(Users * NumbersEach);
        std::iota(expected.begin(), expected.end(), 1);
        EXPECT_EQ(numbers, expected) << counter.where;
        QString error;
        EXPECT_EQ(counter.take(db.context(), &error), Users * NumbersEach + 1) << counter.where << error.toStdString();
    }
}

TEST_F(SharedDatabase, UsersSavingAtOnceGetDistinctKeys)
{
    constexpr int Users = 4;
    constexpr int SavesEach = 5;
    const QString url = db.storeUrl();
    const qint64 categoriesBefore = db.context().resultCountForEntityNamed(QStringLiteral("Category"));
    QMutex mutex;
    QList<qint64> keys;
    QStringList errors;
    std::vector<std::thread> users;
    for (int u = 0; u < Users; ++u) {
        users.emplace_back([&, u] {
            QString error;
            auto context = DLPObjectContext::open(url, &error);
            for (int i = 0; context && i < SavesEach; ++i) {
                // Two kinds of record in one save: their key counters are taken together.
                auto category = context->create<GWCategory>(QStringLiteral("Category"));
                category->setName(QStringLiteral("user %1 save %2").arg(u).arg(i));
                auto keyword = context->create<GWKeyword>(QStringLiteral("Keyword"));
                keyword->setName(QStringLiteral("user %1").arg(u));
                if (!context->saveChanges(&error))
                    break;
                QMutexLocker lock(&mutex);
                keys << category->primaryKey();
            }
            if (!error.isEmpty()) {
                QMutexLocker lock(&mutex);
                errors << error;
            }
        });
    }
    for (auto &user : users)
        user.join();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(QSet<qint64>(keys.begin(), keys.end()).size(), Users * SavesEach);
    EXPECT_EQ(db.context().resultCountForEntityNamed(QStringLiteral("Category")), categoriesBefore + Users * SavesEach);
}

// One user's save waits for another's write however long it takes, within minutes: on a busy
// machine a write of many records (an import) holds the database for longer than a few
// seconds, and a save that gave up then lost what the user had typed.
TEST_F(SharedDatabase, ASaveWaitsForAnotherUsersLongWrite)
{
    if (TestDatabase::usesPostgres())
        GTEST_SKIP() << "a server waits for its own locks";
    constexpr int HeldMs = 12000; // longer than saves used to wait
    const QString url = db.storeUrl();
    std::promise<void> holding;
    QString otherError;
    bool otherDone = false;
    std::thread otherUser([&] {
        // The test goes on however the other user's write ends (it reports a failure below):
        // not opened, not started, not saved.
        bool told = false;
        const auto tell = [&] {
            if (!std::exchange(told, true))
                holding.set_value();
        };
        if (auto other = DLPObjectContext::open(url, &otherError)) {
            otherDone = other->performAsOneTransaction([&](QString *why) {
                other->create<GWCategory>(QStringLiteral("Category"))->setName(QStringLiteral("Imported"));
                const bool saved = other->saveChanges(why);
                tell();
                if (saved)
                    std::this_thread::sleep_for(std::chrono::milliseconds(HeldMs));
                return saved;
            }, &otherError);
        }
        tell();
    });
    holding.get_future().wait();

    QElapsedTimer waited;
    waited.start();
    db.context().create<GWCategory>(QStringLiteral("Category"))->setName(QStringLiteral("Typed meanwhile"));
    QString error;
    const bool saved = db.context().saveChanges(&error);
    const qint64 waitedMs = waited.elapsed();
    otherUser.join();
    ASSERT_TRUE(otherDone) << otherError.toStdString();
    EXPECT_TRUE(saved) << error.toStdString() << " after " << waitedMs << " ms";
    EXPECT_FALSE(db.context().hasChanges());
    auto reader = anotherUser();
    ASSERT_TRUE(reader);
    for (const QString &name : {QStringLiteral("Imported"), QStringLiteral("Typed meanwhile")})
        EXPECT_EQ(reader->resultCountForEntityNamed(QStringLiteral("Category"), QStringLiteral("name == $n"),
                                                    {{QStringLiteral("n"), name}}),
                  1)
            << name.toStdString();
}

TEST(SharedDatabaseSchema, UsersOpeningANewDatabaseAtOnceAllGetIt)
{
    QTemporaryDir directory;
    const QString url = TestDatabase::freshStoreUrl(TestDatabase::Storage::File, directory.path());
    constexpr int Users = 4;
    QMutex mutex;
    QStringList errors;
    std::vector<std::thread> users;
    for (int u = 0; u < Users; ++u) {
        users.emplace_back([&] {
            QString error;
            auto context = DLPObjectContext::open(url, &error);
            if (!context) {
                QMutexLocker lock(&mutex);
                errors << error;
            }
        });
    }
    for (auto &user : users)
        user.join();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QStringLiteral("; ")).toStdString();
    auto context = DLPObjectContext::open(url);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->store().schemaVersion(), EntitySchema::Version);
    EXPECT_EQ(context->resultCountForEntityNamed(QStringLiteral("Category")), 0);
    context.reset();
    // Every user's connection is gone with its context, whichever thread opened it.
    EXPECT_EQ(QSqlDatabase::connectionNames(), QStringList());
}

TEST_F(SharedDatabase, AValueMergedOnSaveStartsFromTheRowAsStoredThen)
{
    auto other = anotherUser();
    ASSERT_TRUE(other);
    auto mine = db.estimateData;
    auto theirs = std::dynamic_pointer_cast<GWConnectorMap>(
        other->objectForEntityNamed(QStringLiteral("ConnectorMap"), mine->primaryKey()));
    ASSERT_TRUE(theirs);
    // Each appends its own mark to the text as it is stored when it saves.
    const QString before = mine->foreignID();
    ASSERT_TRUE(theirs->mergeAttributeOnSave(QStringLiteral("foreignID"), append(QStringLiteral("+b"))));
    ASSERT_TRUE(mine->mergeAttributeOnSave(QStringLiteral("foreignID"), append(QStringLiteral("+a1"))));
    ASSERT_TRUE(mine->mergeAttributeOnSave(QStringLiteral("foreignID"), append(QStringLiteral("+a2"))));
    EXPECT_FALSE(mine->mergeAttributeOnSave(QStringLiteral("noSuchAttribute"), append(QString())));
    EXPECT_TRUE(mine->hasChanges());

    QString error;
    ASSERT_TRUE(other->saveChanges(&error)) << error.toStdString();
    ASSERT_TRUE(db.context().saveChanges(&error)) << error.toStdString();
    EXPECT_EQ(mine->foreignID(), before + "+b+a1+a2") << "in order, over the other user's save";
    EXPECT_FALSE(mine->hasChanges());

    // Dropped once saved: the next save writes nothing more.
    mine->setForeignDatabase(QStringLiteral("ZVBR"));
    ASSERT_TRUE(db.context().saveChanges(&error));
    other->revertChanges();
    EXPECT_EQ(std::dynamic_pointer_cast<GWConnectorMap>(
                  other->objectForEntityNamed(QStringLiteral("ConnectorMap"), mine->primaryKey()))
                  ->foreignID(),
              before + "+b+a1+a2");

    // A row another user deleted meanwhile fails the save, which keeps its changes.
    ASSERT_TRUE(theirs->mergeAttributeOnSave(QStringLiteral("foreignID"), append(QStringLiteral("+late"))));
    db.context().deleteObject(db.estimate, true);
    ASSERT_TRUE(db.context().saveChanges(&error));
    EXPECT_FALSE(other->saveChanges(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("no longer in the database"))) << error.toStdString();
    EXPECT_TRUE(other->hasChanges());
}

TEST_F(SharedDatabase, APlainWriteAfterAMergedChangeIsWhatTheSaveWrites)
{
    auto mine = db.estimateData;
    // One writer changes a part to be merged at the save, another then writes the whole value
    // (built from the first one's): the whole value is what is stored, and a merge given after
    // it applies on top.
    ASSERT_TRUE(
        mine->mergeAttributeOnSave(QStringLiteral("foreignID"), append(QStringLiteral("+part"))));
    mine->setForeignID(QStringLiteral("whole"));
    QString error;
    ASSERT_TRUE(db.context().saveChanges(&error)) << error.toStdString();
    EXPECT_EQ(mine->foreignID(), QStringLiteral("whole"));

    ASSERT_TRUE(
        mine->mergeAttributeOnSave(QStringLiteral("foreignID"), append(QStringLiteral("+part"))));
    mine->setForeignID(QStringLiteral("again"));
    ASSERT_TRUE(mine->setStoredValue(QStringLiteral("foreignID"), QStringLiteral("again+after"),
                                     append(QStringLiteral("+after"))));
    EXPECT_EQ(mine->foreignID(), QStringLiteral("again+after")) << "shown at once";
    ASSERT_TRUE(db.context().saveChanges(&error)) << error.toStdString();
    EXPECT_EQ(mine->foreignID(), QStringLiteral("again+after"));

    auto other = anotherUser();
    ASSERT_TRUE(other);
    const auto stored = std::dynamic_pointer_cast<GWConnectorMap>(
        other->objectForEntityNamed(QStringLiteral("ConnectorMap"), mine->primaryKey()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->foreignID(), QStringLiteral("again+after"));
}

TEST_F(SharedDatabase, OneAttributeWrittenNowLeavesEveryOtherChangeUnsaved)
{
    auto other = anotherUser();
    ASSERT_TRUE(other);
    auto mine = db.estimateData;
    auto theirs = std::dynamic_pointer_cast<GWConnectorMap>(
        other->objectForEntityNamed(QStringLiteral("ConnectorMap"), mine->primaryKey()));
    ASSERT_TRUE(theirs);
    const QString before = mine->foreignID();
    const QString databaseBefore = mine->foreignDatabase();
    const QString categoryBefore = db.supplierCategory->name();
    // Another user saved a part meanwhile; this user has unsaved changes of the same record
    // (another attribute, and a part of this one to merge at the save) and of another record.
    ASSERT_TRUE(theirs->mergeAttributeOnSave(QStringLiteral("foreignID"),
                                             append(QStringLiteral("+theirs"))));
    QString error;
    ASSERT_TRUE(other->saveChanges(&error)) << error.toStdString();
    mine->setForeignDatabase(QStringLiteral("unsaved"));
    ASSERT_TRUE(
        mine->mergeAttributeOnSave(QStringLiteral("foreignID"), append(QStringLiteral("+atSave"))));
    db.supplierCategory->setName(QStringLiteral("Unsaved name"));

    const auto now = db.context().mergeAttributeNow(mine, QStringLiteral("foreignID"),
                                                    append(QStringLiteral("+now")), &error);
    ASSERT_TRUE(now) << error.toStdString();
    EXPECT_EQ(now->toString().toStdString(), (before + "+theirs+now").toStdString())
        << "over the row as stored";
    EXPECT_EQ(mine->foreignID().toStdString(), (before + "+now").toStdString())
        << "the record's own value takes it too";
    EXPECT_TRUE(mine->hasChanges());
    EXPECT_TRUE(db.context().hasChanges());

    other->objectsForEntityNamed(QStringLiteral("ConnectorMap"));
    EXPECT_EQ(theirs->foreignID().toStdString(), (before + "+theirs+now").toStdString());
    EXPECT_EQ(theirs->foreignDatabase(), databaseBefore)
        << "the record's other change is not saved";
    EXPECT_EQ(std::dynamic_pointer_cast<GWCategory>(
                  other->objectForEntityNamed(QStringLiteral("Category"),
                                              db.supplierCategory->primaryKey()))
                  ->name(),
              categoryBefore)
        << "nor another record's";

    ASSERT_TRUE(db.context().saveChanges(&error)) << error.toStdString();
    EXPECT_EQ(mine->foreignID().toStdString(), (before + "+theirs+now+atSave").toStdString())
        << "the merge given before still applies";
    EXPECT_EQ(mine->foreignDatabase(), QStringLiteral("unsaved"));

    // A record not saved yet takes the value for its insert; one deleted by another user is
    // an error that leaves this user's changes alone.
    auto fresh = db.context().create<GWConnectorMap>(QStringLiteral("ConnectorMap"));
    fresh->setForeignID(QStringLiteral("new"));
    const auto inMemory = db.context().mergeAttributeNow(fresh, QStringLiteral("foreignID"),
                                                         append(QStringLiteral("+now")));
    ASSERT_TRUE(inMemory);
    EXPECT_EQ(inMemory->toString(), QStringLiteral("new+now"));
    EXPECT_TRUE(fresh->isInserted());
    ASSERT_TRUE(db.context().saveChanges(&error)) << error.toStdString();
    EXPECT_EQ(fresh->foreignID(), QStringLiteral("new+now"));

    auto gone = std::dynamic_pointer_cast<GWConnectorMap>(
        other->objectForEntityNamed(QStringLiteral("ConnectorMap"), fresh->primaryKey()));
    ASSERT_TRUE(gone);
    other->deleteObject(gone, true);
    ASSERT_TRUE(other->saveChanges(&error)) << error.toStdString();
    fresh->setForeignDatabase(QStringLiteral("pending"));
    EXPECT_FALSE(db.context().mergeAttributeNow(fresh, QStringLiteral("foreignID"),
                                                append(QStringLiteral("+x")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("no longer in the database"))) << error.toStdString();
    EXPECT_EQ(fresh->foreignDatabase(), QStringLiteral("pending"));
    EXPECT_FALSE(db.context().mergeAttributeNow(fresh, QStringLiteral("noSuchAttribute"),
                                                append({}), &error));
}

TEST_F(SharedDatabase, AnActionCommitsOnceOrLeavesNothing)
{
    auto &context = db.context();
    auto other = anotherUser();
    ASSERT_TRUE(other);
    auto categories = [&] { return other->resultCountForEntityNamed(QStringLiteral("Category")); };
    const qint64 before = categories();

    // Failed after two saves: nothing is stored, the new record leaves the context and the
    // changed one reads as stored.
    std::shared_ptr<GWCategory> added;
    QString error;
    bool ok = context.performAsOneTransaction([&](QString *why) {
        added = context.create<GWCategory>(QStringLiteral("Category"));
        added->setName(QStringLiteral("Made in the action"));
        if (!context.saveChanges(why))
            return false;
        db.supplierCategory->setName(QStringLiteral("Renamed in the action"));
        if (!context.saveChanges(why))
            return false;
        EXPECT_EQ(categories(), before) << "another user sees nothing before the commit";
        *why = QStringLiteral("given up");
        return false;
    }, &error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, QStringLiteral("given up"));
    EXPECT_EQ(categories(), before);
    EXPECT_EQ(added->objectContext(), nullptr);
    EXPECT_FALSE(added->hasPrimaryKey());
    EXPECT_EQ(db.supplierCategory->name(), QStringLiteral("Supplier"));
    EXPECT_FALSE(context.hasChanges());

    // Nested: the inner one's failure undoes only its own work; the outer one commits.
    ok = context.performAsOneTransaction([&](QString *why) {
        added = context.create<GWCategory>(QStringLiteral("Category"));
        added->setName(QStringLiteral("Kept"));
        if (!context.saveChanges(why))
            return false;
        std::shared_ptr<GWCategory> dropped;
        EXPECT_FALSE(context.performAsOneTransaction([&](QString *inner) {
            dropped = context.create<GWCategory>(QStringLiteral("Category"));
            dropped->setName(QStringLiteral("Dropped"));
            return context.saveChanges(inner) && false;
        }));
        EXPECT_EQ(dropped->objectContext(), nullptr);
        return true;
    }, &error);
    EXPECT_TRUE(ok) << error.toStdString();
    EXPECT_EQ(categories(), before + 1);
    EXPECT_TRUE(added->hasPrimaryKey());
    EXPECT_EQ(other->resultCountForEntityNamed(QStringLiteral("Category"), QStringLiteral("name == $n"),
                                               {{QStringLiteral("n"), QStringLiteral("Kept")}}),
              1);

    // Locking is for actions; a locked record is read afresh.
    EXPECT_FALSE(context.lockObject(db.supplierCategory, &error));
    auto theirs = std::dynamic_pointer_cast<GWCategory>(
        other->objectForEntityNamed(QStringLiteral("Category"), db.supplierCategory->primaryKey()));
    theirs->setName(QStringLiteral("Changed by the other user"));
    ASSERT_TRUE(other->saveChanges(&error));
    EXPECT_TRUE(context.performAsOneTransaction([&](QString *why) {
        if (!context.lockObject(db.supplierCategory, why))
            return false;
        EXPECT_EQ(db.supplierCategory->name(), QStringLiteral("Changed by the other user"));
        return true;
    }, &error)) << error.toStdString();
}

// The in-memory store shares one cache between its connections, where SQLite answers a
// statement on a table another connection is reading or writing with "database table is
// locked" at once instead of waiting as it does for a file. Users on several threads read
// and save at the same time all the same, and nothing they save is lost.
TEST(SharedMemoryStore, ReadersAndWritersOnSeveralThreadsWaitForEachOther)
{
    TestDatabase db(TestDatabase::Contents::UserOnly, TestDatabase::Storage::Memory);
    for (int i = 0; i < 2000; ++i)
        db.context().create<GWCategory>(QStringLiteral("Category"))->setName(QStringLiteral("seed %1").arg(i));
    QString error;
    ASSERT_TRUE(db.context().saveChanges(&error)) << error.toStdString();
    const QString url = db.storeUrl();
    constexpr int Writers = 3;
    constexpr int SavesEach = 15;
    QMutex mutex;
    QStringList errors;
    std::atomic<int> writing{Writers};
    auto report = [&](const QString &what) {
        QMutexLocker lock(&mutex);
        errors << what;
    };
    std::vector<std::thread> users;
    for (int r = 0; r < 2; ++r) {
        users.emplace_back([&] {
            QString why;
            auto context = DLPObjectContext::open(url, &why);
            if (!context)
                return report(why);
            // Reads the whole table again and again while the writers save.
            while (writing > 0) {
                const qint64 seen = context->objectsForEntityNamed(QStringLiteral("Category")).size();
                if (seen < 2000)
                    return report(QStringLiteral("a reader saw %1 categories: %2").arg(seen).arg(context->lastError()));
                context->revertChanges();
            }
        });
    }
    for (int w = 0; w < Writers; ++w) {
        users.emplace_back([&, w] {
            QString why;
            auto context = DLPObjectContext::open(url, &why);
            for (int i = 0; context && i < SavesEach; ++i) {
                context->create<GWCategory>(QStringLiteral("Category"))->setName(QStringLiteral("user %1 save %2").arg(w).arg(i));
                if (!context->saveChanges(&why))
                    break;
            }
            --writing;
            if (!why.isEmpty())
                report(why);
        });
    }
    for (auto &user : users)
        user.join();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(db.context().resultCountForEntityNamed(QStringLiteral("Category")), 2000 + Writers * SavesEach);
}

// A writer that waits for a read under way is let through before reads that start after it:
// readers taking turns would otherwise always hold the table when it looks again, and under
// load it gave up with "database table is locked" after ten seconds of trying.
TEST(SharedMemoryStore, AReadStartedWhileAWriterWaitsFollowsTheWriter)
{
    if (TestDatabase::usesPostgres())
        GTEST_SKIP() << "a server waits for its own locks";
    TestDatabase db(TestDatabase::Contents::UserOnly, TestDatabase::Storage::Memory);
    for (int i = 0; i < 20; ++i)
        db.context().create<GWCategory>(QStringLiteral("Category"))->setName(QStringLiteral("seed %1").arg(i));
    QString error;
    ASSERT_TRUE(db.context().saveChanges(&error)) << error.toStdString();
    // Each user opens their own connection on their own thread, as Qt's connections require.
    const QString url = db.storeUrl();
    const EntityDescription &category = *db.context().store().schema().entity(QStringLiteral("Category"));
    const QString database = db.context().store().address().sqliteName;
    const QString from = QStringLiteral("FROM %1 c").arg(SqlStore::quote(QStringLiteral("Category")));

    std::promise<void> readerInside;
    std::promise<void> letReaderGo;
    std::shared_future<void> go = letReaderGo.get_future().share();
    QString readError;
    std::thread readThread([&] {
        auto reader = DLPObjectContext::open(url, &readError);
        bool first = true;
        if (!reader)
            return readerInside.set_value();
        reader->store().selectRows(category, QStringLiteral("c"), from, {}, [&](SqlStore::Row &) {
            if (std::exchange(first, false)) {
                readerInside.set_value();
                go.wait();
            }
        }, &readError);
    });
    readerInside.get_future().wait();

    QString writeError;
    bool written = false;
    std::thread writeThread([&] {
        auto writer = DLPObjectContext::open(url, &writeError);
        if (!writer)
            return;
        writer->create<GWCategory>(QStringLiteral("Category"))->setName(QStringLiteral("Saved while read"));
        written = writer->saveChanges(&writeError);
    });
    const auto waitFor = [&](auto done) {
        QDeadlineTimer deadline(TestDeadline::EventMs);
        while (!done(SqlNativeConnection::sharedCacheGateState(database)) && !deadline.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return done(SqlNativeConnection::sharedCacheGateState(database));
    };
    EXPECT_TRUE(waitFor([](auto gate) { return gate.waiting == 1; })) << "the writer never waited for the read";

    int laterSaw = 0;
    QString laterError;
    std::thread laterThread([&] {
        auto later = DLPObjectContext::open(url, &laterError);
        if (later)
            later->store().selectRows(category, QStringLiteral("c"), from, {}, [&](SqlStore::Row &) { ++laterSaw; },
                                      &laterError);
    });
    EXPECT_TRUE(waitFor([](auto gate) { return gate.heldBack == 1; }))
        << "a later connection was not held back while the writer waited";
    letReaderGo.set_value();
    readThread.join();
    writeThread.join();
    laterThread.join();
    EXPECT_TRUE(readError.isEmpty()) << readError.toStdString();
    EXPECT_TRUE(written) << writeError.toStdString();
    EXPECT_TRUE(laterError.isEmpty()) << laterError.toStdString();
    EXPECT_EQ(laterSaw, 21);
    const auto gate = SqlNativeConnection::sharedCacheGateState(database);
    EXPECT_EQ(gate.waiting, 0);
    EXPECT_EQ(gate.heldBack, 0);
}

// One window holds typed, unsaved edits (a renamed category, a new one, a data row) while an
// action of another window saves and then fails: the action's own changes go, saved or not,
// and the typed edits are pending again as they were, for their own window to store.
TEST_F(SharedDatabase, AFailedActionTakesBackOnlyItsOwnChanges)
{
    auto &context = db.context();
    auto other = anotherUser();
    ASSERT_TRUE(other);
    auto storedName = [&](const std::shared_ptr<DLPObject> &record) {
        const auto stored = other->objectForEntityNamed(record->entityName(), record->primaryKeyValue());
        return stored ? stored->valueForKey(QStringLiteral("name")).toString() : QString();
    };
    const QString billable = db.billableCategory->name();
    const QString retired = db.retiredCategory->name();

    db.supplierCategory->setName(QStringLiteral("Typed, unsaved"));
    auto typedNew = context.create<GWCategory>(QStringLiteral("Category"));
    typedNew->setName(QStringLiteral("New, unsaved"));
    auto data = db.estimateData;
    data->setForeignID(QStringLiteral("{\"typed\":1}"));

    std::shared_ptr<GWCategory> made;
    QString error;
    const bool ok = context.performAsOneTransaction([&](QString *why) {
        db.billableCategory->setName(QStringLiteral("Renamed by the action"));
        made = context.create<GWCategory>(QStringLiteral("Category"));
        made->setName(QStringLiteral("Made by the action"));
        if (!context.saveChanges(why))
            return false;
        // Changed again after the save, and deleted, both unsaved when it fails.
        db.supplierCategory->setName(QStringLiteral("Overwritten by the action"));
        context.deleteObject(db.retiredCategory);
        *why = QStringLiteral("refused");
        return false;
    }, &error);
    ASSERT_FALSE(ok);
    EXPECT_EQ(error, QStringLiteral("refused"));

    // The action's own: gone from memory as from the store.
    EXPECT_EQ(made->objectContext(), nullptr);
    EXPECT_FALSE(made->hasPrimaryKey());
    EXPECT_EQ(db.billableCategory->name(), billable);
    EXPECT_FALSE(db.billableCategory->hasChanges());
    EXPECT_FALSE(db.retiredCategory->isDeleted());
    EXPECT_EQ(db.retiredCategory->name(), retired);
    // The window's typing: pending as it was.
    EXPECT_EQ(db.supplierCategory->name(), QStringLiteral("Typed, unsaved"));
    EXPECT_TRUE(db.supplierCategory->hasChanges());
    EXPECT_TRUE(typedNew->isInserted());
    EXPECT_FALSE(typedNew->hasPrimaryKey());
    EXPECT_EQ(typedNew->objectContext(), &context);
    EXPECT_EQ(data->foreignID(), QStringLiteral("{\"typed\":1}"));
    EXPECT_EQ(storedName(db.supplierCategory), QStringLiteral("Supplier"));
    EXPECT_EQ(storedName(db.billableCategory), billable);

    // Its window stores it later, and only it.
    ASSERT_TRUE(context.saveChanges(&error)) << error.toStdString();
    EXPECT_EQ(storedName(db.supplierCategory), QStringLiteral("Typed, unsaved"));
    EXPECT_EQ(storedName(typedNew), QStringLiteral("New, unsaved"));
    EXPECT_EQ(storedName(db.billableCategory), billable);
    EXPECT_EQ(other->resultCountForEntityNamed(QStringLiteral("Category"), QStringLiteral("name == $n"),
                                               {{QStringLiteral("n"), QStringLiteral("Made by the action")}}),
              0);
}

// A window's refused save takes back its own records (with the records they own) and no
// other window's: another user deleted the estimate one window edits while a second window
// holds typing of its own.
TEST_F(SharedDatabase, RevertingSomeRecordsKeepsTheOthersUnsavedEdits)
{
    auto &context = db.context();
    auto other = anotherUser();
    ASSERT_TRUE(other);
    QString error;
    db.estimate->setValueForKey(QStringLiteral("Edited name"), QStringLiteral("name"));
    auto line = db.lineItems.first();
    line->setValueForKey(QStringLiteral("Edited line"), QStringLiteral("name"));
    db.supplierCategory->setName(QStringLiteral("Typed, unsaved"));
    const auto gone = other->objectForEntityNamed(QStringLiteral("Estimate"), db.estimate->primaryKeyValue());
    ASSERT_TRUE(gone);
    other->deleteObject(gone);
    ASSERT_TRUE(other->saveChanges(&error)) << error.toStdString();

    ASSERT_FALSE(context.saveChanges(&error));
    context.revertChanges({db.estimate});

    EXPECT_FALSE(line->hasChanges()) << "the estimate's own line goes with it";
    EXPECT_EQ(db.estimate->objectContext(), nullptr) << "deleted by the other user, it leaves";
    EXPECT_EQ(db.supplierCategory->name(), QStringLiteral("Typed, unsaved"));
    EXPECT_TRUE(db.supplierCategory->hasChanges());
    ASSERT_TRUE(context.saveChanges(&error)) << error.toStdString();
    const auto stored = other->objectForEntityNamed(QStringLiteral("Category"), db.supplierCategory->primaryKeyValue());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("Typed, unsaved"));
}

// A window that keeps its refused edits holds them: any other save (another window's, or a
// save of the whole context) writes everything else, new records and links included, and
// leaves them pending; only a save of the holding record writes them, and then they are let go.
TEST_F(SharedDatabase, EditsAWindowHoldsRideInNoOtherSave)
{
    auto &context = db.context();
    auto other = anotherUser();
    ASSERT_TRUE(other);
    QString error;
    auto line = db.lineItems.first();
    line->setValueForKey(QStringLiteral("Held line"), QStringLiteral("name"));
    context.holdUnsavedChanges({db.estimate});

    db.supplierCategory->setName(QStringLiteral("Saved by another window"));
    ASSERT_TRUE(context.saveChanges(&error)) << error.toStdString();
    const auto storedLine = [&] {
        other->revertChanges();
        const auto read = other->objectForEntityNamed(QStringLiteral("LineItem"), line->primaryKeyValue());
        return read ? read->valueForKey(QStringLiteral("name")).toString() : QStringLiteral("(gone)");
    };
    EXPECT_NE(storedLine(), QStringLiteral("Held line"));
    EXPECT_TRUE(line->hasChanges()) << "held for its window";
    const auto category = other->objectForEntityNamed(QStringLiteral("Category"), db.supplierCategory->primaryKeyValue());
    ASSERT_TRUE(category);
    EXPECT_EQ(category->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("Saved by another window"));

    // Deleted by another user, the held record fails only its own window's save.
    const auto gone = other->objectForEntityNamed(QStringLiteral("Estimate"), db.estimate->primaryKeyValue());
    ASSERT_TRUE(gone);
    other->deleteObject(gone);
    ASSERT_TRUE(other->saveChanges(&error)) << error.toStdString();
    db.billableCategory->setName(QStringLiteral("Saved again"));
    EXPECT_TRUE(context.saveChanges(&error)) << error.toStdString();
    EXPECT_FALSE(context.saveChanges({db.estimate}, &error));
    EXPECT_TRUE(line->hasChanges());
    context.revertChanges({db.estimate});
    EXPECT_FALSE(context.hasChanges());
}
