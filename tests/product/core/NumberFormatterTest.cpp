/*
 * Tests ZVBRNumberFormatter and the ZVBRLocalHelper functions that build it for money, unit
 * prices, currency rates, quantities and percentages. MoneyFixture provides useLocale and
 * setPreference. Most cases first set a locale, then make that locale's ISO currency the primary
 * one, then build a formatter. Each case then either compares the formatted text with a table or
 * reads the text back and expects the same Decimal. Expected texts spell no-break spaces as "_" by
 * passing them through readable(). The round-trip tests run over a chosen set of locales and then
 * over every locale QLocale knows, collecting the failures.
 */
#include "CurrencyPlaces.h"
#include "MoneyFixture.h"

#include "Decimal.h"
#include "ZVBRCurrency.h"
#include "ZVBRLocalHelper.h"
#include "NumberReader.h"
#include "ZVBRCurrencyTextField.h"
#include "ZVBRNumberFormatter.h"

#include <functional>

namespace {

Decimal dec(const char *text)
{
    // The optional is dereferenced without a check, so dec() is only for literals that always
    // parse.
    return *Decimal::fromString(QString::fromLatin1(text));
}

// ICU writes no-break spaces (U+00A0, U+202F) where a layout keeps parts together; the
// tables spell them as "_" to stay readable.
std::string readable(const QString &text)
{
    // Both kinds of no-break space become the same "_", so a table cannot tell which of the two
    // ICU wrote.
    QString result = text;
    result.replace(QChar(0x00A0), QLatin1Char('_'));
    result.replace(QChar(0x202F), QLatin1Char('_'));
    return result.toStdString();
}

} // namespace

using ZVBRFormatters = MoneyFixture;

TEST_F(ZVBRFormatters, CurrencyFormattersOnLocalesAndCurrencies)
{
    const struct
    {
        const char *name;
        QLocale locale; // the user's locale; its currency is made the primary one
        const char *code; // "" for none: the primary currency
        // The number of fraction digits asked for, which can differ from the currency's usual
        // number.
        int scale;
        // Decimal text, parsed exactly, so values beyond double precision keep every digit.
        const char *amount;
        const char *text;
    } cases[] = {
        {"primary AUD, tie away from zero", QLocale(QLocale::English, QLocale::Australia), "", 2,
         "1234.565", "$1,234.57"},
        {"primary AUD, negative", QLocale(QLocale::English, QLocale::Australia), "AUD", 2,
         "-1234.565", "-$1,234.57"},
        {"primary AUD, tiny negative shows as zero", QLocale(QLocale::English, QLocale::Australia),
         "", 2, "-0.004", "$0.00"},
        {"primary AUD, 4 places", QLocale(QLocale::English, QLocale::Australia), "", 4, "1.00005",
         "$1.0001"},
        {"primary EUR in Germany", QLocale(QLocale::German, QLocale::Germany), "", 2, "1234567.005",
         "1.234.567,01_€"},
        {"primary CHF in Switzerland", QLocale(QLocale::German, QLocale::Switzerland), "", 2,
         "12345.675", "CHF_12’345.68"},
        {"primary JPY, places as asked", QLocale(QLocale::Japanese, QLocale::Japan), "", 0,
         "1234.5", "￥1,235"},
        {"foreign EUR from Australia: neutral form", QLocale(QLocale::English, QLocale::Australia),
         "EUR", 2, "1234.5", "€_1,234.50"},
        {"foreign USD from Germany: neutral form", QLocale(QLocale::German, QLocale::Germany),
         "USD", 2, "-1234.5", "-US$_1,234.50"},
        {"beyond double precision", QLocale(QLocale::English, QLocale::Australia), "", 2,
         "12345678901234567890.125", "$12,345,678,901,234,567,890.13"},
    };
    // Worked cases: 1234.565 at 2 places rounds away from zero to 1,234.57, and -0.004 shows as
    // $0.00 with no minus sign. The 20-digit amount ending .125 rounds exactly to .13. JPY shows
    // 1234.5 as 1,235 because 0 places are asked for. A code equal to the primary currency, such
    // as "AUD" in Australia, prints in the home form.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        useLocale(c.locale);
        ASSERT_TRUE(ZVBRCurrency::setPrimaryCurrencyCode(
            c.locale.currencySymbol(QLocale::CurrencyIsoCode)));
        // An empty code asks for the primary currency that was set just above.
        const ZVBRNumberFormatter formatter
            = ZVBRLocalHelper::numberFormatterForCurrencyCode(QString::fromLatin1(c.code), c.scale);
        EXPECT_EQ(readable(formatter.stringFromNumber(dec(c.amount))), c.text);
    }
}

TEST_F(ZVBRFormatters, SettingsOfTheFormatters)
{
    // With no code, the formatter uses the primary currency, which is AUD here as the expectation
    // shows. It uses 2 fixed places, follows locale conventions and parses leniently.
    ZVBRNumberFormatter standard = ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode();
    EXPECT_EQ(standard.numberStyle(), ZVBRNumberFormatter::Style::Currency);
    EXPECT_EQ(standard.currencyCode(), QStringLiteral("AUD"));
    EXPECT_EQ(standard.minimumFractionDigits(), 2);
    EXPECT_EQ(standard.maximumFractionDigits(), 2);
    EXPECT_TRUE(standard.usesLocaleConventions());
    EXPECT_TRUE(standard.isLenient());

    const ZVBRNumberFormatter foreign
        = ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(QStringLiteral("NZD"));
    EXPECT_EQ(foreign.currencyCode(), QStringLiteral("NZD"));
    // A foreign currency turns off locale conventions, which gives the neutral form seen in the
    // foreign cases of the first test.
    EXPECT_FALSE(foreign.usesLocaleConventions());

    EXPECT_EQ(ZVBRLocalHelper::unitPriceNumberFormatterForCurrencyCode().maximumFractionDigits(),
              2);
    // Once unitPriceRounding is 4, the minimum becomes 4 as well, so 2.5 is padded to $2.5000.
    setPreference(QStringLiteral("unitPriceRounding"), 4);
    const ZVBRNumberFormatter unitPrice
        = ZVBRLocalHelper::unitPriceNumberFormatterForCurrencyCode();
    EXPECT_EQ(unitPrice.minimumFractionDigits(), 4);
    EXPECT_EQ(unitPrice.stringFromNumber(dec("2.5")).toStdString(), "$2.5000");
}

TEST_F(ZVBRFormatters, CurrencyRateFormatterFollowsTheLocaleAndTheSetting)
{
    // Rates use the plain decimal style with 4 fixed places by default, so 0.756789 shows as
    // 0.7568 and 1234.5 shows as 1,234.5000.
    const ZVBRNumberFormatter rates = ZVBRLocalHelper::currencyRateNumberFormatter();
    EXPECT_EQ(rates.numberStyle(), ZVBRNumberFormatter::Style::Decimal);
    EXPECT_EQ(rates.stringFromNumber(dec("0.756789")).toStdString(), "0.7568");
    EXPECT_EQ(rates.stringFromNumber(dec("1234.5")).toStdString(), "1,234.5000");
    setPreference(QStringLiteral("currencyRateRounding"), 6);
    useLocale(QLocale(QLocale::German, QLocale::Germany));
    // After the setting becomes 6 and the locale German, 0.75678949 rounds to six places and is
    // written with a decimal comma.
    EXPECT_EQ(ZVBRLocalHelper::currencyRateNumberFormatter()
                  .stringFromNumber(dec("0.75678949"))
                  .toStdString(),
              "0,756789");
}

// A rate is shown to the setting's places, and a small one with its significant digits on top,
// so no rate a currency has ever shows as zero or as nothing.
TEST_F(ZVBRFormatters, ARateShowsItsSignificantDigitsHoweverSmall)
{
    const struct
    {
        // A null QVariant is stored for nullopt, which leaves the setting unset.
        std::optional<int> places; // "currencyRateRounding"; nullopt: unset
        const char *rate;
        const char *shown;
    } cases[] = {
        {std::nullopt, "0.65", "0.6500"},
        {std::nullopt, "0.756789", "0.7568"},
        {std::nullopt, "1234.5", "1,234.5000"},
        {std::nullopt, "0.00004", "0.00004"},
        {std::nullopt, "0.00005", "0.00005"},
        {std::nullopt, "0.000012345678", "0.00001235"},
        {std::nullopt, "0.000722222222222222222222", "0.0007222"},
        {std::nullopt, "0.000065", "0.000065"},
        {std::nullopt, "0.0999996", "0.1000"},
        {std::nullopt, "0.0000000000000000001", "0.0000000000000000001"},
        {2, "0.65", "0.65"},
        {2, "0.000722222", "0.00072"},
        {2, "10000", "10,000.00"},
        {0, "0.65", "0.7"},
        {0, "0.00004", "0.00004"},
        {0, "900", "900"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.rate) + " at " + (c.places ? std::to_string(*c.places) : "unset"));
        setPreference(QStringLiteral("currencyRateRounding"),
                      c.places ? QVariant(*c.places) : QVariant());
        // Worked cases from the table: at the default 4 places, 0.00004 would show as zero, so its
        // digits are kept. 0.000012345678 shows as 0.00001235 and 0.000722… as 0.0007222, while
        // 0.0999996 rounds normally to 0.1000. At 0 places, 0.65 shows as 0.7 and 900 stays 900.
        EXPECT_EQ(ZVBRLocalHelper::currencyRateString(dec(c.rate)).toStdString(), c.shown);
    }
    // The setting is cleared again, and the German locale shows that small rates also take the
    // decimal comma.
    setPreference(QStringLiteral("currencyRateRounding"), QVariant());
    useLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(ZVBRLocalHelper::currencyRateString(dec("0.000722222")).toStdString(), "0,0007222");
}

// Lenient parsing must consume the whole text, so "12abc" is refused. Surrounding spaces are
// allowed, parentheses mean negative, and "(-3)" is refused. Extra places such as "-$12.345" are
// kept as typed, and long values are read exactly. The Australian formatter refuses German-style
// "1.234,5".
TEST_F(ZVBRFormatters, LenientParsingReadsTheWholeTextExactly)
{
    const ZVBRNumberFormatter aud = ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode();
    const struct
    {
        const char *text;
        std::optional<const char *> value;
    } cases[] = {
        {"$1,234.50", "1234.5"},
        {"1234.5", "1234.5"},
        {"  -3 ", "-3"},
        {"-$12.345", "-12.345"}, // read as typed; rounding is the caller's
        {"(12.00)", "-12"},
        {"12345678901234567890.123456789", "12345678901234567890.123456789"},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
        {"1.234,5", std::nullopt},
        {"(-3)", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Decimal> parsed = aud.numberFromString(QString::fromUtf8(c.text));
        if (c.value) {
            ASSERT_TRUE(parsed.has_value());
            EXPECT_EQ(*parsed, dec(*c.value)) << parsed->toString().toStdString();
        } else {
            EXPECT_FALSE(parsed.has_value()) << parsed->toString().toStdString();
        }
    }
    // The copy is switched to German and EUR. It then reads dots as grouping, a comma as the
    // decimal mark and a trailing euro sign.
    ZVBRNumberFormatter german = aud;
    german.setLocale(QLocale(QLocale::German, QLocale::Germany));
    german.setCurrencyCode(QStringLiteral("EUR"));
    EXPECT_EQ(german.numberFromString(QStringLiteral("1.234,5")), dec("1234.5"));
    EXPECT_EQ(german.numberFromString(QString::fromUtf8("1.234,50 €")), dec("1234.5"));
}

// Whatever the locale writes money with, a formatter reads its own text back as the same
// figure: home and foreign currencies, a billion and a fraction, prices to 0, 2 and 4 places.
TEST_F(ZVBRFormatters, EveryCurrencyFormatterReadsBackWhatItWrites)
{
    // Round-trips over a chosen set of locales, each with its own primary currency.
    const QLocale locales[] = {
        QLocale(QLocale::French, QLocale::Switzerland), QLocale(QLocale::German, QLocale::Austria),
        QLocale(QLocale::English, QLocale::Germany),    QLocale(QLocale::English, QLocale::Netherlands),
        QLocale(QLocale::English, QLocale::India),      QLocale(QLocale::German, QLocale::Switzerland),
        QLocale(QLocale::French, QLocale::France),      QLocale(QLocale::German, QLocale::Germany),
    };
    for (const QLocale &locale : locales) {
        useLocale(locale);
        ASSERT_TRUE(ZVBRCurrency::setPrimaryCurrencyCode(locale.currencySymbol(QLocale::CurrencyIsoCode)));
        // "" is the primary currency, and AUD and USD are home in some of these locales and
        // foreign in others.
        for (const char *code : {"", "AUD", "USD"}) {
            for (const int places : {0, 2, 4}) {
                const ZVBRNumberFormatter formatter
                    = ZVBRLocalHelper::numberFormatterForCurrencyCode(QString::fromLatin1(code), places);
                for (const char *amount : {"1000000000", "-1234.5678", "0.5"}) {
                    // The amount is first rounded to the formatter's places, so the written text
                    // holds every digit and the read-back must equal it exactly. For example,
                    // -1234.5678 at 2 places is expected back as -1234.57.
                    const Decimal value = dec(amount).rounded(places, Decimal::RoundingMode::Plain);
                    const QString text = formatter.stringFromNumber(value);
                    EXPECT_EQ(formatter.numberFromString(text), std::optional<Decimal>(value))
                        << locale.name().toStdString() << " " << code << " " << places << ": "
                        << readable(text);
                }
            }
        }
    }
}

// Every locale there is, right-to-left and Indic ones included (direction marks around signs
// and amounts, money grouped otherwise than plain numbers, a minus after the amount, digits
// of other scripts): each formatter's own text reads back as the figure it shows.
TEST_F(ZVBRFormatters, EveryLocaleReadsBackWhatEachFormatterWrites)
{
    const QList<QLocale> locales
        = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    // The lower bound guards against the test passing over an almost empty locale list.
    ASSERT_GT(locales.size(), 300);
    // Failures are counted per locale, and only the first 20 are reported one by one. The final
    // check names every locale that failed.
    int refused = 0;
    QStringList refusedLocales;
    for (const QLocale &locale : locales) {
        useLocale(locale);
        const QString own = locale.currencySymbol(QLocale::CurrencyIsoCode);
        // Some locales report no three-letter ISO code, so AUD is used for them. The foreign
        // currency is EUR unless EUR is already home, in which case it is USD.
        const QString home = own.size() == 3 ? own : QStringLiteral("AUD");
        ASSERT_TRUE(ZVBRCurrency::setPrimaryCurrencyCode(home)) << home.toStdString();
        const QString foreign = home == QLatin1String("EUR") ? QStringLiteral("USD")
                                                            : QStringLiteral("EUR");
        const ZVBRNumberFormatter plain = ZVBRLocalHelper::currencyRateNumberFormatter();
        const ZVBRNumberFormatter quantity = ZVBRLocalHelper::quantityNumberFormatter();
        const struct
        {
            const char *name;
            std::function<QString(const Decimal &)> write;
            std::function<std::optional<Decimal>(const QString &)> read;
            // Money is written to its currency's places (none for the CFA franc): that is
            // what reads back.
            int places = 10;
        } formatters[] = {
            {"home currency",
             [](const Decimal &v) {
                 return ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode().stringFromNumber(v);
             },
             [](const QString &t) {
                 return ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode().numberFromString(t);
             },
             currencyDecimalPlaces(home)},
            {"other currency",
             [&](const Decimal &v) {
                 // No places are given here, so the field default of 10 applies. The test amounts
                 // have at most two decimals, so rounding them to 10 places changes nothing.
                 return ZVBRLocalHelper::unitPriceNumberFormatterForCurrencyCode(foreign)
                     .stringFromNumber(v);
             },
             [&](const QString &t) {
                 return ZVBRLocalHelper::unitPriceNumberFormatterForCurrencyCode(foreign)
                     .numberFromString(t);
             }},
            {"plain number", [&](const Decimal &v) { return plain.stringFromNumber(v); },
             [&](const QString &t) { return plain.numberFromString(t); }},
            {"quantity", [&](const Decimal &v) { return quantity.stringFromNumber(v); },
             [&](const QString &t) { return quantity.numberFromString(t); }},
            {"percentage", [](const Decimal &v) { return ZVBRLocalHelper::percentString(v); },
             [](const QString &t) { return NumberReader().acceptingPercent().read(t); }},
            {"currency field",
             [&](const Decimal &v) { return ZVBRCurrencyTextField::formatCurrency(v, locale); },
             [&](const QString &t) { return ZVBRCurrencyTextField::parseCurrency(t, locale); },
             currencyDecimalPlaces(locale.currencySymbol(QLocale::CurrencyIsoCode))},
        };
        for (const auto &formatter : formatters) {
            for (const char *amount : {"1234567.5", "-1234.5", "0.75", "12", "-0.25"}) {
                // The formatter is handed the unrounded amount so it does its own rounding. The
                // expected value is the amount rounded to the formatter's places, for example a
                // whole number for a currency without places.
                const Decimal value = dec(amount).rounded(formatter.places);
                const QString text = formatter.write(dec(amount));
                const std::optional<Decimal> back = formatter.read(text);
                if (back == std::optional<Decimal>(value))
                    continue;
                ++refused;
                refusedLocales << locale.name();
                if (refused <= 20)
                    ADD_FAILURE() << locale.name().toStdString() << ", " << formatter.name
                                  << ": " << readable(text) << " read as "
                                  << (back ? back->toString().toStdString() : "nothing");
            }
        }
    }
    // A locale can fail for several formatters and amounts, so its name is listed only once.
    refusedLocales.removeDuplicates();
    EXPECT_EQ(refused, 0) << "in " << refusedLocales.join(QLatin1Char(' ')).toStdString();
}

TEST_F(ZVBRFormatters, ObjectValuesOfOtherKindsGiveEmptyText)
{
    // stringForObjectValue formats integers and Decimal variants as money. A null variant, a
    // string and a bool all give empty text, so a bool is not taken as a number.
    const ZVBRNumberFormatter aud = ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode();
    EXPECT_EQ(aud.stringForObjectValue(qint64(12)).toStdString(), "$12.00");
    EXPECT_EQ(aud.stringForObjectValue(toVariant(dec("0.5"))).toStdString(), "$0.50");
    EXPECT_TRUE(aud.stringForObjectValue(QVariant()).isEmpty());
    EXPECT_TRUE(aud.stringForObjectValue(QStringLiteral("n/a")).isEmpty());
    EXPECT_TRUE(aud.stringForObjectValue(true).isEmpty());
}
