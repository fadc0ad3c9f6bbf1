#pragma once

#include "Decimal.h"

#include <QLocale>
#include <QString>
#include <optional>

// Reads a number typed into a field, the one way every number field reads: the locale's own
// form read whole (its decimal point and its grouping, the Indian lakh grouping "12,34,567.50"
// too, or no grouping at all), a sign or accounting parentheses, a leading point (".75"),
// and the field's own unit: "%" on a percentage, the field's currency sign or code on an
// amount. Anything else (letters, "1e5", a misplaced group separator, another currency's sign)
// is no number, so a field never stores a figure read from part of what was typed.
class NumberReader
{
public:
    // The user's locale unless told.
    explicit NumberReader(const QLocale &locale = QLocale());

    // The locale whose form it reads first: the form a field of it shows its figures in.
    const QLocale &locale() const { return m_locale; }

    // "%" may stand before or after the number, with or without a space.
    NumberReader &acceptingPercent();
    // The sign or ISO code of this currency (empty: the locale's own currency) may stand
    // before or after the number.
    NumberReader &acceptingCurrency(const QString &currencyCode = QString());

    // Reads the form of this locale too (the user's, where a field shows amounts in another
    // form), for text that does not read in the reader's own form: "250,00" typed in France
    // into a field that shows "US$ 250.00". Text of the field's own form reads as it shows.
    NumberReader &alsoReading(const QLocale &locale);

    // nullopt for empty text and for text that is not wholly a number of this form.
    std::optional<Decimal> read(const QString &text) const;
    // How the number 1234.5 is typed in the forms this reader reads ("1,234.50", "1 234,50"),
    // to tell a user whose text was refused.
    QStringList examples() const;
    // What a field's text stores: true with the number, true with nullopt for an emptied field,
    // false (store nothing, show the stored value again) for text that is no number.
    bool readField(const QString &text, std::optional<Decimal> *value) const;

    // The locale's decimal point and group separator, as its formatters write them.
    static QString decimalPoint(const QLocale &locale);
    static QString groupSeparator(const QLocale &locale);
    // Plain unsigned digits ("1234567.5") in the locale's form, grouped as the locale groups
    // them when asked ("12,34,567.5" in en_IN, "1.234.567,5" in de_DE).
    static QString localeDigits(const QString &plainDigits, const QLocale &locale, bool grouped);
    // The value as a field without a formatter shows it: the locale's decimal point, no
    // grouping, every digit kept; what read() reads back as the same value.
    static QString plainText(const Decimal &value, const QLocale &locale = QLocale());

private:
    std::optional<Decimal> readIn(const QLocale &locale, const QString &text) const;

    QLocale m_locale;
    std::optional<QLocale> m_alsoLocale;
    bool m_percent = false;
    bool m_currency = false;
    QString m_currencyCode;
};
