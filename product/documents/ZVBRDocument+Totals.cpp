// A document's currency, totals and the figures drawn from its lines.
#include "ZVBRDocument.h"

#include "Alert+ZVBR.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWConnectorMap.h"
#include "GWEstimate.h"
#include "GWLineItem.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "ZVBRCurrency.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRProductGrouping.h"
#include "ZVBRProductService.h"
#include "ZVBRRightsUsageConnector.h"
#include "ZVBRRoundingHandler.h"
#include "ZVBRTax.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace {

// Key under which the document's data keeps its sales currency code: read by currencyCode, written
// by keepCurrencyCode and setCurrencyCode.
const QString SalesCurrencyCodeKey = QStringLiteral("salesCurrencyCode");

using LineValue = Decimal (ZVBRLineItem::*)();

// Adds every listed member value of every line, with no rounding; callers round the sum once. For
// example, with values {total, tax} and lines (100, 20) and (50, 10), the result is 180. An empty
// line list gives a default-constructed Decimal.
Decimal sum(const QList<std::shared_ptr<ZVBRLineItem>> &lines, std::initializer_list<LineValue> values)
{
    Decimal result;
    for (const auto &line : lines) {
        for (LineValue value : values)
            result += ((*line).*value)();
    }
    return result;
}

// Primary-currency figures in this file pass an empty code here; document-currency figures pass
// currencyCode().
Decimal rounded(const Decimal &value, const QString &currencyCode)
{
    return ZVBRLocalHelper::roundingHandlerForCurrencyCode(currencyCode).round(value);
}

// Keeps the lines, in their order, whose product names this grouping's ID. Lines without a product
// are left out. A grouping with no ID matches nothing, so its per-grouping totals are sums over no
// lines.
QList<std::shared_ptr<ZVBRLineItem>> inGrouping(const QList<std::shared_ptr<ZVBRLineItem>> &lines,
                                                const ZVBRProductGrouping &grouping)
{
    QList<std::shared_ptr<ZVBRLineItem>> result;
    const auto id = grouping.groupingID();
    if (!id)
        return result;
    for (const auto &line : lines) {
        auto product = line->productService();
        if (product && product->productGroupingID() == id)
            result.append(line);
    }
    return result;
}

// Total including taxes, summed unrounded over the lines and then rounded once in the given
// currency.
Decimal totalOf(const QList<std::shared_ptr<ZVBRLineItem>> &lines, const QString &currencyCode)
{
    return rounded(sum(lines, {&ZVBRLineItem::totalIncludingTaxes}), currencyCode);
}

// Each line's primary-currency total plus its primary-currency tax, rounded once at the end.
Decimal totalInPrimaryCurrencyOf(const QList<std::shared_ptr<ZVBRLineItem>> &lines)
{
    return rounded(sum(lines, {&ZVBRLineItem::totalInPrimaryCurrency, &ZVBRLineItem::taxTotalInPrimaryCurrency}),
                   QString());
}

} // namespace

QString ZVBRDocument::currencyCode()
{
    const QString stored = stringForKey(SalesCurrencyCodeKey);
    if (!stored.isEmpty())
        return stored;
    // Reading writes nothing (neither the document nor its lines): the default is kept in this
    // copy and stored with its next write; lines without a currency of their own read this one.
    const QString code = defaultCurrencyCode();
    // Only a non-empty default is cached, so an empty one is worked out again on the next read.
    if (!code.isEmpty())
        m_objectData.insert(SalesCurrencyCodeKey, code);
    return code;
}

// Unlike currencyCode, this writes the default through setValueInData so that it is stored. It
// returns true only when it wrote one. It returns false when a code is already stored or when the
// default is empty.
bool ZVBRDocument::keepCurrencyCode()
{
    if (!stringForKey(SalesCurrencyCodeKey).isEmpty())
        return false;
    const QString code = defaultCurrencyCode();
    if (code.isEmpty())
        return false;
    setValueInData(code, SalesCurrencyCodeKey);
    return true;
}

// The job's sales currency, or the primary currency when there is no job or the job names none.
// Expects m_estimate to be set, because it is dereferenced without a check.
QString ZVBRDocument::defaultCurrencyCode()
{
    QString code;
    if (auto job = m_estimate->opportunity())
        code = zvbrSalesCurrencyCode(*job);
    return code.isEmpty() ? ZVBRCurrency::primaryCurrencyCode() : code;
}

// Returns false, after an alert, in three cases: the currency is refused, the document is paid, or
// the locked save fails. An empty code or a code kept from the parent skips the refusal check.
bool ZVBRDocument::setCurrencyCode(const QString &code, CurrencyChoice choice)
{
    // The document's amounts could not be converted from a currency without a rate.
    if (const QString refusal = code.isEmpty() || choice == CurrencyChoice::KeptFromParent
            ? QString()
            : ZVBRCurrency::refusalForAmountsInCurrencyCode(code);
        !refusal.isEmpty()) {
        zvbrRunAlert(
            zvbrAlertWithTitle(QStringLiteral("Vendamo"), refusal, {QStringLiteral("OK")}));
        return false;
    }
    // Reads the allocations fresh on each call, so that inside the transaction it sees them as
    // they stand under the row lock.
    auto isPaid = [this] { return !ZVBRPaymentAllocation::paymentAllocationsForDocument(*this).isEmpty(); };
    auto change = [&] {
        setValueInData(code.isEmpty() ? QVariant() : QVariant(code), SalesCurrencyCodeKey);
        // A cleared code stays cleared: the lines take the job's currency of now, and the
        // document keeps following the job's currency rather than being pinned to it here.
        const QString lineCode = code.isEmpty() ? defaultCurrencyCode() : code;
        // Every line takes the new code, or for a cleared code the job's current one.
        for (const auto &line : lineItems())
            (void)line->setSalesCurrencyCode(lineCode); // checked above, or the job's own
    };
    bool paid = false;
    DLPObjectContext *context = m_connectorMap ? m_connectorMap->objectContext() : nullptr;
    // A document without a context or a primary key has no stored row to lock. It is checked and
    // changed in memory only, and nothing is saved here.
    if (!context || !m_connectorMap->hasPrimaryKey()) {
        paid = isPaid();
        if (!paid)
            change();
    } else {
        // Another user may be paying the document at this moment: payments are applied under
        // its data row's lock, in the currency stored then. So the allocations are read, and
        // the new currency stored, under that lock, as one action.
        QString error;
        // Lock, payment check, change and save run as one unit. A failure message from any step
        // ends up in error for the alert below.
        const bool changed = context->performAsOneTransaction([&](QString *failure) {
            if (!lockDataRow(failure))
                return false;
            paid = isPaid();
            if (paid)
                return false;
            change();
            return context->saveChanges(failure);
        }, &error);
        // A paid document also leaves changed false. It is left to the payment alert below, so the
        // user sees one alert, not two.
        if (!changed && !paid) {
            zvbrRunAlert(zvbrAlertWithTitle(QStringLiteral("Vendamo"),
                                            QStringLiteral("The currency could not be changed: %1").arg(error),
                                            {QStringLiteral("OK")}));
            return false;
        }
    }
    if (paid) {
        zvbrRunAlert(zvbrAlertWithTitle(QStringLiteral("Vendamo"),
                                        QStringLiteral("Unable to change currency code while payments have been allocated."),
                                        {QStringLiteral("OK")}));
        return false;
    }
    return true;
}

// Goes through currencyCode, so it may cache the default code as a side effect.
std::shared_ptr<ZVBRCurrency> ZVBRDocument::currency()
{
    return ZVBRCurrency::currencyWithCode(currencyCode());
}

// Each figure below sums one line member and rounds once: in the document's currency, or with the
// empty code for primary-currency figures.
Decimal ZVBRDocument::subtotal() { return rounded(sum(lineItems(), {&ZVBRLineItem::total}), currencyCode()); }
Decimal ZVBRDocument::subtotalInPrimaryCurrency() { return rounded(sum(lineItems(), {&ZVBRLineItem::totalInPrimaryCurrency}), QString()); }
Decimal ZVBRDocument::costOfGoodsTotal() { return rounded(sum(lineItems(), {&ZVBRLineItem::costOfGoodsTotalInSalesCurrency}), currencyCode()); }
Decimal ZVBRDocument::costOfGoodsTotalInPrimaryCurrency()
{
    return rounded(sum(lineItems(), {&ZVBRLineItem::costOfGoodsTotalInPrimaryCurrency}), QString());
}
Decimal ZVBRDocument::additionalCostsTotal() { return rounded(sum(lineItems(), {&ZVBRLineItem::freightInSalesCurrency}), currencyCode()); }
Decimal ZVBRDocument::additionalCostsTotalInPrimaryCurrency()
{
    return rounded(sum(lineItems(), {&ZVBRLineItem::freightInPrimaryCurrency}), QString());
}
Decimal ZVBRDocument::discountTotal() { return rounded(sum(lineItems(), {&ZVBRLineItem::discountInDollars}), currencyCode()); }
Decimal ZVBRDocument::discountTotalInPrimaryCurrency()
{
    return rounded(sum(lineItems(), {&ZVBRLineItem::discountInDollarsInPrimaryCurrency}), QString());
}
Decimal ZVBRDocument::taxTotal() { return rounded(sum(lineItems(), {&ZVBRLineItem::taxTotal}), currencyCode()); }
Decimal ZVBRDocument::taxTotalInPrimaryCurrency() { return rounded(sum(lineItems(), {&ZVBRLineItem::taxTotalInPrimaryCurrency}), QString()); }
// Unlike balance(), which rounds each line before adding, this rounds only the summed total.
Decimal ZVBRDocument::total() { return totalOf(lineItems(), currencyCode()); }
Decimal ZVBRDocument::totalInPrimaryCurrency() { return totalInPrimaryCurrencyOf(lineItems()); }

// Same figures as the overload below, without handing back the lines it read.
ZVBRDocument::Balance ZVBRDocument::balance(BalanceReading reading)
{
    return balance(reading, nullptr);
}

// Reads lineItems() once and works out each line's tax total once. The taxes hash is shared by the
// lines so that each tax is looked up once per call.
ZVBRDocument::Balance ZVBRDocument::balance(BalanceReading reading, LineReading *kept)
{
    LineReading read;
    read.lines = lineItems();
    // Each line's total and tax once, and each tax looked up once for the document.
    QHash<QString, std::shared_ptr<ZVBRTax>> taxes;
    read.taxTotals.reserve(std::size_t(read.lines.size()));
    Decimal total;
    const QString code = currencyCode();
    for (const auto &line : std::as_const(read.lines)) {
        const Decimal lineTotal = line->total();
        const auto lineTax = line->tax(taxes);
        read.taxTotals.push_back(line->taxTotalWith(lineTotal, lineTax.get()));
        // Each line's total plus tax is rounded in the document's currency before being added.
        // With a handler rounding to cents, lines of 10.004 and 10.004 give 10.00 + 10.00 = 20.00.
        total += rounded(lineTotal + read.taxTotals.back(), code);
    }
    Balance figures;
    figures.total = rounded(total, code);
    // Asked for only on request, since it needs each line's primary-currency figures as well.
    if (reading == BalanceReading::WithPrimaryCurrency)
        figures.totalInPrimaryCurrency = totalInPrimaryCurrency(read);
    // Outstanding balance is total less payments. For example, 120.00 less 50.00 paid gives 70.00.
    // It goes negative if the payments exceed the total.
    figures.paymentTotal = paymentTotal();
    figures.outstandingBalance = rounded(figures.total - figures.paymentTotal, code);
    // Handing the lines and tax totals back lets a caller such as primaryConversionRate reuse them
    // without reading the lines again.
    if (kept)
        *kept = std::move(read);
    return figures;
}

// taxTotals must run parallel to lines, index for index, as balance builds them. A DecimalError
// from any line gives no figure at all rather than a partial sum.
std::optional<Decimal> ZVBRDocument::totalInPrimaryCurrency(const LineReading &reading)
{
    try {
        Decimal inPrimaryCurrency;
        for (qsizetype i = 0; i < reading.lines.size(); ++i) {
            inPrimaryCurrency += reading.lines.at(i)->totalInPrimaryCurrency();
            inPrimaryCurrency += reading.lines.at(i)->taxTotalInPrimaryCurrencyOf(reading.taxTotals.at(std::size_t(i)));
        }
        return rounded(inPrimaryCurrency, QString());
    } catch (const DecimalError &) {
        return std::nullopt;
    }
}

// IDs are compared as decimals. An ID on either side that does not read as a number matches
// nothing, giving a rounded sum over no lines.
Decimal ZVBRDocument::taxTotalForTaxID(const QVariant &taxID)
{
    QList<std::shared_ptr<ZVBRLineItem>> matching;
    const auto wanted = decimalFromVariant(taxID);
    for (const auto &line : lineItems()) {
        const auto id = decimalFromVariant(line->taxID());
        if (wanted && id && *id == *wanted)
            matching.append(line);
    }
    return rounded(sum(matching, {&ZVBRLineItem::taxTotal}), currencyCode());
}

// The per-grouping figures below use the same members as the document-wide ones, restricted to
// inGrouping's lines and rounded with the empty code.
Decimal ZVBRDocument::subtotalInPrimaryCurrencyForProductGrouping(const ZVBRProductGrouping &grouping)
{
    return rounded(sum(inGrouping(lineItems(), grouping), {&ZVBRLineItem::totalInPrimaryCurrency}), QString());
}
Decimal ZVBRDocument::costOfGoodsTotalInPrimaryCurrencyForProductGrouping(const ZVBRProductGrouping &grouping)
{
    return rounded(sum(inGrouping(lineItems(), grouping), {&ZVBRLineItem::costOfGoodsTotalInPrimaryCurrency}), QString());
}
Decimal ZVBRDocument::additionalCostsTotalInPrimaryCurrencyForProductGrouping(const ZVBRProductGrouping &grouping)
{
    return rounded(sum(inGrouping(lineItems(), grouping), {&ZVBRLineItem::freightInPrimaryCurrency}), QString());
}
Decimal ZVBRDocument::discountTotalInPrimaryCurrencyForProductGrouping(const ZVBRProductGrouping &grouping)
{
    return rounded(sum(inGrouping(lineItems(), grouping), {&ZVBRLineItem::discountInDollarsInPrimaryCurrency}), QString());
}
Decimal ZVBRDocument::taxTotalInPrimaryCurrencyForProductGrouping(const ZVBRProductGrouping &grouping)
{
    return rounded(sum(inGrouping(lineItems(), grouping), {&ZVBRLineItem::taxTotalInPrimaryCurrency}), QString());
}
// Primary total plus primary tax over the grouping's lines, rounded once, as
// totalInPrimaryCurrencyOf does for all lines.
Decimal ZVBRDocument::totalInPrimaryCurrencyForProductGrouping(const ZVBRProductGrouping &grouping)
{
    return rounded(sum(inGrouping(lineItems(), grouping),
                       {&ZVBRLineItem::totalInPrimaryCurrency, &ZVBRLineItem::taxTotalInPrimaryCurrency}),
                   QString());
}
// timeBasedLineItems and nonTimeBasedLineItems split the lines by isTimeBased, so together these
// two subtotals cover every line.
Decimal ZVBRDocument::subtotalForTimeBasedLineItems() { return rounded(sum(timeBasedLineItems(), {&ZVBRLineItem::total}), currencyCode()); }
Decimal ZVBRDocument::subtotalForNonTimeBasedLineItems()
{
    return rounded(sum(nonTimeBasedLineItems(), {&ZVBRLineItem::total}), currencyCode());
}
// Left unrounded, unlike the other totals here.
Decimal ZVBRDocument::profitTotal() { return sum(lineItems(), {&ZVBRLineItem::profit}); }

// Units are summed as they stand, with no rounding.
Decimal ZVBRDocument::unitsTotalForTimeBasedLineItems()
{
    Decimal result;
    for (const auto &line : timeBasedLineItems())
        result += line->units();
    return result;
}

// The host lines' totals are the denominator. For example, a host total of 200 and a profit of 30
// at rate 1.5 give 20 / 200 = 0.1. A zero or negative host total gives no margin instead of a
// division.
std::optional<Decimal> ZVBRDocument::effectiveMargin()
{
    // The host lines' totals are in the primary currency while a line's profit is in the
    // document's: the profit is brought to the primary currency at each line's own rate.
    Decimal hostTotal;
    Decimal profit;
    for (const auto &line : lineItems()) {
        hostTotal += line->lineItem()->total();
        profit += line->profit() / line->cachedSalesCurrencyRate();
    }
    if (hostTotal.sign() <= 0)
        return std::nullopt;
    return profit / hostTotal;
}

// Keeps the lines in document order.
QList<std::shared_ptr<ZVBRLineItem>> ZVBRDocument::timeBasedLineItems() const
{
    QList<std::shared_ptr<ZVBRLineItem>> result;
    for (const auto &line : lineItems()) {
        if (line->isTimeBased())
            result.append(line);
    }
    return result;
}

QList<std::shared_ptr<ZVBRLineItem>> ZVBRDocument::nonTimeBasedLineItems() const
{
    QList<std::shared_ptr<ZVBRLineItem>> result;
    for (const auto &line : lineItems()) {
        if (!line->isTimeBased())
            result.append(line);
    }
    return result;
}

// Distinct taxes by the text form of their ID, in the order first met. Invalid or empty IDs are
// skipped. An ID whose tax is missing or has a rate of zero or less is marked seen but not
// returned.
QList<std::shared_ptr<ZVBRTax>> ZVBRDocument::appliedTaxes() const
{
    QList<std::shared_ptr<ZVBRTax>> taxes;
    QStringList seen;
    for (const auto &line : lineItems()) {
        const QVariant id = line->taxID();
        const QString key = id.toString();
        if (!id.isValid() || key.isEmpty() || seen.contains(key))
            continue;
        seen.append(key);
        auto found = taxWithTaxID(id);
        if (found && found->rate().sign() > 0)
            taxes.append(found);
    }
    return taxes;
}

// The string forms use currencyFormatter, so they are formatted in the document's current
// currency.
QString ZVBRDocument::subtotalString()
{
    return currencyFormatter().stringFromNumber(subtotal());
}
QString ZVBRDocument::taxTotalString()
{
    return currencyFormatter().stringFromNumber(taxTotal());
}
QString ZVBRDocument::totalString()
{
    return currencyFormatter().stringFromNumber(total());
}
QString ZVBRDocument::currencyAccountString()
{
    return ZVBRCurrency::accountStringForCurrencyCode(currencyCode());
}

// The base that refreshAdditionalBURLineItems multiplies by the usage percentage, rounded in the
// document's currency.
Decimal ZVBRDocument::subtotalForBURApplicableLineItems()
{
    return rounded(sum(lineItems(), {&ZVBRLineItem::valueForBURCalculation}), currencyCode());
}

// Groups lines by grouping ID in first-seen order, then stable-sorts the groups by display order,
// so equal orders keep first-seen order. Lines with no grouping or no grouping ID go last as
// "Miscellaneous", a group with no groupingID or grouping entry. Group totals are pre-tax line
// totals, unrounded.
QVariantList ZVBRDocument::lineItemsByProductGrouping()
{
    const auto formatter = ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(currencyCode());
    QList<QVariantMap> groups;
    QHash<qint64, int> indexByID;
    QVariantList ungrouped;
    Decimal ungroupedTotal;
    QHash<qint64, qint64> displayOrder;
    for (const auto &line : lineItems()) {
        auto product = line->productService();
        auto grouping = product ? product->productGrouping() : nullptr;
        const Decimal lineTotal = line->total();
        if (!grouping || !grouping->groupingID()) {
            ungrouped.append(KVC::wrap(line));
            ungroupedTotal += lineTotal;
            continue;
        }
        const qint64 id = *grouping->groupingID();
        if (!indexByID.contains(id)) {
            indexByID.insert(id, int(groups.size()));
            displayOrder.insert(id, grouping->displayOrder());
            // A grouping with a null name is stored with an empty string instead.
            groups.append({{QStringLiteral("groupingID"), id},
                           {QStringLiteral("name"), grouping->name().isNull() ? QString("") : grouping->name()},
                           {QStringLiteral("lineItems"), QVariantList()},
                           {QStringLiteral("total"), toVariant(Decimal())}});
        }
        QVariantMap &group = groups[indexByID.value(id)];
        // The QVariant holds the list by value, so the list is copied out, extended and inserted
        // back.
        QVariantList members = group.value(QStringLiteral("lineItems")).toList();
        members.append(KVC::wrap(line));
        group.insert(QStringLiteral("lineItems"), members);
        // The running total is kept in the map as a variant, so it is read back and replaced for
        // each line.
        group.insert(QStringLiteral("total"),
                     toVariant(decimalFromVariant(group.value(QStringLiteral("total"))).value_or(Decimal()) + lineTotal));
    }
    std::stable_sort(groups.begin(), groups.end(), [&](const QVariantMap &a, const QVariantMap &b) {
        return displayOrder.value(a.value(QStringLiteral("groupingID")).toLongLong())
             < displayOrder.value(b.value(QStringLiteral("groupingID")).toLongLong());
    });
    QVariantList result;
    for (QVariantMap group : groups) {
        // The grouping is looked up again by ID to attach its data. One that cannot be found gets
        // an empty map.
        const auto grouping = ZVBRProductGrouping::productGroupingWithID(group.value(QStringLiteral("groupingID")));
        group.insert(QStringLiteral("grouping"), QVariant(grouping ? grouping->objectData() : QVariantMap()));
        group.insert(QStringLiteral("totalString"),
                     formatter.stringFromNumber(*decimalFromVariant(group.value(QStringLiteral("total")))));
        result.append(group);
    }
    if (!ungrouped.isEmpty()) {
        result.append(QVariantMap{{QStringLiteral("name"), QStringLiteral("Miscellaneous")},
                                  {QStringLiteral("lineItems"), ungrouped},
                                  {QStringLiteral("total"), toVariant(ungroupedTotal)},
                                  {QStringLiteral("totalString"), formatter.stringFromNumber(ungroupedTotal)}});
    }
    return result;
}

namespace {
// Empty until setBaseUsageRateProvider installs one. While empty, the rights-usage connector
// supplies the percentage.
ZVBRDocument::BaseUsageRateProvider &baseUsageRateProvider()
{
    static ZVBRDocument::BaseUsageRateProvider provider;
    return provider;
}
} // namespace

void ZVBRDocument::setBaseUsageRateProvider(BaseUsageRateProvider provider)
{
    baseUsageRateProvider() = std::move(provider);
}

// Only invoices carry the fee line. The first line marked isAdditionalBUR is the fee line. The fee
// is applicable × percentage / 100. For example, 2000 at 7.5 gives 150.00. With no percentage, a
// percentage of zero or less, or no positive base, an existing fee line is deleted.
void ZVBRDocument::refreshAdditionalBURLineItems()
{
    if (!isInvoice())
        return;
    std::optional<Decimal> percentage;
    if (baseUsageRateProvider())
        percentage = baseUsageRateProvider()(m_estimate);
    else if (auto rightsUsage = rightsUsageConnector())
        percentage = rightsUsage->baseUsageRateTotalForEstimate(m_estimate);
    std::shared_ptr<ZVBRLineItem> feeLine;
    for (const auto &line : lineItems()) {
        if (line->isAdditionalBUR()) {
            feeLine = line;
            break;
        }
    }
    const Decimal applicable = subtotalForBURApplicableLineItems();
    if (percentage && percentage->sign() > 0 && applicable.sign() > 0) {
        if (!feeLine) {
            // If no line can be created, the document is left without a fee line.
            feeLine = ZVBRLineItem::createCustomLineItemForDocument(shared_from_this(), 3);
            if (!feeLine)
                return;
            feeLine->setIsAdditionalBUR(true);
            feeLine->setName(QStringLiteral("Additional Usage Fees"));
        }
        feeLine->setSalePrice(rounded(applicable * (*percentage / Decimal(100)), currencyCode()));
    } else if (feeLine) {
        // Refused, the line has told the user and stays with its old fee.
        (void)feeLine->deleteLineItem();
    }
}

QString ZVBRDocument::taxTotalStringForTaxID(const QVariant &taxID)
{
    return currencyFormatter().stringFromNumber(taxTotalForTaxID(taxID));
}
QString ZVBRDocument::outstandingBalanceString()
{
    return currencyFormatter().stringFromNumber(outstandingBalance());
}
QString ZVBRDocument::paymentTotalString()
{
    return currencyFormatter().stringFromNumber(paymentTotal());
}
// Builds a new formatter on each call, for the currency code as it stands at that moment.
ZVBRNumberFormatter ZVBRDocument::currencyFormatter()
{
    return ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(currencyCode());
}
