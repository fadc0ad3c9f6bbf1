#pragma once

#include "Decimal.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class ZVBRDocument;

// What is outstanding on a set of documents (or any amounts of money), gathered in the primary
// currency and answered in any currency. Each amount is divided by its own rate; one whose
// currency has no rate cannot be converted: it is kept in its own currency and shown beside
// the sum, never counted as if it were in the primary currency nor left out.
class ZVBRBalanceSum
{
public:
    enum class Rounding {
        Once, // the sum is rounded when it is answered
        EachDocument, // each document's primary-currency amount is rounded first as well
    };

    explicit ZVBRBalanceSum(Rounding rounding);

    // The documents with money still due: an overpaid or settled one is left out.
    static QList<std::shared_ptr<ZVBRDocument>>
    documentsWithMoneyDue(const QList<std::shared_ptr<ZVBRDocument>> &documents);

    // Adds the documents' outstanding balances, skipping the one with the given estimate ID.
    void addDocuments(const QList<std::shared_ptr<ZVBRDocument>> &documents,
                      const QVariant &excludedEstimateID = QVariant());
    // Adds an amount in its currency, converted at `keptRate` when its record kept one, else
    // at its currency's rate (the last one of a currency gone out of use).
    void addAmount(const Decimal &amount, const QString &currencyCode,
                   const std::optional<Decimal> &keptRate = std::nullopt);
    // Adds (subtracts) every amount of another sum.
    void addSum(const ZVBRBalanceSum &other, bool subtract = false);
    // What could not be converted, by currency; amounts that came to nothing left out.
    QMap<QString, Decimal> unconvertedAmounts() const;

    // The converted sum in the currency at its rate, rounded (the unconverted amounts are not
    // in it). A currency without a rate leaves the sum in the primary currency (logged);
    // currencyCodeOfAmount names the currency the answer is really in.
    Decimal amountInCurrency(const QString &currencyCode) const;
    QString currencyCodeOfAmount(const QString &currencyCode) const;
    // amountInCurrency when every amount was converted and the currency has a rate; nothing
    // otherwise, so that a figure never leaves an amount out nor is read in another currency.
    [[nodiscard]] std::optional<Decimal> wholeAmountInCurrency(const QString &currencyCode) const;
    // The amount formatted for the currency it is in, followed by each unconverted amount in
    // its own currency ("$100.00 + ¥5,000").
    QString stringInCurrency(const QString &currencyCode) const;
    // A formatted figure followed by amounts that could not be converted, each in its own
    // currency.
    static QString stringWithUnconverted(const QString &converted,
                                         const QMap<QString, Decimal> &unconverted);

private:
    Rounding m_rounding;
    Decimal m_primarySum;
    QMap<QString, Decimal> m_unconverted;
};
