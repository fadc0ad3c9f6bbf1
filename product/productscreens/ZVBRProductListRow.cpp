#include "ZVBRProductListRow.h"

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
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_SpacingCombining
            || c.category() == QChar::Mark_Enclosing)
            continue;
        folded.append(c);
    }
    return folded.toCaseFolded();
}
