/*
 * Derives a line's price figures from its stored cost, profit, units and discount, and exposes
 * them by key. A DecimalError during derivation becomes an invalid value.
 */
#include "GWLineItem.h"

#include "GWEstimate.h"
#include "GWOpportunity.h"
#include "GWProductService.h"

DLP_TO_ONE_IMPL(GWLineItem, GWEstimate, estimate, setEstimate, "estimate")
DLP_TO_ONE_IMPL(GWLineItem, GWOpportunity, opportunity, setOpportunity, "opportunity")
DLP_TO_ONE_IMPL(GWLineItem, GWProductService, productService, setProductService, "productService")

Decimal GWLineItem::salePrice() const
{
    return costOfGoods() + profit();
}

void GWLineItem::setSalePrice(const Decimal &price)
{
    // The cost stays fixed. With costOfGoods 30, a sale price of 60 stores a profit of 30.
    setProfit(price - costOfGoods());
}

Decimal GWLineItem::discountInDollars() const
{
    // Example: cost 30 and profit 20 give salePrice 50. With units 2 and discount 10 this is 50 ×
    // 2 × 10 ÷ 100 = 10, and total then gives 100 − 10 = 90.
    return salePrice() * units() * discount() / Decimal(100);
}

Decimal GWLineItem::total() const
{
    return salePrice() * units() - discountInDollars();
}

QVariant GWLineItem::derivedValueForKey(const QString &key, bool *handled) const
{
    *handled = true;
    // On error, handled stays true.
    try {
        if (key == QLatin1String("salePrice"))
            return QVariant::fromValue(salePrice());
        if (key == QLatin1String("discountInDollars"))
            return QVariant::fromValue(discountInDollars());
        if (key == QLatin1String("total"))
            return QVariant::fromValue(total());
    } catch (const DecimalError &) {
        return QVariant();
    }
    return DLPObject::derivedValueForKey(key, handled);
}

bool GWLineItem::setDerivedValueForKey(const QVariant &value, const QString &key, bool *handled)
{
    if (key == QLatin1String("salePrice")) {
        *handled = true;
        const auto price = decimalFromVariant(value);
        // A value that does not convert to a Decimal is rejected, and profit keeps its value.
        if (!price)
            return false;
        setSalePrice(*price);
        return true;
    }
    return DLPObject::setDerivedValueForKey(value, key, handled);
}

void GWLineItem::setupInitialValues()
{
    // These defaults give one unit with no discount and zero cost and profit, so a new line totals
    // zero.
    DLPObject::setupInitialValues();
    setUnits(Decimal(1));
    setDiscount(Decimal(0));
    setCostOfGoods(Decimal(0));
    setProfit(Decimal(0));
    setTypeCode(2);
    setUseTax1Bool(false);
    setTax1(Decimal(0));
    setUseTax2Bool(false);
    setTax2(Decimal(0));
}
