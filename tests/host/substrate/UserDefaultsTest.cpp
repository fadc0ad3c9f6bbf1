/*
 * MCUserDefaults keeps typed values under string keys in the database behind an object context,
 * and class-wide registrations supply a default for a key while nothing is stored under it.
 * Setters write at once, with no save, so a value survives closing and reopening the file and is
 * read by every connection of that database. Registrations come from a config map or a
 * property-list file and convert their default text to the registered ValueType. Typed reads of a
 * value of another kind give that type's empty value, and a value with no property-list form is
 * refused. The fixture clears the registrations around each test.
 */
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWContact.h"
#include "MCUserDefaults.h"
#include "TestDatabase.h"
#include "TestSupport.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

class UserDefaults : public ::testing::Test
{
protected:
    // Registrations are made through static calls and held by the class, not by a database, so a
    // default registered in one test would still answer in the next; clearing before and after
    // lets each test start with none.
    void SetUp() override { MCUserDefaults::resetRegistrations(); }
    void TearDown() override { MCUserDefaults::resetRegistrations(); }
};

} // namespace

TEST_F(UserDefaults, ValuesPersistAcrossReopeningAndKeepTheirKinds)
{
    TestDatabase db(TestDatabase::Contents::UserOnly, TestDatabase::Storage::File);
    // Dates keep whole seconds (the property-list form).
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 58), QTimeZone::utc());
    // One dictionary carries every kind at once (bool, 64-bit int, Decimal, non-ASCII text, date,
    // bytes holding a zero and 0xff, a mixed list), and each must read back as the same kind after
    // reopening.
    const QVariantMap settings{
        {QStringLiteral("repairSchemaLinking"), true},
        {QStringLiteral("unitPriceRounding"), qint64(4)},
        {QStringLiteral("approvalMarginThreshold"), QVariant::fromValue(*Decimal::fromString(u"12.5"))},
        {QStringLiteral("name"), QStringLiteral("Ünïcødé ✓")},
        {QStringLiteral("when"), when},
        {QStringLiteral("bytes"), QByteArray("\x00\x01\xff", 3)},
        {QStringLiteral("list"), QVariantList{1, QStringLiteral("two")}},
    };
    {
        MCUserDefaults &defaults = db.context().userDefaults();
        ASSERT_TRUE(defaults.setDictionary(settings, QStringLiteral("ZVBRPreferenceData")));
        ASSERT_TRUE(defaults.setBool(true, QStringLiteral("ZVBRTimedActivityAllowTasks")));
        ASSERT_TRUE(defaults.setInt(15, QStringLiteral("ZVBRTimedActivityRoundingMinutes")));
        ASSERT_TRUE(defaults.setString(QStringLiteral("EUR"), QStringLiteral("ZVBRPrimaryCurrencyCode")));
        ASSERT_TRUE(defaults.setData(QByteArray("archive"), QStringLiteral("JobData")));
        ASSERT_TRUE(defaults.setArray({3, 5}, QStringLiteral("ZVBRRightsUsageProductGroupingData")));
    }
    // Written at once: nothing to save, and the object context has no changes.
    EXPECT_FALSE(db.context().hasChanges());
    // Closing and reopening the file makes every read below come from storage, not from the first
    // context.
    db.close();
    db.reopen();
    MCUserDefaults &defaults = db.context().userDefaults();
    const QVariantMap stored = defaults.dictionaryForKey(QStringLiteral("ZVBRPreferenceData"));
    EXPECT_EQ(stored.value(QStringLiteral("repairSchemaLinking")), QVariant(true));
    EXPECT_EQ(stored.value(QStringLiteral("unitPriceRounding")).toLongLong(), 4);
    EXPECT_EQ(stored.value(QStringLiteral("approvalMarginThreshold")).value<Decimal>(),
              *Decimal::fromString(u"12.5"));
    EXPECT_EQ(stored.value(QStringLiteral("name")).toString(), QStringLiteral("Ünïcødé ✓"));
    EXPECT_EQ(stored.value(QStringLiteral("when")).toDateTime(), when);
    EXPECT_EQ(stored.value(QStringLiteral("bytes")).toByteArray(), QByteArray("\x00\x01\xff", 3));
    // The list is checked only for its length of two.
    EXPECT_EQ(stored.value(QStringLiteral("list")).toList().size(), 2);
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("ZVBRTimedActivityAllowTasks")));
    EXPECT_EQ(defaults.intForKey(QStringLiteral("ZVBRTimedActivityRoundingMinutes")), 15);
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("ZVBRPrimaryCurrencyCode")), QStringLiteral("EUR"));
    EXPECT_EQ(defaults.dataForKey(QStringLiteral("JobData")), QByteArray("archive"));
    EXPECT_EQ(defaults.arrayForKey(QStringLiteral("ZVBRRightsUsageProductGroupingData")).size(), 2);
}

TEST_F(UserDefaults, SharedByEveryConnectionOfTheDatabase)
{
    TestDatabase db(TestDatabase::Contents::UserOnly, TestDatabase::Storage::File);
    auto other = db.openAnotherContext();
    ASSERT_TRUE(other);
    // Each setter writes through at once, so a value set in one connection is read by the other
    // with no save, in both directions.
    EXPECT_TRUE(db.context().userDefaults().setInt(7, QStringLiteral("Shared")));
    EXPECT_EQ(other->userDefaults().intForKey(QStringLiteral("Shared")), 7);
    EXPECT_TRUE(other->userDefaults().setInt(8, QStringLiteral("Shared")));
    EXPECT_EQ(db.context().userDefaults().intForKey(QStringLiteral("Shared")), 8);
}

TEST_F(UserDefaults, RegisteredDefaultsAnswerWhileNothingIsStored)
{
    TestDatabase db(TestDatabase::Contents::UserOnly);
    MCUserDefaults &defaults = db.context().userDefaults();
    // Each default is given as text or a number and converted by its ValueType: "1" becomes the
    // 64-bit int 1 or true, "NO" false, an empty string an empty dictionary, JSON text a
    // dictionary with 64-bit numbers, "AAE=" the two bytes 0 and 1. Text that is no number still
    // registers but answers with an invalid QVariant.
    const struct
    {
        const char *key;
        const char *valueType;
        QVariant defaultValue;
        QVariant expected;
    } cases[] = {
        {"IntFromText", "Int", QStringLiteral("1"), QVariant::fromValue<qint64>(1)},
        {"IntFromNumber", "Int", 12, QVariant::fromValue<qint64>(12)},
        {"BoolFromText", "Bool", QStringLiteral("1"), true},
        {"BoolFromNo", "Bool", QStringLiteral("NO"), false},
        {"Separator", "String", QStringLiteral(";"), QStringLiteral(";")},
        {"EmptyDictionary", "Dictionary", QString(), QVariantMap()},
        {"DictionaryFromJson", "Dictionary", QStringLiteral("{\"a\":1}"), QVariantMap{{"a", qint64(1)}}},
        {"DataFromBase64", "Data", QStringLiteral("AAE="), QByteArray("\x00\x01", 2)},
        {"DecimalFromText", "Decimal", QStringLiteral("0.25"), QVariant::fromValue(*Decimal::fromString(u"0.25"))},
        {"BadInt", "Int", QStringLiteral("many"), QVariant()},
    };
    for (const auto &c : cases) {
        QVariantMap config{{"Key", QString::fromLatin1(c.key)},
                           {"StorageType", "Database"},
                           {"Scope", "Host"},
                           {"ValueType", QString::fromLatin1(c.valueType)}};
        config.insert(QStringLiteral("DefaultValue"), c.defaultValue);
        EXPECT_TRUE(MCUserDefaults::registerUserDefaultFromConfig(config)) << c.key;
        EXPECT_EQ(defaults.objectForKey(QString::fromLatin1(c.key)), c.expected) << c.key;
    }
    // A registration with no DefaultValue registers yet answers nothing; one with no Key is
    // refused.
    MCUserDefaults::registerUserDefaultFromConfig(
        {{"Key", "ZVKFSpreadsheetExportDirectory"}, {"StorageType", "Database"}, {"ValueType", "String"}});
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("ZVKFSpreadsheetExportDirectory")).isValid());
    EXPECT_FALSE(MCUserDefaults::registerUserDefaultFromConfig({{"ValueType", "Int"}}));

    // A stored value wins; removing it brings the default back.
    ASSERT_TRUE(defaults.setInt(3, QStringLiteral("IntFromText")));
    EXPECT_EQ(defaults.intForKey(QStringLiteral("IntFromText")), 3);
    ASSERT_TRUE(defaults.removeObjectForKey(QStringLiteral("IntFromText")));
    EXPECT_EQ(defaults.intForKey(QStringLiteral("IntFromText")), 1);
    ASSERT_TRUE(defaults.setInt(4, QStringLiteral("IntFromText")));
    ASSERT_TRUE(defaults.setObject(QVariant(), QStringLiteral("IntFromText")));
    EXPECT_EQ(defaults.intForKey(QStringLiteral("IntFromText")), 1);
    EXPECT_FALSE(defaults.hasStoredValueForKey(QStringLiteral("IntFromText")));
}

TEST_F(UserDefaults, TheBundlesDefaultsFileRegistersItsKeys)
{
    TestDatabase db(TestDatabase::Contents::UserOnly);
    QString error;
    // The file is read from the source tree, and every key it names takes its registered default
    // until a value is stored.
    ASSERT_TRUE(MCUserDefaults::registerUserDefaultsAtPath(TestSupport::sourcePath("resources/MCUserDefaults.plist"),
                                                           &error))
        << error.toStdString();
    MCUserDefaults &defaults = db.context().userDefaults();
    EXPECT_EQ(defaults.intForKey(QStringLiteral("ZVBRTimedActivityRoundingMinutes")), 1);
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("ZVKFSpreadsheetExportCSVSeparator")), QStringLiteral(";"));
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("ZVBRTimedActivityAllowTasks")));
    // ZVBRPreferenceData registers as stored in the database, and with nothing stored it reads as
    // an empty dictionary.
    EXPECT_EQ(MCUserDefaults::registrationForKey(QStringLiteral("ZVBRPreferenceData")).value("StorageType"),
              QStringLiteral("Database"));
    EXPECT_TRUE(defaults.dictionaryForKey(QStringLiteral("ZVBRPreferenceData")).isEmpty());

    // A missing file is refused and the reason is written to the error string.
    EXPECT_FALSE(MCUserDefaults::registerUserDefaultsAtPath(QStringLiteral("/no/such/file.plist"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(UserDefaults, TypedReadsOfOtherKindsGiveEmptyValues)
{
    TestDatabase db(TestDatabase::Contents::UserOnly);
    MCUserDefaults &defaults = db.context().userDefaults();
    EXPECT_TRUE(defaults.setString(QStringLiteral("text"), QStringLiteral("Key")));
    // Text read as a dictionary, array, int, bool or data gives that type's empty value.
    EXPECT_TRUE(defaults.dictionaryForKey(QStringLiteral("Key")).isEmpty());
    EXPECT_TRUE(defaults.arrayForKey(QStringLiteral("Key")).isEmpty());
    EXPECT_EQ(defaults.intForKey(QStringLiteral("Key")), 0);
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("Key")));
    EXPECT_TRUE(defaults.dataForKey(QStringLiteral("Key")).isEmpty());
    EXPECT_TRUE(defaults.setString(QStringLiteral("42"), QStringLiteral("Digits")));
    // Digits stored as text read as their int, and a Decimal 7.9 reads as 7 and as true.
    EXPECT_EQ(defaults.intForKey(QStringLiteral("Digits")), 42);
    EXPECT_TRUE(defaults.setObject(QVariant::fromValue(*Decimal::fromString(u"7.9")), QStringLiteral("Rate")));
    EXPECT_EQ(defaults.intForKey(QStringLiteral("Rate")), 7) << "truncated";
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("Rate")));
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("Missing")), QString());
}

TEST_F(UserDefaults, AValueWithoutAPropertyListFormIsRefused)
{
    TestDatabase db;
    MCUserDefaults &defaults = db.context().userDefaults();
    ASSERT_TRUE(defaults.setInt(1, QStringLiteral("Kept")));
    // A wrapped record has no property-list form: setObject refuses it, records an error and
    // leaves the stored 1 in place.
    EXPECT_FALSE(defaults.setObject(KVC::wrap(db.person), QStringLiteral("Kept")));
    EXPECT_FALSE(defaults.lastError().isEmpty());
    EXPECT_EQ(defaults.intForKey(QStringLiteral("Kept")), 1) << "the stored value stays";
    // An empty key is refused too.
    EXPECT_FALSE(defaults.setInt(1, QString()));
}
