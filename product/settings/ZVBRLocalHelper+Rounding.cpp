// Rounding rules and number formatters of ZVBRLocalHelper. The two settings are read afresh
// at every call, so a changed setting applies to the next calculation.
#include "ZVBRLocalHelper.h"

#include "CurrencyPlaces.h"
#include "Decimal.h"
#include "ZVBRCurrency.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRRoundingHandler.h"

#include <algorithm>

namespace {

// Used both as the scale when none is given and as the number of places that placesForCurrencyCode
// treats as overridable.
constexpr int DefaultScale = 2;

} // namespace

ZVBRRoundingHandler ZVBRLocalHelper::decimalNumberHandlerWithScale(std::optional<int> scale)
{
    // When no scale is given, two places are used.
    return ZVBRRoundingHandler(scale.value_or(DefaultScale), Decimal::RoundingMode::Plain);
}

ZVBRRoundingHandler ZVBRLocalHelper::defaultRoundingHandler()
{
    // An empty code stands for the primary currency in placesForCurrencyCode.
    return roundingHandlerForCurrencyCode(QString());
}

ZVBRRoundingHandler ZVBRLocalHelper::unitPriceRoundingHandler()
{
    return unitPriceRoundingHandlerForCurrencyCode(QString());
}

ZVBRRoundingHandler ZVBRLocalHelper::currencyRateRoundingHandler()
{
    // The scale comes from the currency-rate setting as it is when this is called.
    return decimalNumberHandlerWithScale(currencyRateRounding());
}

int ZVBRLocalHelper::placesForCurrencyCode(const QString &currencyCode,
                                           std::optional<int> twoPlaceCurrencyPlaces)
{
    // An empty code is resolved to the primary currency.
    const QString code = currencyCode.isEmpty() ? ZVBRCurrency::primaryCurrencyCode() : currencyCode;
    const int own = currencyDecimalPlaces(code);
    // Only a two-place currency takes the override, and without an override it stays at 2.
    // Example: with an override of 4, a two-place currency gets 4, while a zero-place currency
    // stays 0 and a three-place one stays 3.
    return own == DefaultScale ? twoPlaceCurrencyPlaces.value_or(DefaultScale) : own;
}

ZVBRRoundingHandler ZVBRLocalHelper::roundingHandlerForCurrencyCode(const QString &currencyCode)
{
    return decimalNumberHandlerWithScale(placesForCurrencyCode(currencyCode));
}

ZVBRRoundingHandler
ZVBRLocalHelper::unitPriceRoundingHandlerForCurrencyCode(const QString &currencyCode,
                                                         std::optional<int> unitPricePlaces)
{
    // An explicit unit-price count wins over the unit-price setting. Either one applies only to
    // two-place currencies.
    return decimalNumberHandlerWithScale(
        placesForCurrencyCode(currencyCode, unitPricePlaces.value_or(unitPriceRounding())));
}

ZVBRNumberFormatter ZVBRLocalHelper::numberFormatterForCurrencyCode(const QString &currencyCode,
                                                                    std::optional<int> scale)
{
    const QString primary = ZVBRCurrency::primaryCurrencyCode();
    const QString code = currencyCode.isEmpty() ? primary : currencyCode;
    // The scale goes through the same two-place rule, so it never changes how many places a zero-
    // or three-place currency shows.
    const int places = placesForCurrencyCode(code, scale);
    ZVBRNumberFormatter formatter(ZVBRNumberFormatter::Style::Currency);
    formatter.setCurrencyCode(code);
    formatter.setMaximumFractionDigits(places);
    formatter.setMinimumFractionDigits(places);
    // Amounts in the home currency read as the user writes them; foreign ones in one
    // neutral form that names the currency.
    formatter.setUsesLocaleConventions(!code.isEmpty() && code == primary);
    formatter.setLenient(true);
    return formatter;
}

ZVBRNumberFormatter
ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(const QString &currencyCode)
{
    return numberFormatterForCurrencyCode(currencyCode, std::nullopt);
}

ZVBRNumberFormatter
ZVBRLocalHelper::unitPriceNumberFormatterForCurrencyCode(const QString &currencyCode)
{
    return numberFormatterForCurrencyCode(currencyCode, unitPriceRounding());
}

ZVBRNumberFormatter ZVBRLocalHelper::currencyRateNumberFormatter()
{
    ZVBRNumberFormatter formatter(ZVBRNumberFormatter::Style::Decimal);
    formatter.setMaximumFractionDigits(currencyRateRounding());
    // With equal minimum and maximum, every rate shows exactly that many places.
    formatter.setMinimumFractionDigits(currencyRateRounding());
    formatter.setUsesLocaleConventions(true);
    formatter.setLenient(true);
    return formatter;
}

QString ZVBRLocalHelper::currencyRateString(const Decimal &rate)
{
    ZVBRNumberFormatter formatter = currencyRateNumberFormatter();
    // Below 1: the zeros between the point and the first significant digit come on top of
    // the places, and at least one significant digit shows.
    const QString digits = rate.abs().toString();
    if (digits.startsWith(QLatin1String("0."))) {
        int zeros = 0;
        // The size check stops the count at the end of the text.
        while (2 + zeros < digits.size() && digits.at(2 + zeros) == QLatin1Char('0'))
            ++zeros;
        formatter.setMaximumFractionDigits(zeros + std::max(currencyRateRounding(), 1));
    }
    return formatter.stringFromNumber(rate);
}

QString ZVBRLocalHelper::percentString(const std::optional<Decimal> &percentage)
{
    if (!percentage)
        return QString();
    ZVBRNumberFormatter formatter;
    formatter.setMinimumFractionDigits(0);
    formatter.setMaximumFractionDigits(2);
    // Example: 12.5 shows as "12.5 %" and 10 as "10 %"; at most two places are shown.
    return formatter.stringFromNumber(*percentage) + QStringLiteral(" %");
}

ZVBRNumberFormatter ZVBRLocalHelper::quantityNumberFormatter()
{
    ZVBRNumberFormatter formatter;
    formatter.setMinimumFractionDigits(0);
    formatter.setMaximumFractionDigits(QuantityFractionDigits);
    formatter.setLenient(true);
    return formatter;
}

QString ZVBRLocalHelper::quantityString(const std::optional<Decimal> &quantity, const QString &unit)
{
    // A missing quantity gives a null string rather than "0".
    if (!quantity)
        return QString();
    const QString number = quantityNumberFormatter().stringFromNumber(*quantity);
    const QString trimmedUnit = unit.trimmed();
    // Example: 3 with the unit " m " gives "3 m". A unit made only of spaces gives "3".
    return trimmedUnit.isEmpty() ? number : number + QLatin1Char(' ') + trimmedUnit;
}

QString ZVBRLocalHelper::hoursStringForDecimalNumber(const Decimal &hours)
{
    // Minutes are rounded once from the total, so 1.9999 h is "2:00" and never "1:60"; a
    // negative duration is the same text with a minus sign.
    const Decimal totalMinutes
        = (hours.abs() * Decimal(60)).rounded(0, Decimal::RoundingMode::Plain);
    // Rounding down on a value that is not negative gives the whole hours. The remainder below is
    // then the minutes, from 0 to 59.
    const Decimal wholeHours = (totalMinutes / Decimal(60)).rounded(0, Decimal::RoundingMode::Down);
    const Decimal minutes = totalMinutes - wholeHours * Decimal(60);
    // Example: -0.25 h is 15 minutes and reads "-0:15". -0.001 h rounds to 0 minutes and reads
    // "0:00", without a sign.
    const QString sign
        = hours.isNegative() && !totalMinutes.isZero() ? QStringLiteral("-") : QString();
    // Minutes are padded to two digits, so 5 becomes "05". Hours are not padded.
    return QStringLiteral("%1%2:%3").arg(sign, wholeHours.toString(),
                                         minutes.toString().rightJustified(2, QLatin1Char('0')));
}
