#include "ZVBRCurrencyTextField.h"

#include "CurrencyPlaces.h"
#include "NumberReader.h"
#include "TextField+ZVBR.h"

#include <QLocale>
#include <string>
#include <unicode/ucurr.h>

ZVBRCurrencyTextField::ZVBRCurrencyTextField(QWidget *parent)
    : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::editingFinished, this, [this] {
        if (!text().trimmed().isEmpty() && !decimalValue())
            zvbrTellNumberRefused(this, text(),
                                  NumberReader(locale()).acceptingCurrency(m_currencyCode));
        reformat();
        emit decimalValueEdited(decimalValue());
    });
}

void ZVBRCurrencyTextField::setCurrencyCode(const QString &currencyCode)
{
    const QString code = currencyCode.trimmed().toUpper();
    if (code == m_currencyCode)
        return;
    // Read in the former currency, shown in the new one.
    const std::optional<Decimal> value = decimalValue();
    m_currencyCode = code;
    if (value)
        setDecimalValue(value);
}

std::optional<Decimal> ZVBRCurrencyTextField::decimalValue() const
{
    return parseCurrency(text(), locale(), m_currencyCode);
}

void ZVBRCurrencyTextField::setDecimalValue(const std::optional<Decimal> &value)
{
    setText(value ? formatCurrency(*value, locale(), m_currencyCode) : QString());
}

void ZVBRCurrencyTextField::reformat()
{
    const std::optional<Decimal> value = decimalValue();
    if (value)
        setText(formatCurrency(*value, locale(), m_currencyCode));
}

QString ZVBRCurrencyTextField::currencySign(const QString &currencyCode, const QLocale &locale)
{
    if (currencyCode.isEmpty())
        return locale.currencySymbol();
    // The sign the locale writes for that currency ("A$" in Britain and Japan, "AUD" in
    // Switzerland), else its code.
    const std::u16string code = currencyCode.toStdU16String();
    const std::string localeName
        = locale.language() == QLocale::C ? std::string("en") : locale.name().toStdString();
    UBool isChoiceFormat = false;
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    const UChar *name = ucurr_getName(code.c_str(), localeName.c_str(), UCURR_SYMBOL_NAME,
                                      &isChoiceFormat, &length, &status);
    if (U_FAILURE(status) || !name || length <= 0)
        return currencyCode;
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(name), length);
}

QString ZVBRCurrencyTextField::formatCurrency(const Decimal &value, const QLocale &locale,
                                              const QString &currencyCode)
{
    // The currency's own places: none for the yen, three for a dinar.
    const int places = currencyDecimalPlaces(
        currencyCode.isEmpty() ? locale.currencySymbol(QLocale::CurrencyIsoCode) : currencyCode);
    const Decimal rounded = value.rounded(places);
    QString digits = rounded.abs().toString();
    if (places > 0 && !digits.contains(QLatin1Char('.')))
        digits += QLatin1Char('.');
    while (places > 0 && digits.size() - digits.indexOf(QLatin1Char('.')) - 1 < places)
        digits += QLatin1Char('0');
    // Grouped as the locale groups (lakhs and crores in India), so the field shows what it reads.
    const QString number = NumberReader::localeDigits(digits, locale, true);
    // The locale's placement of sign and number, taken from how it writes zero in the
    // field's currency.
    const QString sign = currencySign(currencyCode, locale);
    const QString sample = locale.toCurrencyString(0.0, sign);
    const qsizetype first = sample.indexOf(QLatin1Char('0'));
    const qsizetype last = sample.lastIndexOf(QLatin1Char('0'));
    QString text;
    if (first >= 0)
        text = sample.left(first) + number + sample.mid(last + 1);
    else
        text = sign + number;
    if (rounded.isNegative())
        text = locale.negativeSign() + text;
    return text;
}

std::optional<Decimal> ZVBRCurrencyTextField::parseCurrency(const QString &text,
                                                            const QLocale &locale,
                                                            const QString &currencyCode)
{
    return NumberReader(locale).acceptingCurrency(currencyCode).read(text);
}
