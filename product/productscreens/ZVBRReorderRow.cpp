#include "ZVBRReorderRow.h"

std::optional<ZVBRReorderRow> ZVBRReorderRow::make(const Decimal &onHand, const Decimal &onOrder,
                                                   const Decimal &pendingSales, const Decimal &threshold,
                                                   const Decimal &unitConversion, const Decimal &reorderQty)
{
    const Decimal net = onHand + onOrder - pendingSales;
    if (!(threshold > net))
        return std::nullopt;
    ZVBRReorderRow row;
    row.totalStockQuantity = onHand;
    row.pendingSupplierOrderQuantity = onOrder;
    row.pendingSalesQuantity = pendingSales;
    row.netQuantity = net;
    row.thresholdQuantity = threshold;
    row.requiredQuantity = threshold - net;
    const Decimal perBuyingUnit = unitConversion > Decimal() ? unitConversion : Decimal(1);
    row.requiredBuyingUnits = (row.requiredQuantity / perBuyingUnit).rounded(0, Decimal::RoundingMode::Up);
    row.suggestedBuyingUnits = row.requiredBuyingUnits > reorderQty ? row.requiredBuyingUnits : reorderQty;
    return row;
}
