/*
 * Sets up a paged product list of the StockValuation kind and works out its two money columns
 * here. Unit cost is the row's converted buy price. Stock value multiplies the stock quantity at
 * the controller's warehouse by that price through the default rounding handler. Both values stay
 * empty when the row has no converted buy price. displayText formats either figure with a
 * formatter picked by column and passes every other column to the base class.
 */
#include "ZVBRStockValuationViewController.h"

#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRRoundingHandler.h"

namespace {
QList<ZVBRProductListTableModel::Column> valuationColumns()
{
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    return {{QStringLiteral("idCode"), QStringLiteral("Product Code")},
            {QStringLiteral("name"), QStringLiteral("Name")},
            {QStringLiteral("stockQuantity"), QStringLiteral("In Stock"), right},
            {QStringLiteral("convertedBuyPrice"), QStringLiteral("Unit Cost"), right},
            {QStringLiteral("stockValue"), QStringLiteral("Stock Value"), right}};
}
} // namespace

ZVBRStockValuationViewController::ZVBRStockValuationViewController()
    : ZVBRPagedProductListViewController(Kind::StockValuation, valuationColumns())
{
    setTitle(QStringLiteral("Stock Valuation"));
}

QVariant ZVBRStockValuationViewController::cellValue(const ZVBRProductListRow &row, const QString &identifier) const
{
    // An invalid QVariant for a missing price lets displayText show an empty cell instead of a
    // zero.
    if (identifier == QLatin1String("convertedBuyPrice"))
        return row.convertedBuyPrice ? QVariant::fromValue(*row.convertedBuyPrice) : QVariant();
    if (identifier == QLatin1String("stockValue")) {
        if (!row.convertedBuyPrice)
            return {};
        // The quantity is taken at warehouseID(), so the value follows the warehouse the list is
        // filtered to. For example, 12 in stock at a unit cost of 2.50 gives 30.00, as rounded by
        // the default handler.
        return QVariant::fromValue(ZVBRLocalHelper::defaultRoundingHandler().multiply(
            row.stockQuantity(warehouseID()), *row.convertedBuyPrice));
    }
    return ZVBRPagedProductListViewController::cellValue(row, identifier);
}

QString ZVBRStockValuationViewController::displayText(const ZVBRProductListRow &row,
                                                      const QString &identifier) const
{
    const bool unitCost = identifier == QLatin1String("convertedBuyPrice");
    if (unitCost || identifier == QLatin1String("stockValue")) {
        const auto amount = decimalFromVariant(cellValue(row, identifier));
        // No readable amount, such as for a row without a buy price, gives an empty cell and no
        // currency text.
        if (!amount)
            return QString();
        // An empty code: the primary currency the figures were converted into.
        const QString &code = row.buyPriceCurrencyCode;
        // The unit-cost column uses the unit-price formatter and the stock-value column uses the
        // currency's default formatter. Both are keyed on the row's buy-price currency code.
        const auto formatter = unitCost
            ? ZVBRLocalHelper::unitPriceNumberFormatterForCurrencyCode(code)
            : ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(code);
        return formatter.stringFromNumber(*amount);
    }
    return ZVBRPagedProductListViewController::displayText(row, identifier);
}
