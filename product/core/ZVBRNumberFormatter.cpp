#include "ZVBRNumberFormatter.h"

#include "Decimal.h"

#include <QHash>
#include <algorithm>
#include <memory>
#include <string>
#include <unicode/decimfmt.h>
#include <unicode/fmtable.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/parsepos.h>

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
    // The formatter of the settings and, for the currency style, a decimal one of the same
    // locale that lenient parsing falls back to for text without the currency.
    std::unique_ptr<icu::DecimalFormat> primary;
    std::unique_ptr<icu::DecimalFormat> plain;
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
    if (currency && formatter.isLenient())
        engines->plain = makeEngine(locale, false, QString(), formatter.minimumFractionDigits(),
                                    formatter.maximumFractionDigits(), true);
    cache.insert(key, engines);
    return *engines;
}

// The whole of `text` as a number by the engine; nullopt when any of it is left over.
std::optional<Decimal> parseWhole(const icu::DecimalFormat *engine, const icu::UnicodeString &text)
{
    if (!engine)
        return std::nullopt;
    icu::Formattable result;
    icu::ParsePosition position(0);
    engine->parse(text, result, position);
    if (position.getIndex() != text.length() || position.getErrorIndex() >= 0)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const icu::StringPiece digits = result.getDecimalNumber(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return Decimal::fromString(QString::fromLatin1(digits.data(), int(digits.length())));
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
    QString trimmed = text.trimmed();
    bool negate = false;
    // Accounting style: "(12.00)" is -12.00.
    if (trimmed.size() > 2 && trimmed.startsWith(QLatin1Char('('))
        && trimmed.endsWith(QLatin1Char(')'))) {
        trimmed = trimmed.mid(1, trimmed.size() - 2).trimmed();
        negate = true;
    }
    if (trimmed.isEmpty())
        return std::nullopt;
    const Engines &engines = enginesFor(engineKey(), *this);
    const icu::UnicodeString input(reinterpret_cast<const UChar *>(trimmed.utf16()),
                                   int32_t(trimmed.size()));
    std::optional<Decimal> number = parseWhole(engines.primary.get(), input);
    if (!number && m_lenient)
        number = parseWhole(engines.plain.get(), input);
    if (!number)
        return std::nullopt;
    if (negate) {
        if (number->isNegative())
            return std::nullopt;
        return -*number;
    }
    return number;
}
