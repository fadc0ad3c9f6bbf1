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

namespace {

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

// The currency's sign or code at the front (or back) of the text: the locale's symbol, its ISO
// code, or currency signs ("$", "€"); its length, 0 when there is none.
qsizetype currencyAffix(QStringView text, const QLocale &locale, bool atFront)
{
    for (const QString &affix : {locale.currencySymbol(QLocale::CurrencySymbol),
                                 locale.currencySymbol(QLocale::CurrencyIsoCode)}) {
        if (!affix.isEmpty()
            && (atFront ? text.startsWith(affix, Qt::CaseInsensitive)
                        : text.endsWith(affix, Qt::CaseInsensitive)))
            return affix.size();
    }
    qsizetype length = 0;
    while (length < text.size()
           && text.at(atFront ? length : text.size() - 1 - length).category()
               == QChar::Symbol_Currency)
        ++length;
    return length;
}

// A sign at the front of the text: -1, +1, or 0 when there is none; `length` its size.
int signAt(QStringView text, const QLocale &locale, qsizetype *length)
{
    *length = 1;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QChar(0x2212)))
        return -1;
    if (text.startsWith(QLatin1Char('+')))
        return 1;
    for (const QString &sign : {locale.negativeSign(), locale.positiveSign()}) {
        if (!sign.isEmpty() && text.startsWith(sign)) {
            *length = sign.size();
            return sign == locale.negativeSign() ? -1 : 1;
        }
    }
    *length = 0;
    return 0;
}

// The locale's digits, grouping (groups of three after the first) and decimal point, nothing
// else; the text of the number in plain form, or nothing.
std::optional<QString> plainNumber(QStringView text, const QLocale &locale)
{
    const QString point = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    const bool spaceGroups = group.size() == 1 && isSpace(group.front());
    QString plain;
    int digits = 0;      // in the whole number
    int groupDigits = 0; // since the last group separator
    bool grouped = false;
    bool fraction = false;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c.isDigit()) {
            plain += QChar(u'0' + c.digitValue());
            ++digits;
            ++groupDigits;
            ++i;
        } else if (!fraction && text.mid(i).startsWith(point)) {
            if (grouped && groupDigits != 3)
                return std::nullopt;
            plain += QLatin1Char('.');
            fraction = true;
            i += point.size();
        } else if (!fraction && digits > 0
                   && ((!group.isEmpty() && text.mid(i).startsWith(group))
                       || (spaceGroups && isSpace(c)))) {
            if (grouped ? groupDigits != 3 : groupDigits > 3)
                return std::nullopt;
            grouped = true;
            groupDigits = 0;
            i += spaceGroups ? 1 : group.size();
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0 || (grouped && !fraction && groupDigits != 3))
        return std::nullopt;
    return plain;
}

} // namespace

std::optional<Decimal> ZVBRCurrencyTextField::parseCurrency(const QString &text, const QLocale &locale)
{
    // The text is read whole or not at all: a letter or sign the form has no place for makes it
    // no amount, rather than one read from its digits alone.
    QStringView rest = trimmedView(text);
    bool negative = false;
    // Accounting style: "(12.00)".
    if (rest.size() > 2 && rest.startsWith(QLatin1Char('(')) && rest.endsWith(QLatin1Char(')'))) {
        negative = true;
        rest = trimmedView(rest.mid(1, rest.size() - 2));
    }
    // A sign before the currency ("-$12") or after it ("$-12"), never both, never at the end.
    qsizetype length = 0;
    int sign = signAt(rest, locale, &length);
    rest = trimmedView(rest.mid(length));
    const qsizetype prefix = currencyAffix(rest, locale, true);
    rest = trimmedView(rest.mid(prefix));
    if (sign == 0) {
        sign = signAt(rest, locale, &length);
        rest = trimmedView(rest.mid(length));
    }
    // The currency stands before or after the number, not both.
    if (prefix == 0)
        rest = trimmedView(rest.chopped(currencyAffix(rest, locale, false)));
    if (sign != 0 && negative)
        return std::nullopt;
    const std::optional<QString> plain = plainNumber(rest, locale);
    if (!plain)
        return std::nullopt;
    std::optional<Decimal> value = Decimal::fromString(*plain);
    if (value && (negative || sign < 0))
        value = -*value;
    return value;
}
