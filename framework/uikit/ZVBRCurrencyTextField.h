#pragma once

#include "Decimal.h"

#include <QLineEdit>
#include <optional>

// A text field for an amount of money in the currency it is given (setCurrencyCode), in the
// locale's number form: that currency's sign placed as the locale places its own, the
// locale's grouping and decimal point, two decimals. Without a currency it is the locale's
// own. Typed text is read whole, with or without the currency, and shown formatted once
// editing ends.
class ZVBRCurrencyTextField : public QLineEdit
{
    Q_OBJECT
public:
    explicit ZVBRCurrencyTextField(QWidget *parent = nullptr);

    // The ISO 4217 code of the field's amounts; empty for the locale's own currency. The text
    // shown is formatted again in the new currency.
    QString currencyCode() const { return m_currencyCode; }
    void setCurrencyCode(const QString &currencyCode);

    // nullopt when the field is empty or holds no number.
    std::optional<Decimal> decimalValue() const;
    // nullopt empties the field.
    void setDecimalValue(const std::optional<Decimal> &value);

    // "$1,234.50" style text of the value rounded to 2 places (halves away from zero), with
    // the sign of the currency (the locale's own when the code is empty).
    static QString formatCurrency(const Decimal &value, const QLocale &locale,
                                  const QString &currencyCode = QString());
    // Reads "1234.5", ".75", "$1,234.50", "(12.00)", "-$3", "12 USD" through the number reader,
    // with the given currency only (the locale's own when the code is empty); nullopt for
    // anything else ("10k", "1e5", "12-3", "5-", "€12" in an Australian dollar field).
    static std::optional<Decimal> parseCurrency(const QString &text, const QLocale &locale,
                                                const QString &currencyCode = QString());

signals:
    void decimalValueEdited(const std::optional<Decimal> &value);

private:
    void reformat();
    // The sign shown for the currency in the locale.
    static QString currencySign(const QString &currencyCode, const QLocale &locale);

    QString m_currencyCode;
};
