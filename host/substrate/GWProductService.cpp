/*
 * Implements the catalogue item. Sale price is derived from cost plus profit, and setting it
 * rewrites profit. The five extra text fields share one key pattern, and computed keys expose the
 * type and the price.
 */
#include "GWProductService.h"

#include "GWLargeData.h"
#include "GWLineItem.h"
#include "GWResourceLargeData.h"

DLP_TO_ONE_IMPL(GWProductService, GWResourceLargeData, image, setImage, "image")
DLP_TO_ONE_IMPL(GWProductService, GWLargeData, comment, setComment, "comment")
DLP_TO_MANY_IMPL(GWProductService, GWLineItem, lineItems, "lineItems")

Decimal GWProductService::salePrice() const
{
    return costOfGoods() + profit();
}

void GWProductService::setSalePrice(const Decimal &price)
{
    // Cost stays fixed and profit absorbs the change. With cost 30, setting price 50 stores profit
    // 20, and salePrice then gives 50 again.
    setProfit(price - costOfGoods());
}

QString GWProductService::extra(int number) const
{
    // Builds the key from the number; for example, 3 reads the key extra3.
    return textValue(QStringLiteral("extra%1").arg(number));
}

void GWProductService::setExtra(int number, const QString &value)
{
    setStoredValue(QStringLiteral("extra%1").arg(number), value);
}

QVariant GWProductService::derivedValueForKey(const QString &key, bool *handled) const
{
    *handled = true;
    if (key == QLatin1String("isProduct"))
        return isProduct();
    if (key == QLatin1String("isService"))
        return isService();
    if (key == QLatin1String("salePrice")) {
        // A decimal error from the addition gives a null variant instead of propagating.
        try {
            return QVariant::fromValue(salePrice());
        } catch (const DecimalError &) {
            return QVariant();
        }
    }
    return DLPObject::derivedValueForKey(key, handled);
}

bool GWProductService::setDerivedValueForKey(const QVariant &value, const QString &key,
                                             bool *handled)
{
    if (key == QLatin1String("salePrice")) {
        *handled = true;
        const auto price = decimalFromVariant(value);
        // A value that cannot be converted to a decimal is refused with false. handled stays true,
        // so the base class is not tried.
        if (!price)
            return false;
        setSalePrice(*price);
        return true;
    }
    return DLPObject::setDerivedValueForKey(value, key, handled);
}

void GWProductService::setupInitialValues()
{
    DLPObject::setupInitialValues();
    setTypeCode(Product);
    setActive(true);
    setUnits(Decimal(1));
    setCostOfGoods(Decimal(0));
    setProfit(Decimal(0));
}
