#include "ZVBRCurrencyTextField.h"

#include "NumberReader.h"
#include "TextField+ZVBR.h"

#include <QLocale>

ZVBRCurrencyTextField::ZVBRCurrencyTextField(QWidget *parent)
    : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::editingFinished, this, [this] {
        if (!text().trimmed().isEmpty() && !decimalValue())
            zvbrTellNumberRefused(this, text(), NumberReader(locale()).acceptingCurrency());
        reformat();
        emit decimalValueEdited(decimalValue());
    });
}

std::optional<Decimal> ZVBRCurrencyTextField::decimalValue() const
{
    return parseCurrency(text(), locale());
}

void ZVBRCurrencyTextField::setDecimalValue(const std::optional<Decimal> &value)
{
    setText(value ? formatCurrency(*value, locale()) : QString());
}

void ZVBRCurrencyTextField::reformat()
{
    const std::optional<Decimal> value = decimalValue();
    if (value)
        setText(formatCurrency(*value, locale()));
}

QString ZVBRCurrencyTextField::formatCurrency(const Decimal &value, const QLocale &locale)
{
    const Decimal rounded = value.rounded(2);
    QString digits = rounded.abs().toString();
    if (!digits.contains(QLatin1Char('.')))
        digits += QLatin1Char('.');
    while (digits.size() - digits.indexOf(QLatin1Char('.')) - 1 < 2)
        digits += QLatin1Char('0');
    // Grouped as the locale groups (lakhs and crores in India), so the field shows what it reads.
    const QString number = NumberReader::localeDigits(digits, locale, true);
    // The locale's placement of symbol and number, taken from how it writes zero.
    const QString sample = locale.toCurrencyString(0.0);
    const qsizetype first = sample.indexOf(QLatin1Char('0'));
    const qsizetype last = sample.lastIndexOf(QLatin1Char('0'));
    QString text;
    if (first >= 0)
        text = sample.left(first) + number + sample.mid(last + 1);
    else
        text = locale.currencySymbol() + number;
    if (rounded.isNegative())
        text = locale.negativeSign() + text;
    return text;
}

std::optional<Decimal> ZVBRCurrencyTextField::parseCurrency(const QString &text, const QLocale &locale)
{
    return NumberReader(locale).acceptingCurrency().read(text);
}
