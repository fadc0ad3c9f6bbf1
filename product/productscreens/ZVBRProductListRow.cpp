#include "ZVBRProductListRow.h"

#include "NSString+ZVKF.h"

namespace {
Decimal decimalOf(const QVariant &value)
{
    if (value.canConvert<Decimal>() && value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>();
    return Decimal::fromString(value.toString()).value_or(Decimal());
}
} // namespace

Decimal ZVBRProductListRow::stockQuantity(const std::optional<qint64> &warehouseID) const
{
    if (!warehouseID)
        return totalStockQuantity;
    return decimalOf(stockData.value(QString::number(*warehouseID)));
}

std::optional<Decimal> ZVBRProductListRow::threshold(const std::optional<qint64> &warehouseID) const
{
    if (!warehouseID)
        return thresholdQuantity;
    const QVariant value = thresholdData.value(QString::number(*warehouseID));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return decimalOf(value);
}

QString ZVBRProductListRow::foldedForSearch(const QString &text)
{
    return zvkfFoldedForSearch(text);
}
