/*
 * Publishes the plug-in's line values on host line items under keys that start with "zvbr", and
 * offers free functions that work on a host line through its ZVBRLineItem wrapper. The registered
 * getter turns the host record into a wrapper and looks the key up in a fixed table. Any key not
 * in the table goes to the wrapper's own key-value access, with the prefix stripped and the first
 * letter lowered. The setter sends every prefixed key that second way. Each entry point builds its
 * wrapper with zvbrLineItem and does nothing when it gets none.
 */
#include "GWLineItem+ZVBR.h"

#include "DLPObject.h"
#include "Decimal.h"
#include "GWLineItem.h"
#include "GWUser.h"
#include "KeyValueCoding.h"
#include "ZVBRCurrency.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRProductService.h"
#include "ZVBRReportValueFormatter.h"

#include <QHash>
#include <functional>

namespace {

const QString Owner = QStringLiteral("ZVBRReportAccessors");

std::shared_ptr<GWLineItem> lineOf(const DLPObject &record)
{
    // Relies on the record being owned by a shared_ptr, since shared_from_this needs that. A
    // record that is not a GWLineItem yields a null pointer.
    return std::dynamic_pointer_cast<GWLineItem>(std::const_pointer_cast<DLPObject>(record.shared_from_this()));
}

QVariant optionalDecimal(const std::optional<Decimal> &value)
{
    // An unset decimal becomes an invalid QVariant. Table keys are still reported as handled, so a
    // missing markup reads as empty rather than falling through to other readers.
    return value ? toVariant(*value) : QVariant();
}

QVariant currencyData(const std::shared_ptr<ZVBRCurrency> &currency)
{
    return currency ? QVariant(currency->objectData()) : QVariant();
}

using Getter = std::function<QVariant(ZVBRLineItem &)>;

// The line values its own key-value access leaves out.
const QHash<QString, Getter> &extraKeys()
{
    // This function-local static is built once, on the first lookup. Lookups are exact hash
    // matches, so a key must match in case as well, e.g. "zvbrMarkup" and not "zvbrmarkup".
    static const QHash<QString, Getter> keys{
        {QStringLiteral("zvbrLineItem"), [](ZVBRLineItem &l) { return KVC::wrap(l.shared_from_this()); }},
        {QStringLiteral("zvbrProductService"), [](ZVBRLineItem &l) { return KVC::wrap(l.productService()); }},
        {QStringLiteral("zvbrMarkup"), [](ZVBRLineItem &l) { return optionalDecimal(l.markup()); }},
        {QStringLiteral("zvbrEffectiveMargin"), [](ZVBRLineItem &l) { return optionalDecimal(l.effectiveMargin()); }},
        {QStringLiteral("zvbrCachedCostOfGoodsCurrencyRate"),
         [](ZVBRLineItem &l) { return toVariant(l.cachedCostOfGoodsCurrencyRate()); }},
        {QStringLiteral("zvbrCachedSalesCurrencyRate"), [](ZVBRLineItem &l) { return toVariant(l.cachedSalesCurrencyRate()); }},
        {QStringLiteral("zvbrCachedFreightCurrencyRate"),
         [](ZVBRLineItem &l) { return toVariant(l.cachedFreightCurrencyRate()); }},
        {QStringLiteral("zvbrCostOfGoodsCurrency"), [](ZVBRLineItem &l) { return currencyData(l.costOfGoodsCurrency()); }},
        {QStringLiteral("zvbrSalesCurrency"), [](ZVBRLineItem &l) { return currencyData(l.salesCurrency()); }},
        {QStringLiteral("zvbrFreightCurrency"), [](ZVBRLineItem &l) { return currencyData(l.freightCurrency()); }},
        {QStringLiteral("zvbrParentSalesOrderLineItemID"), [](ZVBRLineItem &l) { return l.parentSalesOrderLineItemID(); }},
        {QStringLiteral("zvbrInvoiceLineItemIDs"), [](ZVBRLineItem &l) { return QVariant(l.invoiceLineItemIDs()); }},
        {QStringLiteral("zvbrInvoiceLineItems"),
         [](ZVBRLineItem &l) {
             QVariantList list;
             for (const auto &line : l.invoiceLineItems())
                 list.append(KVC::wrap(line));
             return QVariant(list);
         }},
        {QStringLiteral("zvbrDerivedActivityID"), [](ZVBRLineItem &l) { return QVariant(l.derivedActivityID()); }},
        {QStringLiteral("zvbrDerivedActivity"), [](ZVBRLineItem &l) { return KVC::wrap(l.derivedActivity()); }},
        {QStringLiteral("zvbrDerivedActivityUserID"), [](ZVBRLineItem &l) { return l.derivedActivityUserID(); }},
        {QStringLiteral("zvbrDerivedActivityUser"), [](ZVBRLineItem &l) { return KVC::wrap(l.derivedActivityUser()); }},
        {QStringLiteral("zvbrSalesCurrencyFormatter"),
         [](ZVBRLineItem &l) {
             return ZVBRReportValueFormatter::wrap(ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(l.salesCurrencyCode()));
         }},
        {QStringLiteral("zvbrCostOfGoodsCurrencyFormatter"),
         [](ZVBRLineItem &l) {
             return ZVBRReportValueFormatter::wrap(
                 ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(l.costOfGoodsCurrencyCode()));
         }},
    };
    return keys;
}

QString lineKey(const QString &key)
{
    // Worked example: "zvbrSalePriceString" becomes "SalePriceString" after mid(4), then
    // "salePriceString". A bare "zvbr" gives an empty string, which the isEmpty guard leaves
    // untouched.
    QString plain = key.mid(4);
    if (!plain.isEmpty())
        plain[0] = plain.at(0).toLower();
    return plain;
}

} // namespace

void zvbrRegisterLineItemReportKeys()
{
    DLPObject::registerCategoryKeys(
        QStringLiteral("LineItem"), Owner,
        [](const DLPObject &record, const QString &key, bool *handled) -> QVariant {
            *handled = false;
            // A key without the prefix, or one that is only the prefix, returns with handled still
            // false, leaving it to other readers of the category.
            if (!key.startsWith(QLatin1String("zvbr")) || key.size() < 5)
                return {};
            const auto line = zvbrLineItem(lineOf(record));
            if (!line)
                return {};
            // Table keys are checked before the wrapper's own keys, so a table entry wins over a
            // wrapper key with the same stripped name.
            if (const auto extra = extraKeys().constFind(key); extra != extraKeys().cend()) {
                *handled = true;
                return (*extra)(*line);
            }
            // Handled follows validity, so a name the wrapper does not know lets other readers
            // answer. A known value that is itself invalid also reads as unhandled.
            const QVariant value = line->valueForKey(lineKey(key));
            *handled = value.isValid();
            return value;
        },
        [](DLPObject &record, const QVariant &value, const QString &key, bool *handled) {
            *handled = false;
            // Unlike the getter, there is no length check and no table lookup. Every prefixed key,
            // including the table's, goes to the wrapper's setter under its stripped name.
            if (!key.startsWith(QLatin1String("zvbr")))
                return false;
            const auto line = zvbrLineItem(lineOf(record));
            if (!line)
                return false;
            *handled = line->setValueForKey(value, lineKey(key));
            return *handled;
        });
}

std::shared_ptr<ZVBRLineItem> zvbrLineItem(const std::shared_ptr<GWLineItem> &lineItem)
{
    // Every helper below goes through this call and treats a null result as "no plug-in line".
    return ZVBRLineItem::initWithLineItem(lineItem);
}

std::shared_ptr<ZVBRProductService> zvbrProductService(const std::shared_ptr<GWLineItem> &lineItem)
{
    const auto line = zvbrLineItem(lineItem);
    // A line without a wrapper has no product.
    return line ? line->productService() : nullptr;
}

void addToZvbrInvoiceLineItemIDs(const std::shared_ptr<GWLineItem> &lineItem, const QVariant &lineItemID)
{
    if (const auto line = zvbrLineItem(lineItem))
        line->addToInvoiceLineItemIDs(lineItemID);
}

void removeFromZvbrInvoiceLineItemIDs(const std::shared_ptr<GWLineItem> &lineItem, const QVariant &lineItemID)
{
    if (const auto line = zvbrLineItem(lineItem))
        line->removeFromInvoiceLineItemIDs(lineItemID);
}

QString zvbrCurrencyCalculationString(const std::shared_ptr<GWLineItem> &lineItem)
{
    const auto line = zvbrLineItem(lineItem);
    return line ? line->currencyCalculationString() : QString();
}

void zvbrUpdateWithProductsPlusValuesForSupplierOrder(const std::shared_ptr<GWLineItem> &lineItem)
{
    const auto line = zvbrLineItem(lineItem);
    // The product is read only when a wrapper exists.
    const auto product = line ? line->productService() : nullptr;
    if (!product)
        return;
    // Both prices are the product's, in its currency; a currency without a rate leaves the
    // line as it was.
    if (!line->setCostOfGoods(product->buyPrice(), product->currencyCode())
        || !line->setSalesCurrencyCode(product->currencyCode()))
        return;
    // Runs only after both currency setters accepted the product's currency, so the sale price is
    // in that currency.
    line->setSalePrice(product->buyPrice());
}
