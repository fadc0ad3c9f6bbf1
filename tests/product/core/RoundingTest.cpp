/*
 * Checks how amounts are rounded and how numbers are shown as text. ZVBRLocalHelper hands out
 * rounding handlers whose scale comes from the unitPriceRounding and currencyRateRounding
 * preferences, read at each call, falling back to 2 and 4 when a setting is absent or nobody is
 * signed in. ZVBRRoundingHandler itself is tested directly: ties go away from zero in Plain mode,
 * each arithmetic result is rounded, errors raise a DecimalError of the matching kind, and scales
 * outside the allowed range are clamped. The rest covers hours shown as hours and minutes, and
 * quantity and percent texts.
 */
#include "MoneyFixture.h"

#include "Decimal.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRRoundingHandler.h"

#include <functional>

namespace {

// Dereferences the parsed optional, so it only takes literals that parse.
Decimal dec(const char *text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

struct TieCase
{
    const char *name;
    // A factory rather than a handler, so the handler is made after the case's preferences are set
    // and reads them.
    std::function<ZVBRRoundingHandler()> handler;
    QVariant unitPriceRounding; // invalid: setting absent
    QVariant currencyRateRounding; // invalid: setting absent
    const char *input;
    const char *expected;
};

} // namespace

using ZVBRRounding = MoneyFixture;

TEST_F(ZVBRRounding, HandlersRoundTiesAwayFromZeroAtTheirSettings)
{
    const auto standard = [] { return ZVBRLocalHelper::defaultRoundingHandler(); };
    const auto unitPrice = [] { return ZVBRLocalHelper::unitPriceRoundingHandler(); };
    const auto rate = [] { return ZVBRLocalHelper::currencyRateRoundingHandler(); };
    const QVariant absent;
    // The unit-price case with a setting of 4 shows the default handler still rounding 2.675 to 2
    // places.
    const TieCase cases[] = {
        {"default: tie up", standard, absent, absent, "1.005", "1.01"},
        {"default: negative tie away from zero", standard, absent, absent, "-1.005", "-1.01"},
        {"default: below the tie", standard, absent, absent, "1.00499999", "1"},
        {"default: ignores the unit-price setting", standard, 4, absent, "2.675", "2.68"},
        {"default: whole stays whole", standard, absent, absent, "240", "240"},
        {"unit price: absent gives 2", unitPrice, absent, absent, "1.005", "1.01"},
        {"unit price: 4 places", unitPrice, 4, absent, "1.00005", "1.0001"},
        {"unit price: 4 places negative", unitPrice, 4, absent, "-1.00005", "-1.0001"},
        {"unit price: 0 places", unitPrice, 0, absent, "2.5", "3"},
        {"unit price: setting as text", unitPrice, QStringLiteral("3"), absent, "1.0005", "1.001"},
        {"rate: absent gives 4", rate, absent, absent, "0.756789", "0.7568"},
        {"rate: tie at 4", rate, absent, absent, "0.75685", "0.7569"},
        {"rate: 6 places", rate, absent, 6, "0.7567895", "0.75679"},
        {"rate: 2 places", rate, absent, 2, "-0.125", "-0.13"},
    };
    for (const TieCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Both preferences are set in every case, an invalid QVariant standing for an absent
        // setting, so no case inherits the previous case's setting.
        setPreference(QStringLiteral("unitPriceRounding"), c.unitPriceRounding);
        setPreference(QStringLiteral("currencyRateRounding"), c.currencyRateRounding);
        const ZVBRRoundingHandler handler = c.handler();
        // Every handler rounds in Plain mode, which gives the away-from-zero ties listed above.
        EXPECT_EQ(handler.roundingMode(), Decimal::RoundingMode::Plain);
        EXPECT_EQ(handler.round(dec(c.input)), dec(c.expected))
            << c.input << " -> " << handler.round(dec(c.input)).toString().toStdString();
    }
}

TEST_F(ZVBRRounding, ScalesFollowTheSettingsAtEachCall)
{
    // With no scale given, the handler uses 2 places.
    EXPECT_EQ(ZVBRLocalHelper::decimalNumberHandlerWithScale(std::nullopt).scale(), 2);
    EXPECT_EQ(ZVBRLocalHelper::decimalNumberHandlerWithScale(5).scale(), 5);
    EXPECT_EQ(ZVBRLocalHelper::unitPriceRoundingHandler().scale(), 2);
    EXPECT_EQ(ZVBRLocalHelper::currencyRateRoundingHandler().scale(), 4);
    // The new settings are seen by the very next call; the default handler stays at 2 places.
    setPreference(QStringLiteral("unitPriceRounding"), 3);
    setPreference(QStringLiteral("currencyRateRounding"), 6);
    EXPECT_EQ(ZVBRLocalHelper::unitPriceRoundingHandler().scale(), 3);
    EXPECT_EQ(ZVBRLocalHelper::currencyRateRoundingHandler().scale(), 6);
    EXPECT_EQ(ZVBRLocalHelper::defaultRoundingHandler().scale(), 2);
}

TEST_F(ZVBRRounding, SignedOffReadsTheDefaults)
{
    // With no object context, no preference can be read, so the handlers fall back to their
    // defaults of 2 and 4.
    plugin->setObjectContext(nullptr);
    EXPECT_EQ(ZVBRLocalHelper::unitPriceRoundingHandler().scale(), 2);
    EXPECT_EQ(ZVBRLocalHelper::currencyRateRoundingHandler().scale(), 4);
}

TEST(ZVBRRoundingHandler, ArithmeticRoundsItsResultAndRaisesOnErrors)
{
    const ZVBRRoundingHandler handler(2);
    // The product is rounded once, at scale 2: 3 × 0.335 = 1.005, which ties up to 1.01.
    EXPECT_EQ(handler.multiply(dec("3"), dec("0.335")), dec("1.01")); // 1.005
    EXPECT_EQ(handler.divide(dec("10"), dec("3")), dec("3.33"));
    EXPECT_EQ(handler.divide(dec("-2.01"), dec("2")), dec("-1.01")); // -1.005
    // 0.004 + 0.001 = 0.005, which ties to 0.01. The operands are not rounded before they are
    // added.
    EXPECT_EQ(handler.add(dec("0.004"), dec("0.001")), dec("0.01"));
    EXPECT_EQ(handler.subtract(dec("0"), dec("0.005")), dec("-0.01"));

    // ADD_FAILURE is reached only if the call returns instead of throwing.
    try {
        handler.divide(dec("1"), Decimal(0));
        ADD_FAILURE() << "division by zero did not raise";
    } catch (const DecimalError &error) {
        EXPECT_EQ(error.kind(), DecimalError::Kind::DivideByZero);
    }
    // Squaring 1 at the largest exponent goes past the representable range. Squaring 1 at the
    // smallest exponent below does the same at the other end.
    const Decimal huge = Decimal::fromParts(1, Decimal::MaxExponent);
    try {
        handler.multiply(huge, huge);
        ADD_FAILURE() << "overflow did not raise";
    } catch (const DecimalError &error) {
        EXPECT_EQ(error.kind(), DecimalError::Kind::Overflow);
    }
    const Decimal tiny = Decimal::fromParts(1, Decimal::MinExponent);
    try {
        handler.multiply(tiny, tiny);
        ADD_FAILURE() << "underflow did not raise";
    } catch (const DecimalError &error) {
        EXPECT_EQ(error.kind(), DecimalError::Kind::Underflow);
    }
}

TEST(ZVBRRoundingHandler, OutOfRangeScalesAreHeldInRange)
{
    // A negative scale is raised to 0, so 1234.5 ties up to 1235; a scale above MaxDigits is
    // lowered to it.
    EXPECT_EQ(ZVBRRoundingHandler(-3).scale(), 0);
    EXPECT_EQ(ZVBRRoundingHandler(1000).scale(), Decimal::MaxDigits);
    EXPECT_EQ(ZVBRRoundingHandler(-3).round(dec("1234.5")), dec("1235"));
}

TEST(ZVBRHoursString, MinutesAreRoundedOnceFromTheTotal)
{
    const struct
    {
        const char *hours;
        const char *text;
    } cases[] = {
        {"1.5", "1:30"},
        {"2.05", "2:03"},
        {"0.25", "0:15"},
        {"0", "0:00"},
        {"10", "10:00"},
        {"1.9999", "2:00"}, // 119.994 minutes: never "1:60"
        {"0.99", "0:59"}, // 59.4 minutes
        {"0.9917", "1:00"}, // 59.502 minutes rounds up into the next hour
        {"0.0083", "0:00"}, // 0.498 minutes
        {"0.00834", "0:01"}, // 0.5004 minutes
        {"0.008333333333333333333333", "0:00"}, // just under half a minute
        {"0.0083333333333333333333334", "0:01"},
        {"100.5", "100:30"},
        {"-1.5", "-1:30"},
        {"-0.001", "0:00"}, // rounds to no time at all: no sign
        {"123456789012345678.75", "123456789012345678:45"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hours);
        // The total is turned into minutes and rounded once before being split, so 1.9999 hours,
        // 119.994 minutes, becomes 120 minutes, shown as 2:00.
        EXPECT_EQ(ZVBRLocalHelper::hoursStringForDecimalNumber(dec(c.hours)).toStdString(), c.text);
    }
}

// Quantities as lists show them: the locale's digits without trailing zeros, at most four
// decimals, then the unit; percentages at most two decimals.
TEST_F(ZVBRRounding, QuantityAndPercentTexts)
{
    const struct
    {
        const char *number; // nullptr: none
        const char *unit;
        const char *text;
    } quantities[] = {
        {"12.5000", "box", "12.5 box"},
        {"3", "", "3"},
        {"1234.5", "kg", "1,234.5 kg"},
        {"0.123456", " ea ", "0.1235 ea"},
        {"-2.25", "hours", "-2.25 hours"},
        {nullptr, "box", ""},
    };
    // A null number gives an empty text even when a unit is given. The " ea " case shows that
    // surrounding spaces are trimmed from the unit.
    for (const auto &c : quantities) {
        SCOPED_TRACE(c.number ? c.number : "none");
        const std::optional<Decimal> number = c.number ? std::optional<Decimal>(dec(c.number)) : std::nullopt;
        EXPECT_EQ(ZVBRLocalHelper::quantityString(number, QString::fromLatin1(c.unit)).toStdString(), c.text);
    }
    // 88.888888 rounds to two decimals; a whole 50 shows no decimals.
    EXPECT_EQ(ZVBRLocalHelper::percentString(dec("88.888888")).toStdString(), "88.89 %");
    EXPECT_EQ(ZVBRLocalHelper::percentString(dec("50")).toStdString(), "50 %");
}
