/*
 * Checks currency records: the primary taken from the locale on first read, supported codes, how
 * stored rates read back, rate entry, save history, and re-expressing every rate when the primary
 * changes. storeCurrency writes records straight into the store, and the tests read them back
 * through ZVBRCurrency. Most tests first call primaryCurrencyCode so that the AUD primary record
 * exists before any other record is stored. ZVBRCurrencyRebaseTest saves four more currencies over
 * that primary, then advances the fake clock so that later saves carry a later date.
 */
#include "MoneyFixture.h"

#include "Decimal.h"
#include "MCUserDefaults.h"
#include "ReferenceDate.h"
#include "ZVBRCurrency.h"

namespace {

Decimal dec(const char *text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

// A stored currency record written straight into the store, as another user's save would.
void storeCurrency(MCUserDefaults &defaults, const QString &code, const QVariantMap &fields)
{
    // Reads the whole currency dictionary, sets one code's entry and writes it all back, so the
    // other codes' records stay. The code goes into the currencyCode field as well as the key.
    QVariantMap all = defaults.dictionaryForKey(QString::fromLatin1(ZVBRCurrency::CurrencyDataKey));
    QVariantMap record = fields;
    record.insert(QStringLiteral("currencyCode"), code);
    all.insert(code, record);
    EXPECT_TRUE(defaults.setDictionary(all, QString::fromLatin1(ZVBRCurrency::CurrencyDataKey)));
}

} // namespace

using ZVBRCurrencyTest = MoneyFixture;

// The fixture's locale gives AUD. Reading the primary while none is stored saves its code and an
// AUD record: active, sell rate 1, one history entry, and the locale's name.
TEST_F(ZVBRCurrencyTest, FirstPrimaryCurrencyComesFromTheLocaleAndIsStoredOnce)
{
    EXPECT_FALSE(
        defaults().hasStoredValueForKey(QString::fromLatin1(ZVBRCurrency::PrimaryCurrencyCodeKey)));
    EXPECT_EQ(ZVBRCurrency::primaryCurrencyCode(), QStringLiteral("AUD"));
    EXPECT_EQ(defaults().stringForKey(QString::fromLatin1(ZVBRCurrency::PrimaryCurrencyCodeKey)),
              QStringLiteral("AUD"));
    const QVariantMap record = stored(ZVBRCurrency::CurrencyDataKey).value("AUD").toMap();
    EXPECT_EQ(record.value("active"), QVariant(true));
    EXPECT_EQ(decimalFromVariant(record.value("sellRate")), Decimal(1));
    ASSERT_EQ(record.value("history").toList().size(), 1);
    EXPECT_EQ(record.value("name"), QStringLiteral("Australian Dollar"));

    // A later locale change leaves the stored primary currency, and no new history entry.
    useLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(ZVBRCurrency::primaryCurrencyCode(), QStringLiteral("AUD"));
    EXPECT_EQ(
        stored(ZVBRCurrency::CurrencyDataKey).value("AUD").toMap().value("history").toList().size(),
        1);
    EXPECT_EQ(stored(ZVBRCurrency::CurrencyDataKey).size(), 1);
}

TEST_F(ZVBRCurrencyTest, ALocaleWithoutCurrencyGivesNoPrimaryAndStoresNothing)
{
    // The C locale names no currency, so there is no primary code or record and nothing is stored.
    useLocale(QLocale::c());
    EXPECT_TRUE(ZVBRCurrency::primaryCurrencyCode().isEmpty());
    EXPECT_EQ(ZVBRCurrency::primaryCurrency(), nullptr);
    EXPECT_FALSE(
        defaults().hasStoredValueForKey(QString::fromLatin1(ZVBRCurrency::PrimaryCurrencyCodeKey)));
    EXPECT_TRUE(stored(ZVBRCurrency::CurrencyDataKey).isEmpty());
}

TEST_F(ZVBRCurrencyTest, OnlySupportedCodesMakeRecords)
{
    // Each of these codes (lower case, empty, four letters, or missing from the supported list)
    // gives neither a record nor a rate.
    for (const char *code : {"XYZ", "usd", "", "EURO", "DEM"}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(ZVBRCurrency::currencyWithCode(QString::fromLatin1(code)), nullptr);
        EXPECT_FALSE(ZVBRCurrency::rateForCurrencyCode(QString::fromLatin1(code)).has_value());
    }
    const QStringList codes = ZVBRCurrency::supportedCurrencyCodes();
    EXPECT_TRUE(codes.contains("USD"));
    EXPECT_TRUE(codes.contains("EUR"));
    EXPECT_TRUE(codes.contains("JPY"));
    EXPECT_FALSE(codes.contains("XYZ"));
    QStringList sorted = codes;
    sorted.sort();
    EXPECT_EQ(codes, sorted);
    EXPECT_EQ(ZVBRCurrency::supportedCurrencies().size(), codes.size());
    EXPECT_EQ(ZVBRCurrency::currencyWithObjectData(nullptr), nullptr);
}

TEST_F(ZVBRCurrencyTest, ANewRecordIsUnsavedInactiveAndNamedInTheLocale)
{
    // A supported code with no stored record gives an unsaved, inactive record with no rate, no
    // history and an invalid date, named in the locale's language.
    const auto euro = ZVBRCurrency::currencyWithCode("EUR");
    ASSERT_NE(euro, nullptr);
    EXPECT_EQ(euro->currencyCode(), QStringLiteral("EUR"));
    EXPECT_EQ(euro->name(), QStringLiteral("Euro"));
    EXPECT_FALSE(euro->active());
    EXPECT_FALSE(euro->rate().has_value());
    EXPECT_TRUE(euro->history().isEmpty());
    EXPECT_FALSE(euro->lastUpdateDate().isValid());
    EXPECT_FALSE(stored(ZVBRCurrency::CurrencyDataKey).contains("EUR"));
}

TEST_F(ZVBRCurrencyTest, PrimaryAnswersActiveWithRateOneWhateverItsRecordSays)
{
    // This call only makes the AUD record exist. The next line overwrites it as inactive at 0.5,
    // yet AUD still reads active at rate 1.
    ZVBRCurrency::primaryCurrencyCode();
    storeCurrency(defaults(), "AUD", {{"active", false}, {"sellRate", toVariant(dec("0.5"))}});
    const auto aud = ZVBRCurrency::currencyWithCode("AUD");
    EXPECT_TRUE(aud->isPrimaryCurrency());
    EXPECT_TRUE(aud->active());
    EXPECT_EQ(aud->rate(), Decimal(1));
    EXPECT_EQ(ZVBRCurrency::rateForCurrencyCode("AUD"), Decimal(1));
}

// A rate reads as stored, every digit, whatever the rate rounding: rounded, a small rate would
// read as none or as another rate, and every amount converted at it with it.
TEST_F(ZVBRCurrencyTest, StoredRatesReadAsStoredOrAsNoRate)
{
    ZVBRCurrency::primaryCurrencyCode();
    // Each case stores EUR with the given fields and expects the rate as stored, or no rate. The
    // active flag plays no part, and text and integers read as numbers. A tie at 0.00005 puts the
    // rounding's last place at the fourth: cut there, 0.00004 would read as zero, and so as no
    // rate.
    const struct
    {
        const char *name;
        QVariantMap fields;
        std::optional<const char *> rate;
    } cases[] = {
        {"more places than the rate rounding",
         {{"active", true}, {"sellRate", toVariant(dec("0.756789"))}},
         "0.756789"},
        {"stored as text", {{"active", true}, {"sellRate", QStringLiteral("1.23456")}}, "1.23456"},
        {"stored as an integer", {{"active", true}, {"sellRate", qint64(2)}}, "2"},
        // Out of use, the currency keeps its last rate for the amounts kept in it.
        {"inactive", {{"active", false}, {"sellRate", toVariant(dec("0.75"))}}, "0.75"},
        {"active flag absent", {{"sellRate", toVariant(dec("0.75"))}}, "0.75"},
        {"no stored rate", {{"active", true}}, std::nullopt},
        {"stored zero", {{"active", true}, {"sellRate", qint64(0)}}, std::nullopt},
        {"stored negative", {{"active", true}, {"sellRate", toVariant(dec("-1.5"))}}, std::nullopt},
        {"below the rate rounding's last place",
         {{"active", true}, {"sellRate", toVariant(dec("0.00004"))}},
         "0.00004"},
        {"a tie at the rate rounding's last place",
         {{"active", true}, {"sellRate", toVariant(dec("0.00005"))}},
         "0.00005"},
        {"twelve places",
         {{"active", true}, {"sellRate", toVariant(dec("0.000012345678"))}},
         "0.000012345678"},
        {"not a number", {{"active", true}, {"sellRate", QStringLiteral("abc")}}, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        storeCurrency(defaults(), "EUR", c.fields);
        const auto euro = ZVBRCurrency::currencyWithCode("EUR");
        ASSERT_NE(euro, nullptr);
        if (c.rate)
            EXPECT_EQ(euro->rate(), dec(*c.rate));
        else
            EXPECT_FALSE(euro->rate().has_value());
        EXPECT_EQ(ZVBRCurrency::rateForCurrencyCode("EUR"), euro->rate());
    }
    // The rate rounding setting changes no rate.
    storeCurrency(defaults(), "EUR", {{"active", true}, {"sellRate", toVariant(dec("0.756789"))}});
    // With the rate rounding at 6, 2 or 0 places, the six-place rate reads unchanged.
    for (int places : {6, 2, 0}) {
        setPreference(QStringLiteral("currencyRateRounding"), places);
        EXPECT_EQ(ZVBRCurrency::rateForCurrencyCode("EUR"), dec("0.756789")) << places;
    }
}

TEST_F(ZVBRCurrencyTest, ARateOfZeroOrBelowIsRefusedOnEntry)
{
    const auto euro = ZVBRCurrency::currencyWithCode("EUR");
    // setRate returns false for zero and below and keeps the rate already set, all eight places of
    // it.
    euro->setActive(true);
    EXPECT_TRUE(euro->setRate(dec("0.61234567")));
    EXPECT_FALSE(euro->setRate(Decimal(0)));
    EXPECT_FALSE(euro->setRate(dec("-0.5")));
    EXPECT_EQ(decimalFromVariant(euro->valueForKey("sellRate")), dec("0.61234567"));
    EXPECT_EQ(euro->rate(), dec("0.61234567"));
    EXPECT_TRUE(euro->setRate(std::nullopt));
    EXPECT_FALSE(euro->objectData().contains("sellRate"));
}

TEST_F(ZVBRCurrencyTest, EverySaveAddsAHistoryEntry)
{
    // Two saves append two entries. The first, made while inactive, logs only the date. The clock
    // then moves on 3600 seconds, so the second entry carries the rate and sets lastUpdateDate.
    ZVBRCurrency::primaryCurrencyCode();
    const auto euro = ZVBRCurrency::currencyWithCode("EUR");
    ASSERT_TRUE(euro->saveChanges()); // inactive: a date and no rate
    clock.advanceSeconds(3600);
    euro->setActive(true);
    euro->setRate(dec("0.61239"));
    ASSERT_TRUE(euro->saveChanges());

    const QVariantList history
        = stored(ZVBRCurrency::CurrencyDataKey).value("EUR").toMap().value("history").toList();
    ASSERT_EQ(history.size(), 2);
    const QVariantMap first = history.at(0).toMap();
    EXPECT_FALSE(first.contains("sellRate"));
    EXPECT_EQ(ReferenceDate::dateFromValue(first.value("date")), FakeClock::defaultStart());
    EXPECT_EQ(decimalFromVariant(history.at(1).toMap().value("sellRate")), dec("0.61239"));
    EXPECT_EQ(ZVBRCurrency::currencyWithCode("EUR")->lastUpdateDate(),
              FakeClock::defaultStart().addSecs(3600));
}

TEST_F(ZVBRCurrencyTest, ActiveCurrenciesAreTheStoredActiveOnesByCode)
{
    // The result holds the stored active records in code order: USD follows EUR although its name
    // sorts first. GBP is left out as inactive and XXY as unsupported, while AUD is included.
    ZVBRCurrency::primaryCurrencyCode(); // AUD, saved active
    storeCurrency(defaults(), "USD", {{"active", true}, {"name", "zzz first by name"}});
    storeCurrency(defaults(), "EUR", {{"active", true}, {"name", "Euro"}});
    storeCurrency(defaults(), "GBP", {{"active", false}, {"sellRate", qint64(2)}});
    storeCurrency(defaults(), "XXY", {{"active", true}}); // no longer supported
    QStringList codes;
    for (const auto &currency : ZVBRCurrency::activeCurrencies())
        codes << currency->currencyCode();
    EXPECT_EQ(codes, QStringList({"AUD", "EUR", "USD"}));
}

// Primary AUD; USD and EUR in use, GBP retired with its last rate, JPY in use without one.
class ZVBRCurrencyRebaseTest : public ZVBRCurrencyTest
{
protected:
    // Saves USD at 0.65, EUR at 0.6, GBP retired at 0.5 and JPY without a rate, all against AUD.
    // It then moves the clock 60 seconds, so check can tell which records a rebase saved again.
    void SetUp() override
    {
        ZVBRCurrencyTest::SetUp();
        ASSERT_EQ(ZVBRCurrency::primaryCurrencyCode(), QStringLiteral("AUD"));
        use("USD", true, "0.65");
        use("EUR", true, "0.6");
        use("GBP", false, "0.5");
        use("JPY", true, nullptr);
        clock.advanceSeconds(60);
    }
    void use(const char *code, bool active, const char *rate)
    {
        const auto currency = ZVBRCurrency::currencyWithCode(QString::fromLatin1(code));
        currency->setActive(active);
        if (rate)
            currency->setRate(dec(rate));
        ASSERT_TRUE(currency->saveChanges());
    }
    QVariantMap record(const char *code) const
    {
        return stored(ZVBRCurrency::CurrencyDataKey).value(QString::fromLatin1(code)).toMap();
    }
    // The stored rate to 10 places: a quotient is kept to the last digit.
    std::optional<Decimal> storedRate(const char *code) const
    {
        const auto rate = decimalFromVariant(record(code).value("sellRate"));
        if (!rate)
            return std::nullopt;
        return rate->rounded(10, Decimal::RoundingMode::Plain);
    }
    QVariantList history(const char *code) const { return record(code).value("history").toList(); }
};

TEST_F(ZVBRCurrencyRebaseTest, ChangingThePrimaryReExpressesEveryStoredRate)
{
    // Each new rate is the old rate divided by USD's 0.65. For AUD, 1 / 0.65 = 1.538461538...,
    // which is 1.5384615385 at 10 places. EUR gives 0.6 / 0.65 → 0.9230769231 and GBP gives 0.5 /
    // 0.65 → 0.7692307692. JPY has nothing to divide and is not saved.
    const struct
    {
        const char *code;
        std::optional<const char *> stored; // to 10 places, and read so: never cut to fewer
        bool newHistoryEntry;
    } before[] = {{"USD", "0.65", true},
                  {"AUD", "1", true},
                  {"EUR", "0.6", true},
                  {"GBP", "0.5", true}, // retired, it keeps converting at its last rate
                  {"JPY", std::nullopt, false}},
      after[] = {{"USD", "1", true},
                 {"AUD", "1.5384615385", true},
                 {"EUR", "0.9230769231", true},
                 {"GBP", "0.7692307692", true},
                 {"JPY", std::nullopt, false}};
    // For each code, compares the stored rate and the rate read at 10 places. A record saved by
    // the change has its date at the clock's present time, and its last history entry holds the
    // rate, or none while inactive (GBP). JPY, unsaved, has an earlier date.
    auto check = [&](const auto &cases, const char *when) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(when) + " " + c.code);
            const auto currency = ZVBRCurrency::currencyWithCode(QString::fromLatin1(c.code));
            EXPECT_EQ(storedRate(c.code), c.stored ? std::optional(dec(*c.stored)) : std::nullopt);
            const auto read = currency->rate();
            EXPECT_EQ(read ? std::optional(read->rounded(10, Decimal::RoundingMode::Plain)) : std::nullopt,
                      c.stored ? std::optional(dec(*c.stored)) : std::nullopt);
            if (c.newHistoryEntry) {
                EXPECT_EQ(currency->lastUpdateDate(), clock.now());
                const QVariantMap last = history(c.code).last().toMap();
                // The history logs the rate in use for new amounts: none while retired.
                EXPECT_EQ(decimalFromVariant(last.value("sellRate")),
                          currency->active() ? currency->rate() : std::nullopt);
            } else {
                EXPECT_LT(currency->lastUpdateDate(), clock.now());
            }
        }
    };

    ASSERT_TRUE(ZVBRCurrency::setPrimaryCurrencyCode("USD"));
    EXPECT_EQ(ZVBRCurrency::primaryCurrencyCode(), QStringLiteral("USD"));
    check(after, "to USD");
    EXPECT_TRUE(ZVBRCurrency::currencyWithCode("AUD")->active())
        << "the former primary stays in use";
    EXPECT_FALSE(ZVBRCurrency::currencyWithCode("AUD")->isPrimaryCurrency());
    // 60 EUR was 100 AUD, and still is, by way of the new primary.
    const Decimal euros = dec("60") / *decimalFromVariant(record("EUR").value("sellRate"))
        * *decimalFromVariant(record("AUD").value("sellRate"));
    // 60 / (0.6 / 0.65) × (1 / 0.65) = 60 / 0.6 = 100. The stored quotients are not exact, so the
    // product is compared at 10 places.
    EXPECT_EQ(euros.rounded(10, Decimal::RoundingMode::Plain), dec("100"));
    setPreference(QStringLiteral("currencyRateRounding"), 6);
    const auto aud = ZVBRCurrency::rateForCurrencyCode("AUD");
    ASSERT_TRUE(aud);
    EXPECT_EQ(aud->rounded(10, Decimal::RoundingMode::Plain), dec("1.5384615385"))
        << "the rounding setting shows a rate, it never cuts the rate amounts convert at";
    setPreference(QStringLiteral("currencyRateRounding"), 4);

    // The clock moves on so that check sees fresh dates. Dividing by AUD's 1.5384615385... gives
    // back USD 0.65, EUR 0.6 and GBP 0.5 at 10 places.
    clock.advanceSeconds(60);
    ASSERT_TRUE(ZVBRCurrency::setPrimaryCurrencyCode("AUD"));
    check(before, "back to AUD");
}

// Without a rate for the new primary the other rates cannot be re-expressed: the change is
// refused with the reason and every rate stays, or made from the rate given for it.
TEST_F(ZVBRCurrencyRebaseTest, ANewPrimaryWithoutARateIsRefusedOrTakesTheRateGiven)
{
    const QVariantMap before = stored(ZVBRCurrency::CurrencyDataKey);
    EXPECT_FALSE(ZVBRCurrency::hasRateForRebaseTo("NZD"));
    EXPECT_TRUE(ZVBRCurrency::hasRateForRebaseTo("USD"));
    EXPECT_TRUE(ZVBRCurrency::hasRateForRebaseTo("AUD"));
    QString reason;
    // The reason names EUR, GBP and USD in code order, since their rates could not be
    // re-expressed. JPY has no rate and is not named.
    EXPECT_FALSE(ZVBRCurrency::setPrimaryCurrencyCode("NZD", std::nullopt, &reason));
    EXPECT_EQ(reason, QStringLiteral("NZD has no rate against AUD, so the rates of EUR, GBP and "
                                     "USD could not be re-expressed in it. Enter how many NZD "
                                     "one AUD buys."));
    // A given rate of zero is refused, as are an empty code and an unsupported code.
    EXPECT_FALSE(ZVBRCurrency::setPrimaryCurrencyCode("NZD", dec("0"), &reason));
    EXPECT_FALSE(ZVBRCurrency::setPrimaryCurrencyCode(""));
    EXPECT_FALSE(ZVBRCurrency::setPrimaryCurrencyCode("XYZ"));
    EXPECT_EQ(ZVBRCurrency::primaryCurrencyCode(), QStringLiteral("AUD"));
    EXPECT_EQ(stored(ZVBRCurrency::CurrencyDataKey), before) << "no rate lost, no record touched";

    // Given the rate (1 AUD buys 1.3 NZD), every rate is re-expressed from it.
    ASSERT_TRUE(ZVBRCurrency::setPrimaryCurrencyCode("NZD", dec("1.3"), &reason));
    EXPECT_EQ(ZVBRCurrency::primaryCurrencyCode(), QStringLiteral("NZD"));
    EXPECT_EQ(decimalFromVariant(record("NZD").value("sellRate")), Decimal(1));
    EXPECT_EQ(storedRate("USD"), dec("0.5"));
    EXPECT_EQ(storedRate("EUR"), dec("0.4615384615"));
    EXPECT_EQ(storedRate("AUD"), dec("0.7692307692"));
    EXPECT_EQ(storedRate("GBP"), dec("0.3846153846"));
    EXPECT_FALSE(record("JPY").contains("sellRate")) << "no rate before, none after";
}

// A database whose only rate is the former primary's own changes as before: the former
// primary is kept, active, without a rate until one is entered.
TEST_F(ZVBRCurrencyTest, ANewPrimaryWithoutARateWhereNoOtherCurrencyHasOne)
{
    // Here the only record is AUD's, from the first read, so the change to NZD succeeds with no
    // rate given.
    ASSERT_EQ(ZVBRCurrency::primaryCurrencyCode(), QStringLiteral("AUD"));
    ASSERT_TRUE(ZVBRCurrency::setPrimaryCurrencyCode("NZD"));
    EXPECT_EQ(ZVBRCurrency::primaryCurrencyCode(), QStringLiteral("NZD"));
    EXPECT_TRUE(ZVBRCurrency::currencyWithCode("AUD")->active());
    EXPECT_FALSE(ZVBRCurrency::rateForCurrencyCode("AUD"));
}

TEST_F(ZVBRCurrencyRebaseTest, TheSamePrimaryAgainChangesNoRate)
{
    const QVariantMap before = stored(ZVBRCurrency::CurrencyDataKey);
    // Only AUD's record changes, by one more history entry; every other record equals the
    // snapshot.
    ASSERT_TRUE(ZVBRCurrency::setPrimaryCurrencyCode("AUD"));
    QVariantMap after = stored(ZVBRCurrency::CurrencyDataKey);
    EXPECT_EQ(history("AUD").size(),
              before.value("AUD").toMap().value("history").toList().size() + 1);
    after.remove("AUD");
    QVariantMap others = before;
    others.remove("AUD");
    EXPECT_EQ(after, others);
}

TEST_F(ZVBRCurrencyRebaseTest, AFormerPrimaryWithoutARecordGetsOne)
{
    // A primary code stored without its record, as a database set up by hand may have.
    ASSERT_TRUE(defaults().setString(QStringLiteral("CHF"),
                                     QString::fromLatin1(ZVBRCurrency::PrimaryCurrencyCodeKey)));
    ASSERT_FALSE(stored(ZVBRCurrency::CurrencyDataKey).contains("CHF"));
    // EUR's stored 0.6 is taken as its rate against the stored primary CHF. The record made for
    // CHF therefore gets 1 / 0.6 = 1.666..., which is 1.6666666667 at 10 places, and one history
    // entry.
    ASSERT_TRUE(ZVBRCurrency::setPrimaryCurrencyCode("EUR"));
    const auto franc = ZVBRCurrency::currencyWithCode("CHF");
    EXPECT_TRUE(franc->active());
    EXPECT_EQ(franc->name(), QStringLiteral("Swiss Franc"));
    ASSERT_TRUE(franc->rate());
    EXPECT_EQ(franc->rate()->rounded(10, Decimal::RoundingMode::Plain), dec("1.6666666667"));
    EXPECT_EQ(history("CHF").size(), 1);
}

TEST_F(ZVBRCurrencyTest, SharedDictionaryAndBankDetails)
{
    // The record works on the shared map the test holds: setIban writes into it, and an empty IBAN
    // removes the key.
    auto data
        = std::make_shared<QVariantMap>(QVariantMap {{"currencyCode", "EUR"}, {"active", true}});
    const auto euro = ZVBRCurrency::currencyWithObjectData(data);
    euro->setIban("DE89 3704 0044 0532 0130 00");
    euro->setAccountString("Account 1234");
    EXPECT_EQ(data->value("iban"), QStringLiteral("DE89 3704 0044 0532 0130 00"));
    euro->setIban(QString());
    EXPECT_FALSE(data->contains("iban"));
    ASSERT_TRUE(euro->saveChanges());
    // After the save the account string is found by its code; an unsupported code gives an empty
    // string.
    EXPECT_EQ(ZVBRCurrency::accountStringForCurrencyCode("EUR"), QStringLiteral("Account 1234"));
    EXPECT_TRUE(ZVBRCurrency::accountStringForCurrencyCode("XYZ").isEmpty());
}
