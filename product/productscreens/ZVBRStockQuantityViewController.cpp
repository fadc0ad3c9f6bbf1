/*
 * Sets up the stock-quantity screen as a paged product list of the StockQuantity kind with five
 * columns: product code, name, selling unit, stock on hand and reorder threshold. The two figure
 * columns are right-aligned.
 */
#include "ZVBRStockQuantityViewController.h"

namespace {
QList<ZVBRProductListTableModel::Column> quantityColumns()
{
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    return {{QStringLiteral("idCode"), QStringLiteral("Product Code")},
            {QStringLiteral("name"), QStringLiteral("Name")},
            {QStringLiteral("sellingUnit"), QStringLiteral("Unit")},
            {QStringLiteral("stockQuantity"), QStringLiteral("In Stock"), right},
            {QStringLiteral("thresholdQuantity"), QStringLiteral("Reorder Threshold"), right}};
}
} // namespace

ZVBRStockQuantityViewController::ZVBRStockQuantityViewController()
    : ZVBRPagedProductListViewController(Kind::StockQuantity, quantityColumns())
{
    setTitle(QStringLiteral("Stock Quantities"));
}
