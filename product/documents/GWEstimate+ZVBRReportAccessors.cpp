/*
 * Answers template keys on estimates by registering a getter and a setter for the "Estimate"
 * key-value category. Any "zvbr"-prefixed key is answered either from a fixed table of computed
 * values or by forwarding to the ZVBRDocument built over the estimate, under a derived name. Each
 * computed value and public accessor builds its own document through documentOf, so every figure
 * is worked out from the document as it stands at that call. Money is formatted with the document
 * currency's default formatter, and tax figures may also be converted into the tax's own currency
 * at the document's rate. zvbrReportSummary and the grouping helpers build nested maps and lists
 * of plain values and wrapped objects for templates to walk.
 */
#include "GWEstimate+ZVBRReportAccessors.h"

#include "DLPObject.h"
#include "GWEstimate+ZVBR.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWLineItem.h"
#include "GWUser.h"
#include "KeyValueCoding.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRLineItemGrouping.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRReportValueFormatter.h"
#include "ZVBRRoundingHandler.h"
#include "ZVBRTax.h"

#include <QHash>
#include <functional>

namespace {

// Identifies this set of category keys to the registration.
const QString Owner = QStringLiteral("ZVBRReportAccessors");

// The document must be non-null; the amount is written with the default formatter of the
// document's currency.
QString formatted(const std::shared_ptr<ZVBRDocument> &document, const Decimal &value)
{
    return ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(document->currencyCode()).stringFromNumber(value);
}

std::shared_ptr<ZVBRDocument> documentOf(const std::shared_ptr<GWEstimate> &estimate)
{
    // A null estimate gives null; otherwise each call builds a new document, so code that needs
    // several values takes one document and reuses it, as zvbrReportSummary does.
    return estimate ? zvbrDocument(estimate) : nullptr;
}

std::shared_ptr<GWEstimate> estimateOf(const DLPObject &record)
{
    // Null when the record is not a GWEstimate; the const cast is needed because shared_from_this
    // on a const record gives a pointer to const.
    return std::dynamic_pointer_cast<GWEstimate>(std::const_pointer_cast<DLPObject>(record.shared_from_this()));
}

// Document keys named otherwise than "zvbr" plus the key.
const QHash<QString, QString> &renamedKeys()
{
    // Built once, on first use.
    static const QHash<QString, QString> keys{
        {QStringLiteral("zvbrTypeDisplayString"), QStringLiteral("documentTypeDisplayString")},
        {QStringLiteral("zvbrStatusCode"), QStringLiteral("statusString")},
        {QStringLiteral("zvbrSalesCurrencyCode"), QStringLiteral("currencyCode")},
        {QStringLiteral("zvbrAccountString"), QStringLiteral("currencyAccountString")},
        {QStringLiteral("zvbrObjectiveName"), QStringLiteral("primaryObjectiveName")},
    };
    return keys;
}

QString documentKey(const QString &key)
{
    const QString renamed = renamedKeys().value(key);
    if (!renamed.isEmpty())
        return renamed;
    // Strips the four-letter prefix and lowers the first letter, e.g. "zvbrBillingStreet" becomes
    // "billingStreet"; the getter's length check keeps the result non-empty.
    QString plain = key.mid(4);
    if (!plain.isEmpty())
        plain[0] = plain.at(0).toLower();
    return plain;
}

QVariant wrappedLines(const QList<std::shared_ptr<ZVBRLineItem>> &lines)
{
    QVariantList list;
    // Each line is wrapped for key-value access, keeping the document's order.
    for (const auto &line : lines)
        list.append(KVC::wrap(line));
    return list;
}

// Amount in the document currency turned into the tax's currency, at the document's own rate
// (the one its lines were priced at once its currency has none); nullopt while a rate is
// missing: the amount is then shown in the document's currency.
std::optional<Decimal> inTaxCurrency(const std::shared_ptr<ZVBRDocument> &document, const ZVBRTax &tax,
                                     const Decimal &amount)
{
    // A tax without a currency code is never converted.
    if (tax.currencyCode().isEmpty())
        return std::nullopt;
    return ZVBRCurrency::convertedAmount(amount, document->currencyCode(), tax.currencyCode(),
                                         document->primaryConversionRate());
}

QString inTaxCurrencyString(const std::shared_ptr<ZVBRDocument> &document, const ZVBRTax &tax, const Decimal &amount)
{
    const auto converted = inTaxCurrency(document, tax, amount);
    if (!converted)
        return formatted(document, amount);
    return ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(tax.currencyCode()).stringFromNumber(*converted);
}

QString plainDecimal(const Decimal &value)
{
    // Trailing zeros are dropped only after a decimal point, e.g. "12.500" gives "12.5" and
    // "8.000" gives "8", while "100" stays "100".
    QString text = value.toString();
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

using Computed = std::function<QVariant(const std::shared_ptr<GWEstimate> &)>;

const QHash<QString, Computed> &computedKeys()
{
    // Wraps a free function into a formatted string in the document currency.
    auto string = [](Decimal (*value)(const std::shared_ptr<GWEstimate> &)) {
        return [value](const std::shared_ptr<GWEstimate> &estimate) -> QVariant {
            return formatted(documentOf(estimate), value(estimate));
        };
    };
    // Calls a document member function on a fresh document and formats its result.
    auto documentString = [](Decimal (ZVBRDocument::*value)()) {
        return [value](const std::shared_ptr<GWEstimate> &estimate) -> QVariant {
            const auto document = documentOf(estimate);
            return formatted(document, ((*document).*value)());
        };
    };
    // Gives the raw unformatted decimal, for templates that calculate with it.
    auto number = [](Decimal (*value)(const std::shared_ptr<GWEstimate> &)) {
        return [value](const std::shared_ptr<GWEstimate> &estimate) -> QVariant { return toVariant(value(estimate)); };
    };
    // Each entry takes the estimate and builds what it needs from it; keys found here are
    // read-only through the setter below.
    static const QHash<QString, Computed> keys{
        {QStringLiteral("zvbrDocument"), [](const auto &e) { return KVC::wrap(documentOf(e)); }},
        {QStringLiteral("zvbrExtendedLineItems"), [](const auto &e) { return wrappedLines(zvbrExtendedLineItems(e)); }},
        {QStringLiteral("zvbrTimeBasedLineItems"), [](const auto &e) { return wrappedLines(documentOf(e)->timeBasedLineItems()); }},
        {QStringLiteral("zvbrNonTimeBasedLineItems"),
         [](const auto &e) { return wrappedLines(documentOf(e)->nonTimeBasedLineItems()); }},
        {QStringLiteral("zvbrSalesCurrencyFormatter"),
         [](const auto &e) {
             return ZVBRReportValueFormatter::wrap(
                 ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(documentOf(e)->currencyCode()));
         }},
        {QStringLiteral("zvbrUnitsTotalForTimeBasedLineItems"), number(zvbrUnitsTotalForTimeBasedLineItems)},
        {QStringLiteral("zvbrSubtotalForTimeBasedLineItems"), number(zvbrSubtotalForTimeBasedLineItems)},
        {QStringLiteral("zvbrSubtotalForNonTimeBasedLineItems"), number(zvbrSubtotalForNonTimeBasedLineItems)},
        {QStringLiteral("zvbrCostOfGoodsTotal"), number(zvbrCostOfGoodsTotal)},
        {QStringLiteral("zvbrCostOfGoodsSubtotal"), number(zvbrCostOfGoodsSubtotal)},
        {QStringLiteral("zvbrCostOfGoodsTaxTotal"), number(zvbrCostOfGoodsTaxTotal)},
        {QStringLiteral("zvbrSubtotalString"), documentString(&ZVBRDocument::subtotal)},
        {QStringLiteral("zvbrTaxTotalString"), documentString(&ZVBRDocument::taxTotal)},
        {QStringLiteral("zvbrTotalString"), documentString(&ZVBRDocument::total)},
        {QStringLiteral("zvbrOutstandingBalanceString"), documentString(&ZVBRDocument::outstandingBalance)},
        {QStringLiteral("zvbrPaymentTotalString"),
         [](const auto &e) {
             const auto document = documentOf(e);
             return QVariant(formatted(document, document->paymentTotal()));
         }},
        {QStringLiteral("zvbrSubtotalForTimeBasedLineItemsString"), string(zvbrSubtotalForTimeBasedLineItems)},
        {QStringLiteral("zvbrSubtotalForNonTimeBasedLineItemsString"), string(zvbrSubtotalForNonTimeBasedLineItems)},
        {QStringLiteral("zvbrCostOfGoodsTotalString"), string(zvbrCostOfGoodsTotal)},
        {QStringLiteral("zvbrCostOfGoodsSubtotalString"), string(zvbrCostOfGoodsSubtotal)},
        {QStringLiteral("zvbrCostOfGoodsTaxTotalString"), string(zvbrCostOfGoodsTaxTotal)},
        {QStringLiteral("zvbrUnitsTotalForTimeBasedLineItemsString"),
         [](const auto &e) { return QVariant(zvbrUnitsTotalForTimeBasedLineItemsString(e)); }},
        {QStringLiteral("zvbrTaxSummaries"), [](const auto &e) { return QVariant(zvbrTaxSummaries(e)); }},
        {QStringLiteral("zvbrReportSummary"), [](const auto &e) { return QVariant(zvbrReportSummary(e)); }},
        {QStringLiteral("zvbrAddressBlocks"), [](const auto &e) { return QVariant(zvbrAddressBlocks(e)); }},
        {QStringLiteral("zvbrLineItemGroups"), [](const auto &e) { return QVariant(zvbrLineItemGroups(e)); }},
        {QStringLiteral("zvbrLineItemsByProductGrouping"),
         [](const auto &e) { return QVariant(zvbrLineItemsByProductGrouping(e)); }},
    };
    return keys;
}

} // namespace

void zvbrRegisterEstimateReportKeys()
{
    DLPObject::registerCategoryKeys(
        QStringLiteral("Estimate"), Owner,
        [](const DLPObject &record, const QString &key, bool *handled) -> QVariant {
            *handled = false;
            // Clearing handled first lets keys this code does not answer fall through to the
            // estimate's other categories; the length check rejects the bare prefix.
            if (!key.startsWith(QLatin1String("zvbr")) || key.size() < 5)
                return {};
            const auto estimate = estimateOf(record);
            if (!estimate)
                return {};
            // A computed key counts as handled even when it yields nothing, so no other category
            // answers it.
            if (const auto computed = computedKeys().constFind(key); computed != computedKeys().cend()) {
                *handled = true;
                // An estimate whose document cannot be had (another user deleted it while
                // it was being printed) has no figures to work out.
                if (!estimate->objectContext() || !documentOf(estimate))
                    return {};
                return (*computed)(estimate);
            }
            const auto document = documentOf(estimate);
            if (!document)
                return {};
            // Forwarded keys are handled only when the document gives a valid value; otherwise the
            // lookup falls through.
            const QVariant value = document->valueForKey(documentKey(key));
            *handled = value.isValid();
            return value;
        },
        [](DLPObject &record, const QVariant &value, const QString &key, bool *handled) {
            *handled = false;
            // Computed keys have no setter, so writes to them are refused here.
            if (!key.startsWith(QLatin1String("zvbr")) || computedKeys().contains(key))
                return false;
            const auto document = documentOf(estimateOf(record));
            if (!document)
                return false;
            *handled = document->setValueForKey(value, documentKey(key));
            return *handled;
        });
}

Decimal zvbrUnitsTotalForTimeBasedLineItems(const std::shared_ptr<GWEstimate> &estimate)
{
    Decimal sum;
    // Sums the units unrounded, in the document's own line order.
    for (const auto &line : documentOf(estimate)->timeBasedLineItems())
        sum += line->units();
    return sum;
}

Decimal zvbrSubtotalForTimeBasedLineItems(const std::shared_ptr<GWEstimate> &estimate)
{
    return documentOf(estimate)->subtotalForTimeBasedLineItems();
}

Decimal zvbrSubtotalForNonTimeBasedLineItems(const std::shared_ptr<GWEstimate> &estimate)
{
    return documentOf(estimate)->subtotalForNonTimeBasedLineItems();
}

Decimal zvbrCostOfGoodsTotal(const std::shared_ptr<GWEstimate> &estimate)
{
    Decimal sum;
    for (const auto &line : zvbrExtendedLineItems(estimate))
        sum += line->costOfGoodsTotal();
    return sum;
}

Decimal zvbrCostOfGoodsSubtotal(const std::shared_ptr<GWEstimate> &estimate)
{
    // Returns the same sum as the total.
    return zvbrCostOfGoodsTotal(estimate);
}

Decimal zvbrCostOfGoodsTaxTotal(const std::shared_ptr<GWEstimate> &)
{
    return Decimal(0);
}

QString zvbrUnitsTotalForTimeBasedLineItemsString(const std::shared_ptr<GWEstimate> &estimate)
{
    return QStringLiteral("%1 hr").arg(
        ZVBRLocalHelper::hoursStringForDecimalNumber(zvbrUnitsTotalForTimeBasedLineItems(estimate)));
}

Decimal zvbrTaxTotalForTaxID(const std::shared_ptr<GWEstimate> &estimate, const QVariant &taxID)
{
    const auto document = documentOf(estimate);
    // An estimate without a document gives zero.
    return document ? document->taxTotalForTaxID(taxID) : Decimal(0);
}

void addToZvbrPaymentAllocations(const std::shared_ptr<GWEstimate> &estimate, ZVBRPaymentAllocation &allocation)
{
    if (const auto document = documentOf(estimate))
        document->addToPaymentAllocations(allocation);
}

void removeFromZvbrPaymentAllocations(const std::shared_ptr<GWEstimate> &estimate, ZVBRPaymentAllocation *allocation)
{
    if (const auto document = documentOf(estimate))
        document->removeFromPaymentAllocations(allocation);
}

QString zvbrTaxTotalStringForTax(const std::shared_ptr<GWEstimate> &estimate, const ZVBRTax &tax)
{
    const auto document = documentOf(estimate);
    // A tax without an ID passes an invalid QVariant as the ID.
    return formatted(document, zvbrTaxTotalForTaxID(estimate, tax.taxID() ? QVariant(*tax.taxID()) : QVariant()));
}

QString zvbrTaxTotalStringInTaxCurrencyForTax(const std::shared_ptr<GWEstimate> &estimate, const ZVBRTax &tax)
{
    const auto document = documentOf(estimate);
    return inTaxCurrencyString(document, tax,
                               document->taxTotalForTaxID(tax.taxID() ? QVariant(*tax.taxID()) : QVariant()));
}

QString zvbrSubtotalStringInTaxCurrencyForTax(const std::shared_ptr<GWEstimate> &estimate, const ZVBRTax &tax)
{
    const auto document = documentOf(estimate);
    Decimal sum;
    for (const auto &line : document->lineItems()) {
        // The IDs are compared as decimals; lines without a tax ID, or a tax without one, add
        // nothing.
        const auto lineTax = decimalFromVariant(line->taxID());
        if (lineTax && tax.taxID() && *lineTax == Decimal(*tax.taxID()))
            sum += line->total();
    }
    return inTaxCurrencyString(document, tax, sum);
}

QString zvbrTaxCalculationStringForTax(const std::shared_ptr<GWEstimate> &estimate, const ZVBRTax &tax)
{
    const auto document = documentOf(estimate);
    // An empty string marks that no conversion line is needed.
    if (tax.currencyCode().isEmpty() || tax.currencyCode() == document->currencyCode())
        return QString();
    // What one unit of the tax's currency is in the document's, by the figures' own path.
    const auto taxUnit = inTaxCurrency(document, tax, Decimal(1));
    // A missing or non-positive conversion gives no line rather than a division by zero or a
    // negative rate.
    if (!taxUnit || taxUnit->sign() <= 0)
        return QString();
    // Inverts the converted unit, e.g. one document unit worth 0.8 tax units gives 1.25, rounded
    // to the document's rate places.
    const Decimal rate
        = ZVBRLocalHelper::decimalNumberHandlerWithScale(document->currencyRatePlaces())
              .round(Decimal(1) / *taxUnit);
    // A figure among the others: the locale's form, without trailing zeros.
    ZVBRNumberFormatter figure = ZVBRLocalHelper::currencyRateNumberFormatter();
    figure.setMaximumFractionDigits(document->currencyRatePlaces());
    figure.setMinimumFractionDigits(0);
    // With at most rate-places decimals and at least none, 1.2500 prints as "1.25".
    return QStringLiteral("Calculated at: 1 %1 = %2 %3")
        .arg(tax.currencyCode(), figure.stringFromNumber(rate), document->currencyCode());
}

QVariantList zvbrTaxSummaries(const std::shared_ptr<GWEstimate> &estimate)
{
    QVariantList summaries;
    // Each entry is built by the per-tax accessors, each of which builds its own document again.
    for (const auto &tax : documentOf(estimate)->appliedTaxes()) {
        summaries.append(QVariantMap{
            {QStringLiteral("name"), tax->name()},
            {QStringLiteral("rate"), plainDecimal(tax->rateAsWholeNumber())},
            {QStringLiteral("rateString"), ZVBRLocalHelper::percentString(tax->rateAsWholeNumber())},
            {QStringLiteral("currencyCode"), tax->currencyCode()},
            {QStringLiteral("taxTotalString"), zvbrTaxTotalStringForTax(estimate, *tax)},
            {QStringLiteral("taxTotalStringInTaxCurrency"), zvbrTaxTotalStringInTaxCurrencyForTax(estimate, *tax)},
            {QStringLiteral("subtotalStringInTaxCurrency"), zvbrSubtotalStringInTaxCurrencyForTax(estimate, *tax)},
            {QStringLiteral("calculationString"), zvbrTaxCalculationStringForTax(estimate, *tax)},
        });
    }
    return summaries;
}

namespace {

using LineEntry = std::function<QVariantMap(ZVBRLineItem &line)>;

// Runs of lines under one line-item grouping each, numbered across the runs.
QVariantList groupsOf(const std::shared_ptr<ZVBRDocument> &document, const QList<std::shared_ptr<ZVBRLineItem>> &lines,
                      const LineEntry &values)
{
    // Consecutive lines with the same grouping ID form one group, so a grouping that comes back
    // later opens a new group: IDs A, A, B, A give three groups numbered 1–2, 3 and 4.
    QVariantList groups;
    QVariantMap group;
    QVariantList entries;
    Decimal subtotal;
    QVariant currentID;
    bool first = true;
    // Closes the open group; with no entries it adds nothing, so an empty line list gives an empty
    // list.
    auto close = [&]() {
        if (entries.isEmpty())
            return;
        group.insert(QStringLiteral("lineItems"), entries);
        // The group subtotal is the sum of the unrounded line totals, formatted once.
        group.insert(QStringLiteral("subtotalString"), formatted(document, subtotal));
        groups.append(group);
        entries.clear();
        subtotal = Decimal(0);
    };
    qint64 number = 0;
    for (const auto &line : lines) {
        const QVariant groupingID = line->lineItemGroupingID();
        // The first flag makes the first line open a group even when its grouping ID is invalid
        // and so equals the still invalid current ID.
        if (first || groupingID != currentID) {
            close();
            const auto grouping = groupingID.isValid() ? line->lineItemGrouping() : nullptr;
            group = {{QStringLiteral("name"), grouping ? grouping->name() : QString()}};
            currentID = groupingID;
            first = false;
        }
        // The caller's printed values come first; "number", "lineItem" and "line" are then set
        // over any keys of the same names.
        QVariantMap entry = values ? values(*line) : QVariantMap();
        // Numbering runs on across groups rather than restarting in each one.
        entry.insert(QStringLiteral("number"), ++number);
        entry.insert(QStringLiteral("lineItem"), KVC::wrap(line->lineItem()));
        entry.insert(QStringLiteral("line"), KVC::wrap(line));
        entries.append(entry);
        subtotal += line->total();
    }
    close();
    return groups;
}

// The line's discount as a percentage with as many decimals as it takes for the printed
// figure to give back the discount amount (a discount typed as A$1,000.50 on 16,807.56 prints
// 5.9527 %, not 5.95 %, which comes to A$1,000.05); two at least, as the discount field shows.
QString printedDiscountString(ZVBRLineItem &line)
{
    // No discount prints as an empty string.
    const Decimal discount = line.discount();
    if (discount.isZero())
        return QString();
    const Decimal subtotal = line.subtotal();
    const Decimal amount = line.discountInDollars();
    constexpr int MostDecimals = 8;
    const int amountPlaces = ZVBRLocalHelper::placesForCurrencyCode(line.salesCurrencyCode());
    int decimals = 2;
    // Adds decimals until the rounded percentage gives back the amount, stopping at eight: a
    // discount of 12.346 on 200 with an amount of 24.69 fails at two places (12.35 gives 24.70)
    // and stops at three.
    while (decimals < MostDecimals
           && (subtotal * discount.rounded(decimals) / Decimal(100)).rounded(amountPlaces) != amount)
        ++decimals;
    // A minimum of no fraction digits drops trailing zeros, so 10.00 prints as "10 %".
    ZVBRNumberFormatter formatter;
    formatter.setMinimumFractionDigits(0);
    formatter.setMaximumFractionDigits(decimals);
    return formatter.stringFromNumber(discount.rounded(decimals)) + QStringLiteral(" %");
}

QVariantMap printedValues(ZVBRLineItem &line)
{
    // The worker's name is read through the key path "contact.name"; a missing worker or an
    // invalid date gives an empty variant.
    const auto worker = line.derivedActivityUser();
    const QDateTime date = line.derivedActivityDate();
    return {{QStringLiteral("name"), line.name()},
            {QStringLiteral("details"), line.details()},
            {QStringLiteral("idCode"), line.idCode()},
            {QStringLiteral("sku"), line.sku()},
            {QStringLiteral("notes"), line.notes()},
            {QStringLiteral("unitsString"), line.unitsString()},
            {QStringLiteral("salePriceString"), line.salePriceString()},
            {QStringLiteral("discount"), line.discount().isZero() ? QVariant() : toVariant(line.discount())},
            {QStringLiteral("discountString"), printedDiscountString(line)},
            {QStringLiteral("taxName"), line.taxName()},
            {QStringLiteral("totalString"), line.totalString()},
            {QStringLiteral("activityWorker"), worker ? worker->valueForKey(QStringLiteral("contact.name")) : QVariant()},
            {QStringLiteral("activityDate"), date.isValid() ? QVariant(date) : QVariant()}};
}

} // namespace

QVariantList zvbrLineItemGroups(const std::shared_ptr<GWEstimate> &estimate)
{
    const auto document = documentOf(estimate);
    // With no value function, the entries hold only the number and the two wrapped objects.
    return groupsOf(document, document->lineItems(), {});
}

QVariantMap zvbrReportSummary(const std::shared_ptr<GWEstimate> &estimate)
{
    const auto document = documentOf(estimate);
    // One list of lines serves both the groups and every sum, so the sums and the groups come from
    // the same lines.
    const auto lines = document->lineItems();
    const auto rounding = ZVBRLocalHelper::roundingHandlerForCurrencyCode(document->currencyCode());
    const auto round = [&rounding](const Decimal &value) { return rounding.round(value); };
    // The document's sums (subtotal of line totals, taxes, totals with taxes), each rounded
    // once, over the one list of lines.
    Decimal subtotal;
    Decimal taxTotal;
    Decimal total;
    QHash<qint64, Decimal> taxByID;
    // Line figures are summed unrounded; rounding happens once per total afterwards.
    for (const auto &line : lines) {
        subtotal += line->total();
        const Decimal tax = line->taxTotal();
        taxTotal += tax;
        total += line->totalIncludingTaxes();
        // Lines whose tax ID cannot be read as an integer add to the tax total but to no single
        // tax.
        if (const auto id = decimalFromVariant(line->taxID()); id && id->toInt64())
            taxByID[*id->toInt64()] += tax;
    }
    QVariantList taxes;
    for (const auto &tax : document->appliedTaxes()) {
        // A tax without an ID looks up -1, which no line uses, so it shows zero.
        const Decimal amount = round(taxByID.value(tax->taxID().value_or(-1)));
        QVariantMap summary{{QStringLiteral("name"), tax->name()},
                            {QStringLiteral("rate"), plainDecimal(tax->rateAsWholeNumber())},
                            {QStringLiteral("rateString"), ZVBRLocalHelper::percentString(tax->rateAsWholeNumber())},
                            {QStringLiteral("currencyCode"), tax->currencyCode()},
                            {QStringLiteral("taxTotalString"), formatted(document, amount)},
                            {QStringLiteral("taxTotalStringInTaxCurrency"), inTaxCurrencyString(document, *tax, amount)}};
        summary.insert(QStringLiteral("calculationString"), zvbrTaxCalculationStringForTax(estimate, *tax));
        taxes.append(summary);
    }
    // The payment total is used as given, not rounded.
    const Decimal paid = document->paymentTotal();
    // The balance rounds the total before subtracting and rounds again, e.g. a total of 110.004
    // and a payment of 50 give 60.00.
    return {{QStringLiteral("groups"), groupsOf(document, lines, printedValues)},
            {QStringLiteral("subtotalString"), formatted(document, round(subtotal))},
            {QStringLiteral("taxTotalString"), formatted(document, round(taxTotal))},
            {QStringLiteral("totalString"), formatted(document, round(total))},
            {QStringLiteral("taxSummaries"), taxes},
            {QStringLiteral("paymentTotal"), toVariant(paid)},
            {QStringLiteral("paymentTotalString"), formatted(document, paid)},
            {QStringLiteral("outstandingBalanceString"),
             formatted(document, round(round(total) - paid))}};
}

QVariantMap zvbrAddressBlocks(const std::shared_ptr<GWEstimate> &estimate)
{
    const auto document = documentOf(estimate);
    using Role = ZVBRDocument::AddressRole;
    using Field = ZVBRDocument::AddressField;
    // Builds one party's map; a missing party or attention person leaves its name empty.
    auto block = [&](Role role, const std::shared_ptr<DLPObject> &party, const std::shared_ptr<DLPObject> &attention) {
        QVariantMap values{
            {QStringLiteral("name"), party ? party->valueForKey(QStringLiteral("name")) : QVariant()},
            {QStringLiteral("attention"), attention ? attention->valueForKey(QStringLiteral("name")) : QVariant()},
        };
        // Each address key paired with the document field it reads for the given role.
        const struct
        {
            const char *key;
            Field field;
        } fields[] = {{"street", Field::Street}, {"city", Field::City}, {"state", Field::State},
                      {"postcode", Field::Postcode}, {"country", Field::Country}};
        for (const auto &f : fields)
            values.insert(QString::fromLatin1(f.key), document->addressLine(role, f.field));
        // City, state and postcode on one line, each printed when given: an address without
        // a city still shows its state and postcode.
        QStringList locality;
        // Empty parts are skipped, e.g. no city, state "VIC" and postcode "3000" give "VIC 3000".
        for (const char *key : {"city", "state", "postcode"})
            if (const QString part = values.value(QString::fromLatin1(key)).toString().trimmed(); !part.isEmpty())
                locality << part;
        values.insert(QStringLiteral("locality"), locality.join(QLatin1Char(' ')));
        return values;
    };
    // Each role pairs its own contact and attention person with that role's address lines.
    return {{QStringLiteral("recipient"), block(Role::Recipient, document->primaryContact(), document->primaryAttentionToPerson())},
            {QStringLiteral("billing"), block(Role::Billing, document->billingContact(), document->billingAttentionToPerson())},
            {QStringLiteral("shipping"),
             block(Role::Shipping, document->shippingContact(), document->shippingAttentionToPerson())}};
}
