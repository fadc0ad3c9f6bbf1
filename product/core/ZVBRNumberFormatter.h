#pragma once

#include <QLocale>
#include <QString>
#include <QVariant>
#include <optional>

class Decimal;
class NumberReader;

// A number formatter for amounts, prices and rates: decimal or currency style, a fixed
// number of fraction digits, the user's locale conventions or the neutral ones, lenient
// parsing. Text is made from the decimal's own digits (never through a binary floating
// point value), rounded to the maximum fraction digits with ties away from zero.
//
// A plain value: copying is cheap; the formatting engine behind it is built once per
// thread and setting combination and reused.
class ZVBRNumberFormatter
{
public:
    enum class Style { Decimal, Currency };

    explicit ZVBRNumberFormatter(Style style = Style::Decimal);

    Style numberStyle() const { return m_style; }
    void setNumberStyle(Style style) { m_style = style; }
    // ISO 4217 code of the currency style.
    QString currencyCode() const { return m_currencyCode; }
    void setCurrencyCode(const QString &code) { m_currencyCode = code; }
    // Held within 0…38; setting one moves the other when they would cross.
    int minimumFractionDigits() const { return m_minimumFractionDigits; }
    void setMinimumFractionDigits(int digits);
    int maximumFractionDigits() const { return m_maximumFractionDigits; }
    void setMaximumFractionDigits(int digits);
    // On: the locale's symbols, grouping and patterns. Off: the neutral (root) conventions,
    // the same whatever the user's locale ("€ 1,234.50").
    bool usesLocaleConventions() const { return m_usesLocaleConventions; }
    void setUsesLocaleConventions(bool on) { m_usesLocaleConventions = on; }
    // The user's locale: QLocale() when the formatter is made.
    QLocale locale() const { return m_locale; }
    void setLocale(const QLocale &locale) { m_locale = locale; }
    bool isLenient() const { return m_lenient; }
    void setLenient(bool lenient) { m_lenient = lenient; }

    QString stringFromNumber(const Decimal &number) const;
    // Any stored number (Decimal, integer, numeric text...); empty text for anything else.
    QString stringForObjectValue(const QVariant &value) const;
    // The whole text must be a number in the form this formatter writes, read by the number
    // reader ("$1,234.50", "1234.5", "(12.00)", "-3" in en_US; the currency is this
    // formatter's own or none); nullopt otherwise.
    std::optional<Decimal> numberFromString(const QString &text) const;
    // The number reader of the form this formatter writes.
    NumberReader reader() const;

private:
    QString engineKey() const;

    Style m_style;
    QString m_currencyCode;
    int m_minimumFractionDigits = 0;
    int m_maximumFractionDigits = 3;
    bool m_usesLocaleConventions = true;
    QLocale m_locale;
    bool m_lenient = false;
};
