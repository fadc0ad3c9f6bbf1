#include "ZVBRNumberFormatter.h"

#include "Decimal.h"
#include "NumberReader.h"

#include <QHash>
#include <algorithm>
#include <memory>
#include <string>
#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>

namespace {

icu::Locale icuLocale(const QLocale &locale, bool usesLocaleConventions)
{
    if (!usesLocaleConventions || locale.language() == QLocale::C)
        return icu::Locale::getRoot();
    UErrorCode status = U_ZERO_ERROR;
    const std::string tag = locale.bcp47Name().toStdString();
    icu::Locale result = icu::Locale::forLanguageTag(tag, status);
    return U_SUCCESS(status) ? result : icu::Locale::getRoot();
}

struct Engines
{
    // The formatter of the settings.
    std::unique_ptr<icu::DecimalFormat> primary;
};

std::unique_ptr<icu::DecimalFormat> makeEngine(const icu::Locale &locale, bool currency,
                                               const QString &currencyCode, int minDigits,
                                               int maxDigits, bool lenient)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(
        icu::NumberFormat::createInstance(locale, currency ? UNUM_CURRENCY : UNUM_DECIMAL, status));
    if (U_FAILURE(status) || !format)
        return nullptr;
    std::unique_ptr<icu::DecimalFormat> decimal(dynamic_cast<icu::DecimalFormat *>(format.get()));
    if (!decimal)
        return nullptr;
    format.release();
    if (currency && currencyCode.size() == 3) {
        const std::u16string code = currencyCode.toUpper().toStdU16String();
        UErrorCode codeStatus = U_ZERO_ERROR;
        decimal->setCurrency(code.c_str(), codeStatus);
    }
    if (currency) {
        // Some locales write money with other marks than their plain numbers (a decimal point
        // in Swiss French, point groups in Austria, the English point among Germans), where
        // number fields read the plain ones: "A$1,234" would come back as 1.234 there. Money
        // takes the locale's number marks, so a price reads back as the figure it shows. After
        // the currency, which brings marks of its own in some locales (the euro in English).
        icu::DecimalFormatSymbols symbols(*decimal->getDecimalFormatSymbols());
        symbols.setSymbol(icu::DecimalFormatSymbols::kMonetarySeparatorSymbol,
                          symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
        symbols.setSymbol(icu::DecimalFormatSymbols::kMonetaryGroupingSeparatorSymbol,
                          symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
        decimal->setDecimalFormatSymbols(symbols);
    }
    // Currency first: setting it resets the digits to the currency's own.
    decimal->setMinimumFractionDigits(minDigits);
    decimal->setMaximumFractionDigits(maxDigits);
    decimal->setRoundingMode(icu::DecimalFormat::kRoundHalfUp);
    decimal->setLenient(lenient);
    return decimal;
}

// Built engines per thread (an ICU formatter may not be shared between threads), bounded.
Engines &enginesFor(const QString &key, const ZVBRNumberFormatter &formatter)
{
    thread_local QHash<QString, std::shared_ptr<Engines>> cache;
    auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return **found;
    if (cache.size() >= 64)
        cache.clear();
    auto engines = std::make_shared<Engines>();
    const icu::Locale locale = icuLocale(formatter.locale(), formatter.usesLocaleConventions());
    const bool currency = formatter.numberStyle() == ZVBRNumberFormatter::Style::Currency;
    engines->primary
        = makeEngine(locale, currency, formatter.currencyCode(), formatter.minimumFractionDigits(),
                     formatter.maximumFractionDigits(), formatter.isLenient());
    cache.insert(key, engines);
    return *engines;
}

} // namespace

ZVBRNumberFormatter::ZVBRNumberFormatter(Style style)
    : m_style(style)
{ }

void ZVBRNumberFormatter::setMinimumFractionDigits(int digits)
{
    m_minimumFractionDigits = std::clamp(digits, 0, Decimal::MaxDigits);
    m_maximumFractionDigits = std::max(m_maximumFractionDigits, m_minimumFractionDigits);
}

void ZVBRNumberFormatter::setMaximumFractionDigits(int digits)
{
    m_maximumFractionDigits = std::clamp(digits, 0, Decimal::MaxDigits);
    m_minimumFractionDigits = std::min(m_minimumFractionDigits, m_maximumFractionDigits);
}

QString ZVBRNumberFormatter::engineKey() const
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
        .arg(int(m_style))
        .arg(m_currencyCode)
        .arg(m_minimumFractionDigits)
        .arg(m_maximumFractionDigits)
        .arg(m_usesLocaleConventions ? 1 : 0)
        .arg(m_locale.bcp47Name() + QLatin1Char('/') + m_locale.name())
        .arg(m_lenient ? 1 : 0);
}

QString ZVBRNumberFormatter::stringFromNumber(const Decimal &number) const
{
    // Rounded here, exactly, so that what is shown is what the rounding rules give (and a
    // tiny negative amount shows as zero, not as a negative zero).
    const Decimal shown = number.rounded(m_maximumFractionDigits, Decimal::RoundingMode::Plain);
    const std::string digits = shown.toString().toStdString();
    const Engines &engines = enginesFor(engineKey(), *this);
    if (!engines.primary)
        return QString::fromStdString(digits);
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString out;
    engines.primary->format(icu::StringPiece(digits), out, nullptr, status);
    if (U_FAILURE(status))
        return QString::fromStdString(digits);
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(out.getBuffer()), out.length());
}

QString ZVBRNumberFormatter::stringForObjectValue(const QVariant &value) const
{
    if (value.typeId() == QMetaType::Bool)
        return QString();
    const std::optional<Decimal> number = decimalFromVariant(value);
    return number ? stringFromNumber(*number) : QString();
}

std::optional<Decimal> ZVBRNumberFormatter::numberFromString(const QString &text) const
{
    return reader().read(text);
}

NumberReader ZVBRNumberFormatter::reader() const
{
    // Read as every number field reads: the form this formatter writes, with or without its
    // currency; where that is the neutral form (an amount in another currency), the user's
    // own form too, so "250,00" typed in France is 250 whatever the currency.
    NumberReader reader(m_usesLocaleConventions ? m_locale : QLocale::c());
    if (!m_usesLocaleConventions)
        reader.alsoReading(m_locale);
    if (m_style == Style::Currency)
        reader.acceptingCurrency(m_currencyCode);
    return reader;
}
