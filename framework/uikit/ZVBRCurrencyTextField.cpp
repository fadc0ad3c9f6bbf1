#include "ZVBRCurrencyTextField.h"

#include <QLocale>

ZVBRCurrencyTextField::ZVBRCurrencyTextField(QWidget *parent)
    : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::editingFinished, this, [this] {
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
    QString integer = digits;
    QString fraction;
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        integer = digits.left(point);
        fraction = digits.mid(point + 1);
    }
    while (fraction.size() < 2)
        fraction += QLatin1Char('0');
    QString grouped;
    for (qsizetype i = 0; i < integer.size(); ++i) {
        if (i > 0 && (integer.size() - i) % 3 == 0)
            grouped += locale.groupSeparator();
        grouped += integer.at(i);
    }
    const QString number = grouped + locale.decimalPoint() + fraction;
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
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool negative = trimmed.startsWith(QLatin1Char('(')) && trimmed.endsWith(QLatin1Char(')'));
    const QString decimalPoint = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    QString plain;
    bool seenDigit = false;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        if (c.isDigit()) {
            plain += c;
            seenDigit = true;
        } else if (trimmed.mid(i).startsWith(decimalPoint)) {
            plain += QLatin1Char('.');
            i += decimalPoint.size() - 1;
        } else if (!group.isEmpty() && trimmed.mid(i).startsWith(group)) {
            i += group.size() - 1;
        } else if (c == QLatin1Char('-') || trimmed.mid(i).startsWith(locale.negativeSign())) {
            negative = true;
        } else if (c.isLetter() || c.isSpace() || c.isSymbol() || c == QLatin1Char('(')
                   || c == QLatin1Char(')') || c == QLatin1Char('+')) {
            continue; // currency symbols and codes, spaces
        } else {
            return std::nullopt;
        }
    }
    if (!seenDigit)
        return std::nullopt;
    std::optional<Decimal> value = Decimal::fromString(plain);
    if (value && negative)
        value = -*value;
    return value;
}
