#include "ZVBRBalanceSum.h"

#include "Logging.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRRoundingHandler.h"

#include <optional>

namespace {

bool sameEstimateID(const QVariant &a, const QVariant &b)
{
    if (!a.isValid() || a.isNull() || !b.isValid() || b.isNull())
        return false;
    bool aIsNumber = false;
    bool bIsNumber = false;
    const qint64 x = a.toLongLong(&aIsNumber);
    const qint64 y = b.toLongLong(&bIsNumber);
    return aIsNumber && bIsNumber && x == y;
}

} // namespace

ZVBRBalanceSum::ZVBRBalanceSum(Rounding rounding)
    : m_rounding(rounding)
{ }

QList<std::shared_ptr<ZVBRDocument>>
ZVBRBalanceSum::documentsWithMoneyDue(const QList<std::shared_ptr<ZVBRDocument>> &documents)
{
    QList<std::shared_ptr<ZVBRDocument>> due;
    for (const auto &document : documents) {
        if (document && document->outstandingBalance() > Decimal(0))
            due.append(document);
    }
    return due;
}

void ZVBRBalanceSum::addDocuments(const QList<std::shared_ptr<ZVBRDocument>> &documents,
                                  const QVariant &excludedEstimateID)
{
    const ZVBRRoundingHandler rounding = ZVBRLocalHelper::defaultRoundingHandler();
    for (const auto &document : documents) {
        if (!document || sameEstimateID(document->estimateID(), excludedEstimateID))
            continue;
        const QString code = document->currencyCode();
        // The document's own rate: its currency's, the last one when it went out of use.
        const std::optional<Decimal> rate = document->primaryConversionRate();
        if (!rate) {
            HLOG(QStringLiteral("error: the document %1 in %2 is left out of the balance: its "
                                "currency has no rate")
                     .arg(document->estimateID().toString(), code));
            continue;
        }
        const Decimal amount = document->outstandingBalance() / *rate;
        m_primarySum += m_rounding == Rounding::EachDocument ? rounding.round(amount) : amount;
    }
}

Decimal ZVBRBalanceSum::amountInCurrency(const QString &currencyCode) const
{
    const std::optional<Decimal> rate = ZVBRCurrency::rateForCurrencyCode(currencyCode);
    if (!rate)
        HLOG(QStringLiteral("error: %1 has no rate; the balance stays in the primary currency")
                 .arg(currencyCode));
    return ZVBRLocalHelper::defaultRoundingHandler().round(rate ? m_primarySum * *rate
                                                                : m_primarySum);
}

QString ZVBRBalanceSum::currencyCodeOfAmount(const QString &currencyCode) const
{
    return ZVBRCurrency::rateForCurrencyCode(currencyCode) ? currencyCode
                                                           : ZVBRCurrency::primaryCurrencyCode();
}

QString ZVBRBalanceSum::stringInCurrency(const QString &currencyCode) const
{
    return ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(
               currencyCodeOfAmount(currencyCode))
        .stringFromNumber(amountInCurrency(currencyCode));
}
