/*
 * Specialises the shared breakpoint table to the product's sale breakpoints. Its rows of quantity
 * and markup are read from, and written to, the product's SaleBreakpoints list. A read-only sale
 * price column is computed for each row. The sale prices are formatted in the product's currency,
 * and that formatter is rebuilt before each refresh.
 */
#include "ZVBRProductEditSellingBreakpointSubViewController.h"

#include "ZVBRLocalHelper.h"
#include "ZVBRProductService.h"

#include <QWidget>

ZVBRProductEditSellingBreakpointSubViewController::
    ZVBRProductEditSellingBreakpointSubViewController(std::shared_ptr<ZVBRProductService> product)
    : ZVBRProductEditBreakpointSubViewController(std::move(product))
{ }

void ZVBRProductEditSellingBreakpointSubViewController::viewDidLoad()
{
    // The base class sets up the table first; the title is set on the loaded view afterwards.
    ZVBRProductEditBreakpointSubViewController::viewDidLoad();
    view()->setProperty("title", QStringLiteral("Markups by quantity of selling units"));
}

void ZVBRProductEditSellingBreakpointSubViewController::willRefresh()
{
    m_formatter
        = ZVBRLocalHelper::unitPriceNumberFormatterForCurrencyCode(product()->currencyCode());
}

QList<ZVBRKeyedTableModel::Column> ZVBRProductEditSellingBreakpointSubViewController::valueColumns()
{
    // Markup is editable and shown as a percentage. The sale price column is not editable, and its
    // values pass through m_formatter, so a value that is not a decimal shows blank.
    return {{QStringLiteral("markup"), QStringLiteral("Markup (%)"), true,
             ZVBRKeyedTableModel::percentFormat()},
            {QStringLiteral("salePrice"), QStringLiteral("Sale price"), false,
             [this](const QVariant &value) {
                 const auto number = decimalFromVariant(value);
                 return number ? m_formatter.stringFromNumber(*number) : QString();
             }}};
}

QVariant ZVBRProductEditSellingBreakpointSubViewController::computedValue(int row,
                                                                          const QString &identifier)
{
    if (identifier != QLatin1String("salePrice"))
        return {};
    // A row with no quantity is priced as quantity 0.
    const auto quantity
        = decimalFromVariant(tableData().at(row).toMap().value(QStringLiteral("quantity")));
    return QVariant::fromValue(product()->salePriceForQuantity(quantity.value_or(Decimal(0))));
}

QVariantList ZVBRProductEditSellingBreakpointSubViewController::rowsFromProduct() const
{
    return product()->salePricingData();
}

ZVBRProductService::RowList ZVBRProductEditSellingBreakpointSubViewController::rowList() const
{
    return ZVBRProductService::RowList::SaleBreakpoints;
}

QVariantMap ZVBRProductEditSellingBreakpointSubViewController::newRow() const
{
    // Without a cost there is no markup to copy; the row starts at 0 %.
    return {{QStringLiteral("quantity"), QVariant::fromValue(Decimal(0))},
            {QStringLiteral("markup"),
             QVariant::fromValue(product()->salesMarkupPercentage().value_or(Decimal(0)))}};
}

QList<int> ZVBRProductEditSellingBreakpointSubViewController::rowsToRemove(
    const QList<int> &selectedRows) const
{
    // One row per press.
    return selectedRows.isEmpty() ? QList<int> {} : QList<int> {selectedRows.first()};
}

NumberReader ZVBRProductEditSellingBreakpointSubViewController::readerForColumn(const QString &identifier) const
{
    // Only the markup column accepts a percent sign; every other column reads a plain number.
    NumberReader reader;
    if (identifier == QLatin1String("markup"))
        reader.acceptingPercent();
    return reader;
}
