#pragma once

#include "Decimal.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

class ZVBRDocument;

// What is outstanding on a set of documents, gathered in the primary currency and answered
// in any currency. Each document's balance is divided by its currency's rate; a document
// whose currency has no rate cannot be converted and is left out (logged), never counted as
// if it were in the primary currency.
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

    // The sum converted with the currency's rate and rounded. A currency without a rate
    // leaves the sum in the primary currency (logged); currencyCodeOfAmount names the
    // currency the answer is really in.
    Decimal amountInCurrency(const QString &currencyCode) const;
    QString currencyCodeOfAmount(const QString &currencyCode) const;
    // The amount formatted for the currency it is in.
    QString stringInCurrency(const QString &currencyCode) const;

private:
    Rounding m_rounding;
    Decimal m_primarySum;
};
