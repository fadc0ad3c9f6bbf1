#include "NumberReader.h"

#include "InvisibleMarks.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <string>
#include <unicode/dcfmtsym.h>
#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/ucurr.h>

namespace {

QString fromIcu(const icu::UnicodeString &text)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text.getBuffer()), text.length());
}

// The ICU locale the program's formatters write a QLocale's numbers in (the neutral one for C).
icu::Locale icuLocale(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return icu::Locale::getRoot();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale result = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    return U_SUCCESS(status) ? result : icu::Locale::getRoot();
}

// How a locale writes numbers: its symbols and its digit groups (the last group before the
// point, and the groups before that: 3 and 2 in the Indian grouping).
struct Form
{
    QString point = QStringLiteral(".");
    QString group = QStringLiteral(",");
    QString minus = QStringLiteral("-");
    QString plus = QStringLiteral("+");
    QString percent = QStringLiteral("%");
    int primary = 3;
    int secondary = 3;
    // Money may be grouped otherwise than plain numbers: in threes in Marathi, where plain
    // numbers take the Indian lakh groups.
    int moneyPrimary = 3;
    int moneySecondary = 3;
    // Frisian money puts its minus after the amount ("€ 12,50-").
    bool moneyMinusAfter = false;
};

// The digit groups of a format: the last before the point, and those before it.
void groupSizes(const icu::NumberFormat *format, int *primary, int *secondary)
{
    const auto *decimal = dynamic_cast<const icu::DecimalFormat *>(format);
    if (!decimal || decimal->getGroupingSize() <= 0)
        return;
    *primary = decimal->getGroupingSize();
    *secondary = decimal->getSecondaryGroupingSize() > 0 ? decimal->getSecondaryGroupingSize()
                                                         : *primary;
}

const Form &formOf(const QLocale &locale)
{
    thread_local QHash<QString, std::shared_ptr<Form>> cache;
    const QString key = locale.language() == QLocale::C ? QStringLiteral("C") : locale.bcp47Name();
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return **found;
    auto form = std::make_shared<Form>();
    const icu::Locale icu = icuLocale(locale);
    UErrorCode status = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols symbols(icu, status);
    if (U_SUCCESS(status)) {
        const auto symbol = [&symbols](icu::DecimalFormatSymbols::ENumberFormatSymbol which) {
            return InvisibleMarks::removed(fromIcu(symbols.getSymbol(which)));
        };
        form->point = symbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol);
        form->group = symbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol);
        form->minus = symbol(icu::DecimalFormatSymbols::kMinusSignSymbol);
        form->plus = symbol(icu::DecimalFormatSymbols::kPlusSignSymbol);
        form->percent = symbol(icu::DecimalFormatSymbols::kPercentSymbol);
    }
    status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(icu, status));
    if (U_SUCCESS(status))
        groupSizes(format.get(), &form->primary, &form->secondary);
    form->moneyPrimary = form->primary;
    form->moneySecondary = form->secondary;
    status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> money(
        icu::NumberFormat::createInstance(icu, UNUM_CURRENCY, status));
    if (U_SUCCESS(status)) {
        groupSizes(money.get(), &form->moneyPrimary, &form->moneySecondary);
        if (const auto *decimal = dynamic_cast<const icu::DecimalFormat *>(money.get())) {
            icu::UnicodeString suffix;
            decimal->getNegativeSuffix(suffix);
            form->moneyMinusAfter = !form->minus.isEmpty()
                                    && InvisibleMarks::removed(fromIcu(suffix)).contains(form->minus);
        }
    }
    if (cache.size() >= 64)
        cache.clear();
    cache.insert(key, form);
    return *form;
}

bool isSpace(QChar c)
{
    return c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F);
}

QStringView trimmedView(QStringView text)
{
    while (!text.isEmpty() && isSpace(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && isSpace(text.back()))
        text.chop(1);
    return text;
}

// The signs and codes a field of this currency takes: the ISO code and the currency's symbols
// as the locale, the neutral conventions and the narrow form write them ("A$", "$", "AUD").
QStringList currencySigns(const QLocale &locale, const QString &currencyCode)
{
    const QString code = currencyCode.isEmpty() ? locale.currencySymbol(QLocale::CurrencyIsoCode)
                                                : currencyCode.toUpper();
    QStringList signs;
    if (currencyCode.isEmpty())
        signs << InvisibleMarks::removed(locale.currencySymbol(QLocale::CurrencySymbol));
    if (code.size() != 3)
        return signs;
    signs << code;
    const std::u16string code16 = code.toStdU16String();
    const std::string localeID = icuLocale(locale).getName();
    for (const char *id : {localeID.c_str(), ""}) {
        for (const UCurrNameStyle style : {UCURR_SYMBOL_NAME, UCURR_NARROW_SYMBOL_NAME}) {
            UErrorCode status = U_ZERO_ERROR;
            UBool isChoice = false;
            int32_t length = 0;
            const UChar *name = ucurr_getName(code16.c_str(), id, style, &isChoice, &length, &status);
            if (U_SUCCESS(status) && name && length > 0)
                signs << QString::fromUtf16(reinterpret_cast<const char16_t *>(name), length);
        }
    }
    for (QString &sign : signs)
        sign = InvisibleMarks::removed(sign).trimmed();
    signs.removeAll(QString());
    signs.removeDuplicates();
    // The longest first, so "A$" is taken whole rather than as "A" and "$".
    std::sort(signs.begin(), signs.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return signs;
}

// The length of the first of `affixes` at the front (or back) of the text; 0 when none is.
qsizetype affixAt(QStringView text, const QStringList &affixes, bool atFront)
{
    for (const QString &affix : affixes) {
        if (affix.isEmpty())
            continue;
        if (atFront ? text.startsWith(affix, Qt::CaseInsensitive)
                    : text.endsWith(affix, Qt::CaseInsensitive))
            return affix.size();
    }
    return 0;
}

// The digits, groups and point of the locale's form, nothing else: the plain digits
// ("1234567.5"), or nothing. Without a group separator any number of digits stands; with
// them, every group has the locale's size (the first may be shorter).
std::optional<QString> plainNumber(QStringView text, const Form &form, bool money)
{
    const bool spaceGroups = form.group.size() == 1 && isSpace(form.group.front());
    // Swiss numbers are grouped by a right single quote, which a keyboard types as an
    // apostrophe: "1'500.50" is "1’500.50".
    const bool quoteGroups = form.group == QStringView(u"\u2019") || form.group == QLatin1String("'");
    QString plain;
    QList<int> groups{0}; // digits of each group of the whole part
    bool fraction = false;
    int digits = 0;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        // Digits of every script, those beyond the first plane (Chakma, Adlam) too.
        const bool pair = c.isHighSurrogate() && i + 1 < text.size()
                          && text.at(i + 1).isLowSurrogate();
        const char32_t point = pair ? QChar::surrogateToUcs4(c, text.at(i + 1)) : c.unicode();
        if (QChar::isDigit(point)) {
            plain += QChar(u'0' + QChar::digitValue(point));
            ++digits;
            if (!fraction)
                ++groups.last();
            i += pair ? 2 : 1;
        } else if (!fraction && text.mid(i).startsWith(form.point)) {
            plain += QLatin1Char('.');
            fraction = true;
            i += form.point.size();
        } else if (!fraction && groups.last() > 0
                   && ((!form.group.isEmpty() && text.mid(i).startsWith(form.group))
                       || (spaceGroups && isSpace(c))
                       || (quoteGroups && (c == u'\'' || c == QChar(0x2019))))) {
            groups.append(0);
            i += spaceGroups || quoteGroups ? 1 : form.group.size();
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0)
        return std::nullopt;
    const auto groupedAs = [&groups](int primary, int secondary) {
        if (groups.last() != primary || groups.first() > secondary)
            return false;
        for (qsizetype g = 1; g + 1 < groups.size(); ++g) {
            if (groups.at(g) != secondary)
                return false;
        }
        return true;
    };
    // An amount may be typed grouped as the locale writes money or as it writes numbers.
    if (groups.size() > 1 && !groupedAs(form.primary, form.secondary)
        && !(money && groupedAs(form.moneyPrimary, form.moneySecondary)))
        return std::nullopt;
    if (plain.startsWith(QLatin1Char('.')))
        plain.prepend(QLatin1Char('0'));
    return plain;
}

} // namespace

NumberReader::NumberReader(const QLocale &locale)
    : m_locale(locale)
{ }

NumberReader &NumberReader::acceptingPercent()
{
    m_percent = true;
    return *this;
}

NumberReader &NumberReader::acceptingCurrency(const QString &currencyCode)
{
    m_currency = true;
    m_currencyCode = currencyCode;
    return *this;
}

NumberReader &NumberReader::alsoReading(const QLocale &locale)
{
    if (locale.name() != m_locale.name())
        m_alsoLocale = locale;
    return *this;
}

std::optional<Decimal> NumberReader::read(const QString &text) const
{
    // The form the field shows first, so that its own text always reads back as shown.
    const std::optional<Decimal> value = readIn(m_locale, text);
    if (value || !m_alsoLocale)
        return value;
    return readIn(*m_alsoLocale, text);
}

QStringList NumberReader::examples() const
{
    QStringList examples{localeDigits(QStringLiteral("1234.50"), m_locale, true)};
    if (m_alsoLocale)
        examples << localeDigits(QStringLiteral("1234.50"), *m_alsoLocale, true);
    examples.removeDuplicates();
    return examples;
}

std::optional<Decimal> NumberReader::readIn(const QLocale &locale, const QString &text) const
{
    const Form &form = formOf(locale);
    const QString unmarked = InvisibleMarks::removed(text);
    QStringView rest = trimmedView(unmarked);
    bool negative = false;
    // Accounting style: "(12.00)".
    if (rest.size() > 2 && rest.startsWith(QLatin1Char('(')) && rest.endsWith(QLatin1Char(')'))) {
        negative = true;
        rest = trimmedView(rest.mid(1, rest.size() - 2));
    }
    QStringList units;
    if (m_currency)
        units = currencySigns(locale, m_currencyCode);
    if (m_percent)
        units << form.percent << QStringLiteral("%");
    units.removeAll(QString());
    const QStringList minus{form.minus, QStringLiteral("-"), QString(QChar(0x2212))};
    const QStringList plus{form.plus, QStringLiteral("+")};

    // A sign and the unit at the front, in either order, each at most once; the unit stands
    // before or after the number, not both; a sign never stands at the end.
    int sign = 0;
    bool unit = false;
    for (int round = 0; round < 2; ++round) {
        if (sign == 0) {
            const qsizetype minusLength = affixAt(rest, minus, true);
            const qsizetype plusLength = minusLength ? 0 : affixAt(rest, plus, true);
            if (minusLength || plusLength) {
                sign = minusLength ? -1 : 1;
                rest = trimmedView(rest.mid(minusLength + plusLength));
            }
        }
        if (const qsizetype length = unit ? 0 : affixAt(rest, units, true)) {
            unit = true;
            rest = trimmedView(rest.mid(length));
        }
    }
    if (!unit)
        rest = trimmedView(rest.chopped(affixAt(rest, units, false)));
    if (sign == 0 && m_currency && form.moneyMinusAfter) {
        if (const qsizetype minusLength = affixAt(rest, minus, false)) {
            sign = -1;
            rest = trimmedView(rest.chopped(minusLength));
        }
    }
    if (sign != 0 && negative)
        return std::nullopt;
    const std::optional<QString> plain = plainNumber(rest, form, m_currency);
    if (!plain)
        return std::nullopt;
    std::optional<Decimal> value = Decimal::fromString(*plain);
    if (value && (negative || sign < 0))
        value = -*value;
    return value;
}

bool NumberReader::readField(const QString &text, std::optional<Decimal> *value) const
{
    *value = read(text);
    return value->has_value() || trimmedView(InvisibleMarks::removed(text)).isEmpty();
}

QString NumberReader::decimalPoint(const QLocale &locale)
{
    return formOf(locale).point;
}

QString NumberReader::groupSeparator(const QLocale &locale)
{
    return formOf(locale).group;
}

QString NumberReader::localeDigits(const QString &plainDigits, const QLocale &locale,
                                       bool grouped)
{
    const Form &form = formOf(locale);
    const qsizetype point = plainDigits.indexOf(QLatin1Char('.'));
    const QString whole = point >= 0 ? plainDigits.left(point) : plainDigits;
    QString text;
    // From the point leftwards: the primary group, then secondary ones.
    qsizetype end = whole.size();
    int size = form.primary;
    while (grouped && end > size) {
        text.prepend(form.group + whole.mid(end - size, size));
        end -= size;
        size = form.secondary;
    }
    text.prepend(whole.left(end));
    if (point >= 0)
        text += form.point + plainDigits.mid(point + 1);
    return text;
}

QString NumberReader::plainText(const Decimal &value, const QLocale &locale)
{
    const QString digits = localeDigits(value.abs().toString(), locale, false);
    return value.isNegative() ? formOf(locale).minus + digits : digits;
}
