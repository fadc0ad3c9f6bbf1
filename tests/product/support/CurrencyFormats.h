#pragma once

#include <QLocale>

// The ways the program writes money, for tests of what is printed: the primary currency in the
// user's locale (symbol before or after, any grouping), any other currency in the neutral form
// with its code-like symbol.
namespace CurrencyFormats {

struct Format
{
    const char *name;
    QLocale::Language language;
    QLocale::Territory territory;
    const char *primary;
    const char *currency;
};

inline constexpr Format All[] = {
    {"symbol before", QLocale::English, QLocale::Australia, "AUD", "AUD"},
    {"another currency's code", QLocale::English, QLocale::Australia, "AUD", "USD"},
    {"symbol after, dots and a comma", QLocale::German, QLocale::Germany, "EUR", "EUR"},
    {"spaces between the thousands", QLocale::French, QLocale::France, "EUR", "EUR"},
    {"apostrophes", QLocale::German, QLocale::Switzerland, "CHF", "CHF"},
    {"lakhs and crores", QLocale::English, QLocale::India, "INR", "INR"},
};

} // namespace CurrencyFormats
