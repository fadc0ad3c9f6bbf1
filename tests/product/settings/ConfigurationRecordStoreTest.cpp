/*
 * Checks the configuration record store, which keeps each kind of record as one dictionary keyed
 * by ID. It covers how the next ID is chosen under each rule, how IDs become keys, and how a save
 * writes one record into the stored dictionary. The first two tests call the static helpers
 * directly. The others save payment methods and taxes through MoneyFixture's user defaults, and
 * those saves need an object context.
 */
#include "MoneyFixture.h"

#include "Decimal.h"
#include "MCUserDefaults.h"
#include "ZVBRConfigurationRecordStore.h"
#include "ZVBRPaymentMethod.h"
#include "ZVBRTax.h"

using Rule = ZVBRConfigurationRecordStore::NextIDRule;

TEST(ZVBRConfigurationRecordStore, NextIDRules)
{
    // The values are empty maps, so only the set of keys matters to nextIDIn.
    const auto keys = [](std::initializer_list<const char *> list) {
        QVariantMap map;
        for (const char *key : list)
            map.insert(QString::fromLatin1(key), QVariantMap());
        return map;
    };
    // Each case gives a dictionary, a rule and the ID expected next. Under KeyCount, {"0","2"}
    // counts two keys, but "2" is present, so 3 is expected; a non-numeric "x" still counts. Under
    // KeyCountPlusOne, {"1","3"} gives 2 + 1 = 3, which is taken, so 4. HighestPlusOne gives 8 for
    // {"1","7"} and 0 for an empty map.
    const struct
    {
        const char *name;
        QVariantMap dictionary;
        Rule rule;
        qint64 next;
    } cases[] = {
        {"count: empty", {}, Rule::KeyCount, 0},
        {"count: contiguous", keys({"0", "1", "2"}), Rule::KeyCount, 3},
        {"count: a gap never reuses a present key", keys({"0", "2"}), Rule::KeyCount, 3},
        {"count: non-numeric keys count", keys({"0", "x"}), Rule::KeyCount, 2},
        {"count plus one: empty", {}, Rule::KeyCountPlusOne, 1},
        {"count plus one: contiguous", keys({"1", "2"}), Rule::KeyCountPlusOne, 3},
        {"count plus one: a gap", keys({"1", "3"}), Rule::KeyCountPlusOne, 4},
        {"highest plus one: empty", {}, Rule::HighestPlusOne, 0},
        {"highest plus one: only key 0", keys({"0"}), Rule::HighestPlusOne, 1},
        {"highest plus one: after deletions", keys({"1", "7"}), Rule::HighestPlusOne, 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZVBRConfigurationRecordStore::nextIDIn(c.dictionary, c.rule), c.next);
    }
}

TEST(ZVBRConfigurationRecordStore, KeysOfIDs)
{
    // keyForID turns the integer 12 into "12", trims the spaces around " 12 ", and keeps a
    // non-numeric ID such as "EUR" as it is. A null or boolean variant gives an empty key.
    EXPECT_EQ(ZVBRConfigurationRecordStore::keyForID(qint64(12)), QStringLiteral("12"));
    EXPECT_EQ(ZVBRConfigurationRecordStore::keyForID(QStringLiteral(" 12 ")), QStringLiteral("12"));
    EXPECT_EQ(ZVBRConfigurationRecordStore::keyForID(QStringLiteral("EUR")), QStringLiteral("EUR"));
    EXPECT_TRUE(ZVBRConfigurationRecordStore::keyForID(QVariant()).isEmpty());
    EXPECT_TRUE(ZVBRConfigurationRecordStore::keyForID(true).isEmpty());
    EXPECT_FALSE(ZVBRConfigurationRecordStore::integerID(QStringLiteral("1.5")).has_value());
    EXPECT_EQ(ZVBRConfigurationRecordStore::integerID(2.0), 2);
}

using ZVBRConfigurationRecordStoreSaving = MoneyFixture;

TEST_F(ZVBRConfigurationRecordStoreSaving, LastSaveWinsAndOtherEntriesAreKept)
{
    ZVBRPaymentMethod cash;
    cash.setName("Cash");
    EXPECT_TRUE(cash.saveChanges());
    // Both handles load record 0 before either saves, and each then changes a different field.
    auto first = ZVBRPaymentMethod::paymentMethodWithID(0);
    auto second = ZVBRPaymentMethod::paymentMethodWithID(0);
    first->setName("Cash (first)");
    second->setDisplayOrder(4);
    // Another record saved in between is not lost by either save.
    ZVBRPaymentMethod card;
    card.setName("Card");
    EXPECT_TRUE(card.saveChanges());
    EXPECT_TRUE(first->saveChanges());
    EXPECT_TRUE(second->saveChanges());
    // The name is "Cash", not "Cash (first)": the second save wrote its whole record, with the
    // name it had loaded, over the first. The last save wins for the record, not field by field.
    const auto reloaded = ZVBRPaymentMethod::paymentMethodWithID(0);
    EXPECT_EQ(reloaded->name(), QStringLiteral("Cash"));
    EXPECT_EQ(reloaded->displayOrder(), 4);
    EXPECT_EQ(ZVBRPaymentMethod::allPaymentMethods().size(), 2);
}

TEST_F(ZVBRConfigurationRecordStoreSaving, EntriesWithoutTheirIDAreKeptUnderTheirKey)
{
    // An entry stored by hand without its ID field, and a gap in the IDs.
    EXPECT_TRUE(defaults().setDictionary({{"0", QVariantMap {{"name", "GST"}}},
                              {"2", QVariantMap {{"name", "VAT"}, {"taxID", qint64(2)}}}},
                             ZVBRTax::TaxDataKey));
    // Entry "0" has no taxID field, yet it is found by its key and reports ID 0.
    auto gst = ZVBRTax::taxWithTaxID(0);
    EXPECT_EQ(gst->taxID(), 0);
    gst->setRate(Decimal(1));
    EXPECT_TRUE(gst->saveChanges());
    ZVBRTax fresh;
    fresh.setName("New");
    EXPECT_TRUE(fresh.saveChanges());
    EXPECT_EQ(fresh.taxID(), 3); // the key count (2) is taken: VAT is not overwritten
    const QVariantMap data = stored(ZVBRTax::TaxDataKey);
    EXPECT_EQ(data.keys(), QStringList({"0", "2", "3"}));
    EXPECT_EQ(data.value("2").toMap().value("name"), QStringLiteral("VAT"));
    EXPECT_EQ(ZVBRTax::allTaxes().size(), 3);
}

TEST_F(ZVBRConfigurationRecordStoreSaving, AValueThatIsNoRecordIsKeptButNotListed)
{
    EXPECT_TRUE(defaults().setDictionary({{"junk", QStringLiteral("not a record")}}, ZVBRTax::TaxDataKey));
    EXPECT_TRUE(ZVBRTax::allTaxes().isEmpty());
    ZVBRTax fresh;
    fresh.setName("New");
    EXPECT_TRUE(fresh.saveChanges());
    // The ID 1 comes from counting the one key, as the non-numeric KeyCount case does; the value
    // that is no record is written back unchanged.
    EXPECT_EQ(fresh.taxID(), 1);
    EXPECT_EQ(stored(ZVBRTax::TaxDataKey).value("junk"), QStringLiteral("not a record"));
}

TEST_F(ZVBRConfigurationRecordStoreSaving, NothingIsWrittenWhileSignedOff)
{
    // Without an object context, saveChanges returns false; restoring the context shows that
    // nothing was written meanwhile.
    plugin->setObjectContext(nullptr);
    ZVBRPaymentMethod cash;
    cash.setName("Cash");
    EXPECT_FALSE(cash.saveChanges());
    EXPECT_TRUE(ZVBRPaymentMethod::allPaymentMethods().isEmpty());
    plugin->setObjectContext(&db->context());
    EXPECT_TRUE(ZVBRPaymentMethod::allPaymentMethods().isEmpty());
}
