#include "ZVBRProductEditBuyingBreakpointSubViewController.h"

#include "ZVBRLocalHelper.h"
#include "ZVBRProductService.h"

#include <QCheckBox>

ZVBRProductEditBuyingBreakpointSubViewController::ZVBRProductEditBuyingBreakpointSubViewController(
    std::shared_ptr<ZVBRProductService> product)
    : ZVBRProductEditBreakpointSubViewController(std::move(product))
{ }

void ZVBRProductEditBuyingBreakpointSubViewController::viewDidLoad()
{
    ZVBRProductEditBreakpointSubViewController::viewDidLoad();
    view()->setProperty("title", QStringLiteral("Buy prices by quantity of buying units"));
    m_includeInSalesCalcCheckBox = outlet<QCheckBox>(QStringLiteral("includeInSalesCalcCheckBox"));
    connect(m_includeInSalesCalcCheckBox, &QCheckBox::clicked, this,
            [this] { includeInSalesCalcCheckBoxAction(); });
}

void ZVBRProductEditBuyingBreakpointSubViewController::willRefresh()
{
    m_formatter
        = ZVBRLocalHelper::unitPriceNumberFormatterForCurrencyCode(product()->currencyCode());
    m_includeInSalesCalcCheckBox->setChecked(
        product()->includeBreakpointBuyPricingInSalePriceCalculation());
}

// Buy prices break at quantities of buying units, as pricing reads them.
QString ZVBRProductEditBuyingBreakpointSubViewController::quantityUnit() const
{
    return product()->buyingUnit();
}

QList<ZVBRKeyedTableModel::Column> ZVBRProductEditBuyingBreakpointSubViewController::valueColumns()
{
    return {{QStringLiteral("buyPrice"), QStringLiteral("Buy price"), true,
             [this](const QVariant &value) {
                 const auto number = decimalFromVariant(value);
                 return number ? m_formatter.stringFromNumber(*number) : QString();
             }}};
}

QVariantList ZVBRProductEditBuyingBreakpointSubViewController::rowsFromProduct() const
{
    return product()->buyPricingData();
}

ZVBRProductService::RowList ZVBRProductEditBuyingBreakpointSubViewController::rowList() const
{
    return ZVBRProductService::RowList::BuyBreakpoints;
}

QVariantMap ZVBRProductEditBuyingBreakpointSubViewController::newRow() const
{
    return {{QStringLiteral("quantity"), QVariant::fromValue(Decimal(0))},
            {QStringLiteral("buyPrice"), QVariant::fromValue(product()->buyPrice())}};
}

QList<int>
ZVBRProductEditBuyingBreakpointSubViewController::rowsToRemove(const QList<int> &selectedRows) const
{
    return selectedRows;
}

void ZVBRProductEditBuyingBreakpointSubViewController::includeInSalesCalcCheckBoxAction()
{
    product()->setIncludeBreakpointBuyPricingInSalePriceCalculation(
        m_includeInSalesCalcCheckBox->isChecked());
}

NumberReader ZVBRProductEditBuyingBreakpointSubViewController::readerForColumn(const QString &identifier) const
{
    return identifier == QLatin1String("buyPrice") ? m_formatter.reader() : NumberReader();
}
