/*
 * Gathers money amounts into one running total in the primary currency, keeping apart, by currency
 * code, any amount that could not be converted, and answers the total in a requested currency as a
 * figure or as text. Amounts arrive in two ways. addDocuments passes each document's outstanding
 * balance and kept rate to addAmount, and addSum folds another sum in or out. The rounding mode
 * chosen at construction affects only addAmount. Reads go through unconvertedAmounts, which drops
 * entries that netted to zero, so wholeAmountInCurrency and the strings see only amounts that
 * still count.
 */
#include "ZVBRBalanceSum.h"

#include "Logging.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRRoundingHandler.h"

#include <optional>

namespace {

// Two IDs match only when both are valid, non-null and convert to the same 64-bit integer. So the
// default empty QVariant excludes nothing, a number stored as text such as "12" matches the number
// 12, and non-numeric text never matches, not even itself.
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
        // The test is strictly greater than zero: a settled document (0) and an overpaid one
        // (negative) are both dropped, and so is a null entry.
        if (document && document->outstandingBalance() > Decimal(0))
            due.append(document);
    }
    return due;
}

void ZVBRBalanceSum::addDocuments(const QList<std::shared_ptr<ZVBRDocument>> &documents,
                                  const QVariant &excludedEstimateID)
{
    for (const auto &document : documents) {
        // Null entries are skipped rather than counted as zero.
        if (!document || sameEstimateID(document->estimateID(), excludedEstimateID))
            continue;
        // The document's own rate: its currency's, the last one when it went out of use, else
        // the one its lines were priced at.
        addAmount(document->outstandingBalance(), document->currencyCode(),
                  document->primaryConversionRate());
    }
}

void ZVBRBalanceSum::addAmount(const Decimal &amount, const QString &currencyCode,
                               const std::optional<Decimal> &keptRate)
{
    const std::optional<Decimal> converted = ZVBRCurrency::convertedAmount(
        amount, currencyCode, ZVBRCurrency::primaryCurrencyCode(), keptRate);
    // An unconvertible amount is stored as it is, under its own code, and is never rounded; a
    // second amount in the same currency adds to the same entry.
    if (!converted) {
        m_unconverted[currencyCode] += amount;
        return;
    }
    // Under EachDocument each converted amount is rounded before it is added; under Once full
    // precision is kept until amountInCurrency rounds the total. If the default handler rounds to
    // two places, 0.004 added twice gives 0.00 here but 0.01 under Once.
    m_primarySum += m_rounding == Rounding::EachDocument
        ? ZVBRLocalHelper::defaultRoundingHandler().round(*converted)
        : *converted;
}

void ZVBRBalanceSum::addSum(const ZVBRBalanceSum &other, bool subtract)
{
    // Subtracting negates the converted sum and each unconverted entry, so a currency that appears
    // only in other gets a negative entry here. An entry can also net to exactly zero, such as JPY
    // 5000 less JPY 5000, which is why unconvertedAmounts filters zeros.
    m_primarySum += subtract ? -other.m_primarySum : other.m_primarySum;
    for (auto it = other.m_unconverted.cbegin(); it != other.m_unconverted.cend(); ++it)
        m_unconverted[it.key()] += subtract ? -it.value() : it.value();
}

QMap<QString, Decimal> ZVBRBalanceSum::unconvertedAmounts() const
{
    QMap<QString, Decimal> amounts;
    for (auto it = m_unconverted.cbegin(); it != m_unconverted.cend(); ++it) {
        if (!it.value().isZero())
            amounts.insert(it.key(), it.value());
    }
    return amounts;
}

Decimal ZVBRBalanceSum::amountInCurrency(const QString &currencyCode) const
{
    // The primary sum is multiplied by the target currency's rate and rounded with that currency's
    // handler: a primary sum of 100 at rate 1.5 gives 150 before rounding. Without a rate, the
    // primary sum is rounded with the default handler instead.
    const std::optional<Decimal> rate = ZVBRCurrency::rateForCurrencyCode(currencyCode);
    if (!rate)
        HLOG(QStringLiteral("error: %1 has no rate; the balance stays in the primary currency")
                 .arg(currencyCode));
    if (!rate)
        return ZVBRLocalHelper::defaultRoundingHandler().round(m_primarySum);
    return ZVBRLocalHelper::roundingHandlerForCurrencyCode(currencyCode).round(m_primarySum * *rate);
}

std::optional<Decimal> ZVBRBalanceSum::wholeAmountInCurrency(const QString &currencyCode) const
{
    // Any non-zero unconverted entry makes the figure incomplete, so no figure is given.
    if (!unconvertedAmounts().isEmpty())
        return std::nullopt;
    // A currency without a rate cannot take a sum (amountInCurrency would answer it in the
    // primary currency, which this figure would then be read as); nothing is nothing in any.
    if (!m_primarySum.isZero() && currencyCodeOfAmount(currencyCode) != currencyCode)
        return std::nullopt;
    return amountInCurrency(currencyCode);
}

QString ZVBRBalanceSum::currencyCodeOfAmount(const QString &currencyCode) const
{
    // Asking for the primary currency always yields the primary code, whether or not that currency
    // has a rate of its own.
    return ZVBRCurrency::rateForCurrencyCode(currencyCode) ? currencyCode
                                                           : ZVBRCurrency::primaryCurrencyCode();
}

QString ZVBRBalanceSum::stringInCurrency(const QString &currencyCode) const
{
    // The formatter follows the currency the amount is really in, so a currency without a rate is
    // formatted as the primary currency, matching what amountInCurrency returns.
    return stringWithUnconverted(
        ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(currencyCodeOfAmount(currencyCode))
            .stringFromNumber(amountInCurrency(currencyCode)),
        unconvertedAmounts());
}

QString ZVBRBalanceSum::stringWithUnconverted(const QString &converted,
                                              const QMap<QString, Decimal> &unconverted)
{
    // Entries are appended in QMap key order, that is, sorted by currency code. A negative entry
    // is written with " - " and its absolute value, so {JPY: -5000} after "$100.00" reads "$100.00
    // - " followed by 5000 formatted for JPY.
    QString text = converted;
    for (auto it = unconverted.cbegin(); it != unconverted.cend(); ++it) {
        if (it.value().isZero())
            continue;
        text += it.value().sign() < 0 ? QStringLiteral(" - ") : QStringLiteral(" + ");
        text += ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(it.key()).stringFromNumber(
            it.value().abs());
    }
    return text;
}
