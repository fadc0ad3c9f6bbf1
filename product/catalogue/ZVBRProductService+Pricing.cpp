// Pricing of ZVBRProductService: cost per buying and selling unit, markup, sale price with
// and without quantity breakpoints, built-product costs and currency conversion.
#include "ZVBRProductService.h"

#include "GWProductService.h"
#include "Logging.h"
#include "ZVBRCurrency.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRProductServiceContext.h"
#include "ZVBRRoundingHandler.h"

namespace {

const Decimal kHundred(100);
const Decimal kPercent = Decimal::fromParts(1, -2);

// Products whose component cost is being computed on this thread, outermost first.
thread_local QList<qint64> t_costingChain;

struct ChainLink
{
    explicit ChainLink(qint64 id) { t_costingChain.append(id); }
    ~ChainLink() { t_costingChain.removeLast(); }
};

// The products a built product is made of (a component leading back into the chain left
// out), with the quantity of each.
QList<std::pair<std::shared_ptr<ZVBRProductService>, Decimal>>
componentsOf(const QVariantList &rows, DLPObjectContext *context)
{
    QList<std::pair<std::shared_ptr<ZVBRProductService>, Decimal>> components;
    for (const QVariant &row : rows) {
        const QVariantMap entry = row.toMap();
        const auto rowQuantity = decimalFromVariant(entry.value(QStringLiteral("quantity")));
        const auto componentID = decimalFromVariant(entry.value(QStringLiteral("productID")));
        const auto id = componentID ? componentID->truncatedToInt64() : std::nullopt;
        if (!id || !rowQuantity || rowQuantity->sign() <= 0)
            continue;
        if (t_costingChain.contains(*id)) {
            HLOG(QStringLiteral("error: product %1 is its own component").arg(*id));
            continue;
        }
        if (auto component = ZVBRProductService::initWithProductServiceID(*id, context))
            components.append({component, *rowQuantity});
    }
    return components;
}

// A cost per selling unit above 0 that the price rounding makes 0 (a large conversion) is
// kept exact: the markup is solved and the price read against the same cost, so a price set
// on the product reads back as set instead of as nothing.
Decimal costKeptAboveZero(const Decimal &exact, const Decimal &rounded)
{
    return rounded.isZero() && exact.sign() > 0 ? exact : rounded;
}

} // namespace

Decimal ZVBRProductService::roundedPrice(const Decimal &value) const
{
    return roundedPrice(value, currencyCode());
}

Decimal ZVBRProductService::roundedPrice(const Decimal &value, const QString &currencyCode) const
{
    ZVBRProductServiceContext route(objectContext());
    return ZVBRLocalHelper::unitPriceRoundingHandlerForCurrencyCode(currencyCode).round(value);
}

// ---- Buy price and plussage ----

Decimal ZVBRProductService::buyPrice()
{
    return wholeBuyPrice().value_or(Decimal(0));
}

std::optional<Decimal> ZVBRProductService::wholeBuyPrice()
{
    Decimal price;
    if (isBuiltProduct()) {
        const auto cost = componentCostForQuantity(Decimal(1));
        if (!cost)
            return std::nullopt;
        price = *cost;
    } else if (!isBought() && isProduct()) {
        price = Decimal(0);
    } else if (const auto stored = storedDecimal("cogsBaseCurrencyValue")) {
        price = *stored;
    } else {
        // Products made before the plug-in kept their cost on the host record, in the
        // primary currency.
        price = m_productService->costOfGoods();
        if (m_objectData.contains(QStringLiteral("cogsBaseCurrencyCode")))
            store("cogsBaseCurrencyCode", QVariant());
    }
    return roundedPrice(price);
}

void ZVBRProductService::setBuyPrice(const std::optional<Decimal> &price)
{
    const Decimal value = price && price->sign() > 0 ? *price : Decimal(0);
    if (value.sign() > 0 && !isBought())
        m_objectData.insert(QStringLiteral("isBought"), true);
    m_objectData.insert(QStringLiteral("cogsBaseCurrencyValue"), toVariant(value));
    dropMarkupOrFixedPrice();
    saveToConnectorMap();
}

// A product with no cost sells at a fixed price and has no markup; one with a cost sells by
// markup and keeps no fixed price.
void ZVBRProductService::dropMarkupOrFixedPrice()
{
    if (costOfGoodsPerBuyingUnit().sign() <= 0) {
        m_objectData.remove(QStringLiteral("salesMarkupPercentage"));
        m_objectData.insert(QStringLiteral("useBreakpointPricing"), false);
    } else {
        m_objectData.remove(QStringLiteral("cachedSalePrice"));
    }
}

Decimal ZVBRProductService::plussage()
{
    if (!isBuiltProduct() && !isBought())
        return Decimal(0);
    return roundedPrice(storedDecimal("plussageValue").value_or(Decimal(0)));
}

void ZVBRProductService::setPlussage(const std::optional<Decimal> &plussage)
{
    if (plussage && plussage->sign() > 0)
        m_objectData.insert(QStringLiteral("plussageValue"), toVariant(*plussage));
    else
        m_objectData.remove(QStringLiteral("plussageValue"));
    dropMarkupOrFixedPrice();
    saveToConnectorMap();
}

std::optional<Decimal> ZVBRProductService::buyPriceInDefaultCurrency()
{
    const auto price = wholeBuyPrice();
    return price ? priceInCurrency(*price, ZVBRCurrency::primaryCurrencyCode()) : std::nullopt;
}

Decimal ZVBRProductService::costOfGoodsPerBuyingUnit()
{
    return roundedPrice(buyPrice() + plussage());
}

Decimal ZVBRProductService::costOfGoodsPerSellingUnit()
{
    const Decimal cost = costOfGoodsPerBuyingUnit() / unitConversionValue();
    return costKeptAboveZero(cost, roundedPrice(cost));
}

// ---- Markup and sale price ----

std::optional<Decimal> ZVBRProductService::salesMarkupPercentage()
{
    if (costOfGoodsPerBuyingUnit().sign() <= 0)
        return std::nullopt;
    if (!storedDecimal("salesMarkupPercentage")) {
        const Decimal hostCost = m_productService->costOfGoods();
        if (hostCost.sign() > 0) {
            const Decimal markup = m_productService->profit() / hostCost * kHundred;
            store("salesMarkupPercentage", toVariant(markup));
            return markup;
        }
    }
    return storedDecimal("salesMarkupPercentage").value_or(Decimal(0));
}

void ZVBRProductService::setSalesMarkupPercentage(const std::optional<Decimal> &markup)
{
    storeDecimal("salesMarkupPercentage", markup);
}

std::optional<Decimal> ZVBRProductService::salesMarkupDecimal()
{
    const auto markup = salesMarkupPercentage();
    return markup ? std::optional<Decimal>(*markup * kPercent) : std::nullopt;
}

Decimal ZVBRProductService::salePrice()
{
    if (costOfGoodsPerBuyingUnit().sign() <= 0)
        return roundedPrice(storedDecimal("cachedSalePrice").value_or(Decimal(0)));
    const Decimal cost = costOfGoodsPerSellingUnit();
    return roundedPrice(cost * salesMarkupDecimal().value_or(Decimal(0)) + cost);
}

void ZVBRProductService::setSalePrice(const std::optional<Decimal> &price)
{
    const Decimal value = price.value_or(Decimal(0));
    const Decimal costPerBuyingUnit = costOfGoodsPerBuyingUnit();
    if (costPerBuyingUnit.sign() <= 0) {
        store("cachedSalePrice", toVariant(value));
        return;
    }
    // Above 0 however large the conversion: the cost the price is read against.
    const Decimal cost = costOfGoodsPerSellingUnit();
    setSalesMarkupPercentage((value / cost - Decimal(1)) * kHundred);
}

// ---- Breakpoints ----

// The value of the last row whose quantity is at most `quantity` (rows sorted ascending);
// `base` below the first row. Rows without a quantity or a value take no part.
std::optional<Decimal> ZVBRProductService::breakpointValue(const QVariantList &rows, const char *valueKey,
                                                           const Decimal &quantity, std::optional<Decimal> base)
{
    for (const QVariant &row : rows) {
        const QVariantMap entry = row.toMap();
        const auto rowQuantity = decimalFromVariant(entry.value(QStringLiteral("quantity")));
        if (!rowQuantity)
            continue;
        if (quantity < *rowQuantity)
            break;
        if (const auto value = decimalFromVariant(entry.value(QLatin1String(valueKey))))
            base = value;
    }
    return base;
}

Decimal ZVBRProductService::buyPriceForBuyingUnitQuantity(const Decimal &quantity)
{
    if (isBuiltProduct())
        return componentCostForQuantity(quantity).value_or(Decimal(0));
    std::optional<Decimal> price = buyPrice();
    if (useBreakpointBuyPricing())
        price = breakpointValue(buyPricingData(), "buyPrice", quantity, price);
    return roundedPrice(price.value_or(Decimal(0)));
}

std::optional<Decimal> ZVBRProductService::salesMarkupPercentageForQuantity(const Decimal &quantity)
{
    const std::optional<Decimal> markup = salesMarkupPercentage();
    if (!useBreakpointSalePricing())
        return markup;
    return breakpointValue(salePricingData(), "markup", quantity, markup);
}

Decimal ZVBRProductService::costOfGoodsForSellingUnitQuantity(const Decimal &quantity)
{
    Decimal price = buyPrice();
    const Decimal conversion = unitConversionValue();
    if (includeBreakpointBuyPricingInSalePriceCalculation()) {
        const Decimal wholeBuyingUnits = (quantity / conversion).rounded(0, Decimal::RoundingMode::Down);
        if (wholeBuyingUnits >= Decimal(1))
            price = buyPriceForBuyingUnitQuantity(wholeBuyingUnits);
    }
    const Decimal cost = (price + plussage()) / conversion;
    return costKeptAboveZero(cost, roundedPrice(cost));
}

std::optional<Decimal>
ZVBRProductService::costOfGoodsInPrimaryCurrencyForSellingUnitQuantity(const Decimal &quantity)
{
    return priceInCurrency(costOfGoodsForSellingUnitQuantity(quantity),
                           ZVBRCurrency::primaryCurrencyCode());
}

Decimal ZVBRProductService::salePriceForQuantity(const Decimal &quantity)
{
    if (!useBreakpointSalePricing() && !includeBreakpointBuyPricingInSalePriceCalculation())
        return salePrice();
    const Decimal cost = costOfGoodsForSellingUnitQuantity(quantity);
    const auto markup = salesMarkupPercentageForQuantity(quantity);
    // No markup means the cost is nothing: the product sells at its fixed price.
    if (!markup)
        return salePrice();
    return roundedPrice(cost * *markup * kPercent + cost);
}

std::optional<Decimal>
ZVBRProductService::salePriceInPrimaryCurrencyForQuantity(const Decimal &quantity)
{
    return priceInCurrency(salePriceForQuantity(quantity), ZVBRCurrency::primaryCurrencyCode());
}

std::optional<Decimal> ZVBRProductService::salePriceForQuantity(const Decimal &quantity,
                                                                const QString &currencyCode)
{
    return priceInCurrency(salePriceForQuantity(quantity), currencyCode);
}

std::optional<Decimal> ZVBRProductService::salePriceForCurrencyCode(const QString &currencyCode)
{
    return priceInCurrency(salePrice(), currencyCode);
}

std::optional<Decimal> ZVBRProductService::priceInCurrency(const Decimal &price,
                                                           const QString &currencyCode)
{
    const QString ownCode = this->currencyCode();
    ZVBRProductServiceContext route(objectContext());
    const auto converted = ZVBRCurrency::convertedAmount(price, ownCode, currencyCode);
    return converted ? std::optional<Decimal>(roundedPrice(*converted, currencyCode)) : std::nullopt;
}

// ---- Built products ----

std::optional<Decimal> ZVBRProductService::componentCostForQuantity(const Decimal &quantity)
{
    const ChainLink link(m_productService->primaryKey());
    Decimal total;
    for (const auto &[component, rowQuantity] : componentsOf(builtProductData(), objectContext())) {
        const auto cost
            = component->costOfGoodsInPrimaryCurrencyForSellingUnitQuantity(rowQuantity * quantity);
        // Adding a line of this product is refused with the reason (refusalForPricing); the
        // cost is not given rather than one that leaves a part out.
        if (!cost)
            return std::nullopt;
        total += *cost * rowQuantity;
    }
    return roundedPrice(total);
}

QString ZVBRProductService::refusalForPricing() const
{
    QString refusal = ZVBRCurrency::refusalForAmountsInCurrencyCode(currencyCode());
    if (!refusal.isEmpty() || !isBuiltProduct())
        return refusal;
    const ChainLink link(m_productService->primaryKey());
    for (const auto &component : componentsOf(builtProductData(), objectContext())) {
        refusal = component.first->refusalForPricing();
        if (!refusal.isEmpty())
            return refusal;
    }
    return refusal;
}

// ---- Formatting ----

ZVBRNumberFormatter ZVBRProductService::currencyFormatter()
{
    ZVBRProductServiceContext route(objectContext());
    return ZVBRLocalHelper::unitPriceNumberFormatterForCurrencyCode(currencyCode());
}

QString ZVBRProductService::buyPriceString()
{
    const auto price = wholeBuyPrice();
    return price ? currencyFormatter().stringFromNumber(*price) : QString();
}

QString ZVBRProductService::plussageString()
{
    return currencyFormatter().stringFromNumber(plussage());
}
