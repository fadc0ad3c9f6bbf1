#pragma once

#include "Decimal.h"

#include <QLineEdit>
#include <optional>

// A text field for an amount of money in the host's currency format (the field's locale:
// its currency symbol, grouping and decimal point, two decimals). Typed text is read whole,
// with or without the currency, and shown formatted once editing ends.
class ZVBRCurrencyTextField : public QLineEdit
{
    Q_OBJECT
public:
    explicit ZVBRCurrencyTextField(QWidget *parent = nullptr);

    // nullopt when the field is empty or holds no number.
    std::optional<Decimal> decimalValue() const;
    // nullopt empties the field.
    void setDecimalValue(const std::optional<Decimal> &value);

    // "$1,234.50" style text of the value rounded to 2 places (halves away from zero).
    static QString formatCurrency(const Decimal &value, const QLocale &locale);
    // Reads "1234.5", ".75", "$1,234.50", "(12.00)", "-$3", "12 USD" through the number reader,
    // with the locale's own currency only; nullopt for anything else ("10k", "1e5", "12-3",
    // "5-", "€12" in an Australian field).
    static std::optional<Decimal> parseCurrency(const QString &text, const QLocale &locale);

signals:
    void decimalValueEdited(const std::optional<Decimal> &value);

private:
    void reformat();
};
