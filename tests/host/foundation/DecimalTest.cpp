/*
 * Checks the Decimal value type end to end: parsing text into the shortest printed form,
 * comparison by value across scales, rounding in four modes, exact arithmetic with a
 * 38-significant-digit limit, errors thrown as DecimalError, and conversions to and from integers,
 * doubles and QVariant. Every case is written as text. D turns a string into a Decimal, and S
 * turns a result back into a std::string, so expectations compare against literals. Because D
 * reports a bad literal as a non-fatal failure, the remaining rows of a table still run.
 */
#include "Decimal.h"

#include <gtest/gtest.h>

namespace {

// Parses Latin-1 text. ADD_FAILURE is non-fatal, so a typo in a table row is reported while the
// loop carries on.
Decimal D(const char *text)
{
    auto d = Decimal::fromString(QString::fromLatin1(text));
    if (!d)
        ADD_FAILURE() << "not a number: " << text;
    // Falls back to a default-constructed Decimal so the caller always gets something to compare.
    return d.value_or(Decimal());
}

// Converting to std::string lets EXPECT_EQ compare with const char* literals by content and print
// both sides on failure.
std::string S(const Decimal &d)
{
    return d.toString().toStdString();
}

using Mode = Decimal::RoundingMode;

// One rounding row: the input text, the number of places to keep (negative counts places left of
// the point), the mode, and the expected shortest text.
struct RoundCase
{
    const char *value;
    int scale;
    Mode mode;
    const char *expected;
};

// Gives the mode a readable label for failure messages. The return after the switch covers values
// outside the four named modes.
const char *modeName(Mode m)
{
    switch (m) {
    case Mode::Plain: return "plain";
    case Mode::Down: return "down";
    case Mode::Up: return "up";
    case Mode::Bankers: return "bankers";
    }
    return "?";
}

} // namespace

// Shortest form drops leading zeros, trailing fractional zeros and the sign of zero. It also
// expands exponents and accepts a leading "+", a bare point on either side, and surrounding
// spaces.
TEST(Decimal, TextRoundTripsInShortestForm)
{
    const struct
    {
        const char *in;
        const char *out;
    } cases[] = {
        {"240", "240"},           {"112.50", "112.5"},  {"-0.01", "-0.01"},  {"0", "0"},
        {"-0", "0"},              {"000123.4500", "123.45"}, {"+7", "7"},    {"1e3", "1000"},
        {"1.5E-3", "0.0015"},     {".5", "0.5"},        {"5.", "5"},
        {"-12.50", "-12.5"},      {"0.000", "0"},       {"-.5", "-0.5"},     {" 42 ", "42"},
        // Either side of the longest text read into a 64-bit coefficient.
        {"-123456789012345678", "-123456789012345678"}, {"999999999999999999", "999999999999999999"},
        {"1234567890123456789", "1234567890123456789"}, {"-9999999999999999.99", "-9999999999999999.99"},
        {"12345678901234567890123456789012345678", "12345678901234567890123456789012345678"},
        {"0.00000000000000000000000000000000000001", "0.00000000000000000000000000000000000001"},
        // More than 38 significant digits round (plain) to 38.
        {"123456789012345678901234567890123456785", "123456789012345678901234567890123456790"},
    };
    // The input is streamed with each failure so the failing row can be identified.
    for (const auto &c : cases)
        EXPECT_EQ(S(D(c.in)), c.out) << "input " << c.in;
}

TEST(Decimal, RejectsMalformedText)
{
    // Rejected inputs include empty text, a lone sign or point, an exponent without digits, a
    // comma separator, a trailing sign, and the words nan and inf.
    for (const char *bad : {"", "abc", "1.2.3", "--1", "1e", "1e+", "12a", ".", "-", "-.", "1,5", "1-", "nan", "inf"})
        EXPECT_FALSE(Decimal::fromString(QString::fromLatin1(bad)).has_value()) << "input \"" << bad << "\"";
}

TEST(Decimal, EqualValuesAreEqualWhateverTheirScale)
{
    EXPECT_EQ(D("0.1"), D("0.10"));
    EXPECT_EQ(D("12.50"), D("12.5"));
    EXPECT_EQ(D("100"), Decimal(100));
    EXPECT_LT(D("-1"), D("-0.5"));
    EXPECT_LT(D("0.5"), D("1"));
    // 1e20 exceeds twenty nines by one, so the comparison must align exponents and digit counts
    // rather than compare coefficients alone.
    EXPECT_GT(D("1e20"), D("99999999999999999999"));
    EXPECT_LT(D("-1e20"), D("-99999999999999999999"));
    // Variants holding Decimals of different scale compare equal, so QVariant comparison reaches
    // Decimal's value equality.
    EXPECT_EQ(QVariant::fromValue(D("1.50")), QVariant::fromValue(D("1.5")));
}

// From the rows: Plain rounds halves away from zero (-2.5 to -3). Down goes toward negative
// infinity (-1.005 to -1.01, -0.004 to -0.01) and Up toward positive infinity (-2.5 to -2), so
// neither truncates. Bankers sends halves to the even neighbour (2.5 to 2, 3.5 to 4, 0.75675 to
// 0.7568). At scale -1, 125 becomes 130 in Plain but 120 in Bankers because 12 is even.
TEST(Decimal, RoundingTieTableForBothSignsAndEveryMode)
{
    const RoundCase cases[] = {
        // scale 0
        {"2.5", 0, Mode::Plain, "3"},     {"-2.5", 0, Mode::Plain, "-3"},
        {"2.5", 0, Mode::Down, "2"},      {"-2.5", 0, Mode::Down, "-3"},
        {"2.5", 0, Mode::Up, "3"},        {"-2.5", 0, Mode::Up, "-2"},
        {"2.5", 0, Mode::Bankers, "2"},   {"-2.5", 0, Mode::Bankers, "-2"},
        {"3.5", 0, Mode::Bankers, "4"},   {"-3.5", 0, Mode::Bankers, "-4"},
        {"2.4", 0, Mode::Plain, "2"},     {"-2.6", 0, Mode::Plain, "-3"},
        // scale 2
        {"1.005", 2, Mode::Plain, "1.01"},   {"-1.005", 2, Mode::Plain, "-1.01"},
        {"1.005", 2, Mode::Down, "1"},       {"-1.005", 2, Mode::Down, "-1.01"},
        {"1.005", 2, Mode::Up, "1.01"},      {"-1.005", 2, Mode::Up, "-1"},
        {"1.005", 2, Mode::Bankers, "1"},    {"-1.005", 2, Mode::Bankers, "-1"},
        {"1.015", 2, Mode::Bankers, "1.02"}, {"-1.015", 2, Mode::Bankers, "-1.02"},
        {"1.0049", 2, Mode::Plain, "1"},     {"0.125", 2, Mode::Plain, "0.13"},
        // scale 4
        {"0.75675", 4, Mode::Plain, "0.7568"},  {"-0.75675", 4, Mode::Plain, "-0.7568"},
        {"0.75675", 4, Mode::Down, "0.7567"},   {"-0.75675", 4, Mode::Down, "-0.7568"},
        {"0.75675", 4, Mode::Up, "0.7568"},     {"-0.75675", 4, Mode::Up, "-0.7567"},
        {"0.75675", 4, Mode::Bankers, "0.7568"}, {"0.75665", 4, Mode::Bankers, "0.7566"},
        {"0.756789", 4, Mode::Plain, "0.7568"},
        // Values already short enough are unchanged; carries ripple.
        {"1.2", 2, Mode::Up, "1.2"},         {"9.995", 2, Mode::Plain, "10"},
        {"-0.004", 2, Mode::Plain, "0"},     {"-0.004", 2, Mode::Down, "-0.01"},
        // Negative scale rounds to tens.
        {"125", -1, Mode::Plain, "130"},     {"125", -1, Mode::Bankers, "120"},
    };
    // Each failure names the input, the places kept and the mode.
    for (const auto &c : cases) {
        EXPECT_EQ(S(D(c.value).rounded(c.scale, c.mode)), c.expected)
            << c.value << " to " << c.scale << " places, " << modeName(c.mode);
    }
}

TEST(Decimal, ArithmeticIsExact)
{
    // Unlike binary doubles, 0.1 + 0.2 gives exactly 0.3.
    EXPECT_EQ(S(D("0.1") + D("0.2")), "0.3");
    EXPECT_EQ(S(D("100") - D("0.01")), "99.99");
    EXPECT_EQ(S(D("19.99") * D("3")), "59.97");
    EXPECT_EQ(S(D("-1.5") * D("1.5")), "-2.25");
    EXPECT_EQ(S(D("1") / D("8")), "0.125");
    EXPECT_EQ(S(D("240") / D("2")), "120");
    EXPECT_EQ(S(D("-7") / D("2")), "-3.5");
    // The sum has 31 significant digits (21 before the point, 10 after), within the 38-digit
    // limit, so nothing is rounded.
    EXPECT_EQ(S(D("1e20") + D("1e-10")), "100000000000000000000.0000000001");
    EXPECT_EQ(S(D("5") - D("5")), "0");
    EXPECT_EQ(S(D("-3").abs()), "3");
    EXPECT_EQ(S(-D("3")), "-3");
}

// Quotients keep 38 significant digits with half-up rounding. 2/3 therefore ends in 7, and 10/3
// keeps one digit before the point and 37 after it.
TEST(Decimal, DivisionRoundsTo38SignificantDigits)
{
    EXPECT_EQ(S(D("1") / D("3")), "0.33333333333333333333333333333333333333");
    EXPECT_EQ(S(D("2") / D("3")), "0.66666666666666666666666666666666666667");
    EXPECT_EQ(S(D("-2") / D("3")), "-0.66666666666666666666666666666666666667");
    EXPECT_EQ(S(D("10") / D("3")), "3.3333333333333333333333333333333333333");
    // A huge divisor must not overflow the intermediate.
    const Decimal big = D("99999999999999999999999999999999999999");
    EXPECT_EQ(S(big / big), "1");
    // 1 / (10^38 - 1) = 1.00...0001e-38: the 39th digit rounds away.
    EXPECT_EQ(S(D("1") / big), "0.00000000000000000000000000000000000001");
    EXPECT_EQ(S(D("1") / D("7")), "0.14285714285714285714285714285714285714");
}

// big + 1 is exactly 10^38. big + big is 199…998 with 39 digits, and its dropped 8 rounds up with
// a carry to 2 × 10^38. In 1e30 + 1e-30 the tiny part lies beyond 38 digits and vanishes.
TEST(Decimal, AdditionBeyond38DigitsRounds)
{
    const Decimal big = D("99999999999999999999999999999999999999");
    EXPECT_EQ(S(big + D("1")), "100000000000000000000000000000000000000");
    EXPECT_EQ(S(D("1e30") + D("1e-30")), "1000000000000000000000000000000");
    EXPECT_EQ(S(big + big), "200000000000000000000000000000000000000");
}

// Each error is raised as an exception carrying its kind. FAIL() is reached only if the operation
// returned normally.
TEST(Decimal, ErrorsOnDivisionByZeroOverflowAndUnderflow)
{
    try {
        (void)(D("1") / D("0"));
        FAIL() << "division by zero did not raise";
    } catch (const DecimalError &e) {
        EXPECT_EQ(e.kind(), DecimalError::Kind::DivideByZero);
    }
    try {
        (void)(D("1e100") * D("1e100"));
        FAIL() << "overflow did not raise";
    } catch (const DecimalError &e) {
        EXPECT_EQ(e.kind(), DecimalError::Kind::Overflow);
    }
    try {
        (void)(D("1e-100") * D("1e-100"));
        FAIL() << "underflow did not raise";
    } catch (const DecimalError &e) {
        EXPECT_EQ(e.kind(), DecimalError::Kind::Underflow);
    }
    // Out-of-range text gives an empty optional instead of throwing.
    EXPECT_FALSE(Decimal::fromString(u"1e999").has_value());
}

// toInt64 succeeds only for exact integers. truncatedToInt64 cuts toward zero (-1.9 to -1) and is
// empty when out of range. fromDouble yields the short text (0.1, not the double's binary
// expansion) and is empty for NaN.
TEST(Decimal, ConversionsWithIntegersAndDoubles)
{
    EXPECT_EQ(Decimal(qint64(-42)).toInt64(), qint64(-42));
    EXPECT_EQ(Decimal(std::numeric_limits<qint64>::min()).toInt64(), std::numeric_limits<qint64>::min());
    EXPECT_FALSE(D("1.5").toInt64().has_value());
    EXPECT_EQ(D("-1.9").truncatedToInt64(), qint64(-1));
    EXPECT_FALSE(D("1e30").truncatedToInt64().has_value());
    EXPECT_EQ(S(*Decimal::fromDouble(0.1)), "0.1");
    EXPECT_EQ(S(*Decimal::fromDouble(112.5)), "112.5");
    EXPECT_EQ(S(*Decimal::fromDouble(-1e-7)), "-0.0000001");
    EXPECT_FALSE(Decimal::fromDouble(std::nan("")).has_value());
    EXPECT_DOUBLE_EQ(D("12.25").toDouble(), 12.25);
}

// A bool true reads as 1, a numeric string parses, and an invalid variant or non-numeric string
// gives an empty optional.
TEST(Decimal, ReadsNumbersHeldInVariants)
{
    EXPECT_EQ(decimalFromVariant(QVariant(3)), Decimal(3));
    EXPECT_EQ(decimalFromVariant(QVariant(true)), Decimal(1));
    EXPECT_EQ(decimalFromVariant(QVariant(0.25)), D("0.25"));
    EXPECT_EQ(decimalFromVariant(QVariant(QStringLiteral("7.10"))), D("7.1"));
    EXPECT_EQ(decimalFromVariant(QVariant::fromValue(D("2.5"))), D("2.5"));
    EXPECT_FALSE(decimalFromVariant(QVariant()).has_value());
    EXPECT_FALSE(decimalFromVariant(QVariant(QStringLiteral("x"))).has_value());
}

// Coefficients cover zero, ±1, -2^64 (just past 64 bits) and ±(2^100 + 12345), so storage in a
// variant and a rebuild from coefficient() and exponent() are both exercised at every width.
TEST(Decimal, CoefficientsOfEverySizeAndSignSurviveVariants)
{
    const __int128 big = (__int128(1) << 100) + 12345;
    for (const __int128 coefficient : {__int128(0), __int128(1), __int128(-1), __int128(-4294967296LL) * 4294967296LL,
                                       big, -big}) {
        const Decimal d = Decimal::fromParts(coefficient, -3);
        const QVariant held = QVariant::fromValue(d);
        EXPECT_EQ(held.value<Decimal>(), d);
        EXPECT_EQ(held.value<Decimal>().toString(), d.toString());
        EXPECT_EQ(Decimal::fromParts(d.coefficient(), d.exponent()), d);
        EXPECT_EQ(d.isNegative(), coefficient < 0);
    }
    // 2^100 is 1267650600228229401496703205376; adding 12345 gives the expected digits, printed as
    // an integer because the exponent is 0.
    EXPECT_EQ(S(Decimal::fromParts(-big, 0)), "-1267650600228229401496703217721");
}
