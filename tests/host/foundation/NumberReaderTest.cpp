/*
 * Checks NumberReader, which reads text typed into a numeric field under a QLocale as a Decimal,
 * optionally accepting a percent sign or a currency. The table names a locale, a unit and the
 * typed text with the value expected, or nullptr where the text must be refused. The later tests
 * cover readField, where blank text is a valid empty value, and check that the output of plainText
 * and localeDigits reads back to the same value.
 */
#include "NumberReader.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// The unit a field accepts: LocaleCurrency is the locale's own currency, while Aud and Eur are
// currencies given by code.
enum class Unit { None, Percent, LocaleCurrency, Aud, Eur };

// Builds a fresh reader for each case, so a unit set for one row never carries over to the next.
NumberReader readerFor(const QLocale &locale, Unit unit)
{
    NumberReader reader(locale);
    if (unit == Unit::Percent)
        reader.acceptingPercent();
    else if (unit == Unit::LocaleCurrency)
        reader.acceptingCurrency();
    else if (unit == Unit::Aud)
        reader.acceptingCurrency(QStringLiteral("AUD"));
    else if (unit == Unit::Eur)
        reader.acceptingCurrency(QStringLiteral("EUR"));
    return reader;
}

} // namespace

// The input forms a user types, in each locale, with and without the field's unit: the
// locale's own form read whole, everything else no number.
TEST(NumberReader, ReadsTheLocalesFormWholeWithTheFieldsUnitOrNothing)
{
    const QLocale au(QLocale::English, QLocale::Australia);
    const QLocale de(QLocale::German, QLocale::Germany);
    const QLocale in(QLocale::English, QLocale::India);
    const QLocale fr(QLocale::French, QLocale::France);
    const QLocale ch(QLocale::German, QLocale::Switzerland);
    // Group separators must fall where the locale groups digits. Australia groups in threes, so
    // 1,2345 and 1234,567 fail. India uses a first group of three and then twos, so 12,34,567
    // passes and 1,234,567 fails. In Germany the point is the group separator, so 1.5 and 12.50
    // are misplaced groups. French takes a narrow or a plain space, and Swiss takes an apostrophe
    // or a right single quote. Parentheses give a negative amount, and a percent sign is accepted
    // before or after the number, not both.
    const struct
    {
        const char *name;
        QLocale locale;
        Unit unit;
        const char16_t *typed;
        const char *value; // nullptr: no number
    } cases[] = {
        {"plain", au, Unit::None, u"12.5", "12.5"},
        {"grouped", au, Unit::None, u"1,234,567.25", "1234567.25"},
        {"leading point", au, Unit::None, u".75", "0.75"},
        {"negative leading point", au, Unit::None, u"-.75", "-0.75"},
        {"trailing point", au, Unit::None, u"12.", "12"},
        {"accounting", au, Unit::None, u"(3.50)", "-3.5"},
        {"comma as point", au, Unit::None, u"12,5", nullptr},
        {"exponent", au, Unit::None, u"1e5", nullptr},
        {"letters", au, Unit::None, u"abc", nullptr},
        {"trailing letters", au, Unit::None, u"12abc", nullptr},
        {"misplaced group", au, Unit::None, u"1,2345", nullptr},
        {"long first group", au, Unit::None, u"1234,567", nullptr},
        {"two points", au, Unit::None, u"1.2.3", nullptr},
        {"point alone", au, Unit::None, u".", nullptr},
        {"sign at the end", au, Unit::None, u"5-", nullptr},
        {"empty", au, Unit::None, u"  ", nullptr},
        {"percent on a plain field", au, Unit::None, u"12.5 %", nullptr},
        {"percent", au, Unit::Percent, u"12.5 %", "12.5"},
        {"percent without space", au, Unit::Percent, u"12.5%", "12.5"},
        {"percent before", au, Unit::Percent, u"% 12.5", "12.5"},
        {"two percents", au, Unit::Percent, u"%12.5%", nullptr},
        {"comma percent", au, Unit::Percent, u"12,5 %", nullptr},
        {"own currency", au, Unit::LocaleCurrency, u"$1,234.50", "1234.5"},
        {"own code", au, Unit::LocaleCurrency, u"1,234.50 AUD", "1234.5"},
        {"negative currency", au, Unit::LocaleCurrency, u"-$12", "-12"},
        {"another currency", au, Unit::LocaleCurrency, u"\u20ac12", nullptr},
        {"another code", au, Unit::LocaleCurrency, u"EUR 12", nullptr},
        {"currency on a percentage", au, Unit::Percent, u"$12", nullptr},
        {"AUD field", au, Unit::Aud, u"A$12", "12"},
        {"AUD field, euro", au, Unit::Aud, u"\u20ac12", nullptr},
        {"EUR field", au, Unit::Eur, u"\u20ac12", "12"},
        {"EUR field, dollar", au, Unit::Eur, u"$12", nullptr},
        {"German thousands", de, Unit::None, u"1.500", "1500"},
        {"German decimal", de, Unit::None, u"1,5", "1.5"},
        {"German grouped", de, Unit::None, u"1.234.567,5", "1234567.5"},
        {"German leading comma", de, Unit::None, u",75", "0.75"},
        {"German point as decimal", de, Unit::None, u"1.5", nullptr},
        {"German point as decimal, two places", de, Unit::None, u"12.50", nullptr},
        {"German exponent", de, Unit::None, u"1e5", nullptr},
        {"German percent", de, Unit::Percent, u"12,5 %", "12.5"},
        {"German euro", de, Unit::LocaleCurrency, u"1.234,50\u00a0\u20ac", "1234.5"},
        {"lakh", in, Unit::None, u"12,34,567.50", "1234567.5"},
        {"lakh with rupee", in, Unit::LocaleCurrency, u"\u20b912,34,567.50", "1234567.5"},
        {"one lakh", in, Unit::LocaleCurrency, u"\u20b91,00,000", "100000"},
        {"crore", in, Unit::None, u"1,00,00,000", "10000000"},
        {"thousands", in, Unit::None, u"1,000", "1000"},
        {"western grouping in India", in, Unit::None, u"1,234,567", nullptr},
        {"ungrouped in India", in, Unit::None, u"1234567.5", "1234567.5"},
        {"French narrow space", fr, Unit::None, u"1\u202f234,5", "1234.5"},
        {"French plain space", fr, Unit::None, u"1 234,5", "1234.5"},
        {"Swiss quote", ch, Unit::None, u"1\u2019500.50", "1500.5"},
        {"Swiss apostrophe", ch, Unit::None, u"1'234'567.50", "1234567.5"},
        {"Swiss misplaced apostrophe", ch, Unit::None, u"12'50", nullptr},
        {"apostrophe in Germany", de, Unit::None, u"1'500", nullptr},
    };
    for (const auto &c : cases) {
        // The table keeps its text as UTF-16, so non-ASCII separators and symbols arrive exactly
        // as written.
        const QString typed = QString::fromUtf16(c.typed);
        const auto value = readerFor(c.locale, c.unit).read(typed);
        // A nullptr value means the text must be refused; the message shows what was read instead.
        if (!c.value) {
            EXPECT_FALSE(value.has_value())
                << c.name << ": " << typed.toStdString() << " read as "
                << (value ? value->toString().toStdString() : std::string());
            continue;
        }
        ASSERT_TRUE(value.has_value()) << c.name << ": " << typed.toStdString();
        EXPECT_EQ(*value, *Decimal::fromString(QString::fromLatin1(c.value)))
            << c.name << ": " << typed.toStdString() << " read as "
            << value->toString().toStdString();
    }
}

TEST(NumberReader, AFieldTakesANumberOrAnEmptyTextAndRefusesTheRest)
{
    std::optional<Decimal> value = Decimal(7);
    // Blank text is accepted and clears the value, turning the earlier 7 into no value.
    EXPECT_TRUE(NumberReader().readField(QStringLiteral(" "), &value));
    EXPECT_FALSE(value.has_value());
    EXPECT_TRUE(NumberReader().readField(QStringLiteral("3"), &value));
    EXPECT_EQ(value, Decimal(3));
    // Text that is neither blank nor a number is refused.
    EXPECT_FALSE(NumberReader().readField(QStringLiteral("abc"), &value));
}

// What a field writes, it reads back as the same value.
TEST(NumberReader, WritesTheFormItReads)
{
    const QLocale de(QLocale::German, QLocale::Germany);
    const QLocale in(QLocale::English, QLocale::India);
    const QLocale au(QLocale::English, QLocale::Australia);
    // With grouping on, localeDigits regroups a plain digit string in the locale's pattern:
    // 1234567.50 becomes 12,34,567.50 in India and 1.234.567,50 in Germany, and 123 needs no
    // separator.
    EXPECT_EQ(NumberReader::localeDigits(QStringLiteral("1234567.50"), in, true),
              QStringLiteral("12,34,567.50"));
    EXPECT_EQ(NumberReader::localeDigits(QStringLiteral("1234567.50"), de, true),
              QStringLiteral("1.234.567,50"));
    EXPECT_EQ(NumberReader::localeDigits(QStringLiteral("123"), au, true), QStringLiteral("123"));
    // plainText uses the locale's decimal sign, adds no grouping and keeps the sign.
    EXPECT_EQ(NumberReader::plainText(*Decimal::fromString(u"-1500.25"), de),
              QStringLiteral("-1500,25"));
    // Every value must read back from both forms in each locale. The grouped form is given the
    // magnitude, so only the magnitude is compared for it.
    for (const QLocale &locale : {de, in, au}) {
        for (const char16_t *digits : {u"1234567.5", u"0.75", u"-12", u"1000"}) {
            const Decimal value = *Decimal::fromString(digits);
            EXPECT_EQ(NumberReader(locale).read(NumberReader::plainText(value, locale)), value)
                << locale.name().toStdString();
            EXPECT_EQ(NumberReader(locale).read(NumberReader::localeDigits(
                          value.abs().toString(), locale, true)),
                      value.abs())
                << locale.name().toStdString();
        }
    }
}
