/*
 * Runs the Selling tab: markup, sale price, selling unit, suggested units, tax exemption, and
 * whether sale prices follow breakpoints. refresh fills the fields each time the tab appears, and
 * a field is stored only when an edit ends with a change. Markup and sale price are redisplayed
 * together after either one is edited. Turning breakpoints on loads the breakpoint table into the
 * container view, and that table is refreshed after each stored edit so its computed sale prices
 * follow.
 */
#include "ZVBRProductEditSellingViewController.h"

#include "NumberReader.h"
#include "TextField+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "ZVBRContainerView.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRProductEditFields.h"
#include "ZVBRProductEditSellingBreakpointSubViewController.h"
#include "ZVBRProductService.h"

#include <QCheckBox>
#include <QLineEdit>

ZVBRProductEditSellingViewController::ZVBRProductEditSellingViewController(
    std::shared_ptr<ZVBRProductService> product)
    : m_product(std::move(product))
{ }

std::shared_ptr<ZVBRProductEditSellingBreakpointSubViewController>
ZVBRProductEditSellingViewController::breakpointViewController() const
{
    // Returns null before the view is loaded, when the container is empty, or when it holds some
    // other controller.
    return m_breakpointContainerView
        ? std::dynamic_pointer_cast<ZVBRProductEditSellingBreakpointSubViewController>(
            m_breakpointContainerView->contentViewController())
        : nullptr;
}

void ZVBRProductEditSellingViewController::viewDidLoad()
{
    m_markupTextField = outlet<QLineEdit>(QStringLiteral("markupTextField"));
    m_salePriceTextField = outlet<QLineEdit>(QStringLiteral("salePriceTextField"));
    m_sellingUnitTextField = outlet<QLineEdit>(QStringLiteral("sellingUnitTextField"));
    m_suggestedUnitsTextField = outlet<QLineEdit>(QStringLiteral("suggestedUnitsTextField"));
    m_taxExemptCheckBox = outlet<QCheckBox>(QStringLiteral("taxExemptCheckBox"));
    m_breakpointPricingCheckBox = outlet<QCheckBox>(QStringLiteral("breakpointPricingCheckBox"));
    m_breakpointContainerView
        = outlet<ZVBRContainerView>(QStringLiteral("breakpointContainerView"));

    // editingFinished fires on Return or when the field loses focus, so values are stored once per
    // edit, not on every keystroke.
    for (QLineEdit *field : {m_markupTextField, m_salePriceTextField, m_sellingUnitTextField,
                             m_suggestedUnitsTextField})
        connect(field, &QLineEdit::editingFinished, this,
                [this, field] { controlTextDidEndEditing(field); });
    connect(m_taxExemptCheckBox, &QCheckBox::clicked, this, [this] { taxExemptCheckBoxAction(); });
    connect(m_breakpointPricingCheckBox, &QCheckBox::clicked, this,
            [this] { breakpointPricingCheckBoxAction(); });
}

void ZVBRProductEditSellingViewController::viewWillAppear()
{
    refresh();
}

void ZVBRProductEditSellingViewController::refresh()
{
    // The returned view is unused; the call is made before any outlet is read.
    view();
    showMarkup();
    // The formatter is rebuilt from the current currency before showSalePrice uses it.
    m_salePriceFormatter
        = ZVBRLocalHelper::unitPriceNumberFormatterForCurrencyCode(m_product->currencyCode());
    showSalePrice();
    m_sellingUnitTextField->setText(m_product->sellingUnit());
    m_taxExemptCheckBox->setChecked(m_product->isTaxExempt());
    zvbrShowDecimal(m_suggestedUnitsTextField, m_product->units());
    // A disabled box still shows what is stored, and its table with it.
    m_breakpointPricingCheckBox->setChecked(m_product->useBreakpointSalePricing());
    // Writes the stored flag back with its own value, then rebuilds the breakpoint table, or
    // empties the container when the flag is off.
    breakpointPricingCheckBoxAction();
}

void ZVBRProductEditSellingViewController::showMarkup()
{
    // Without a cost a markup means nothing: the price is a fixed one.
    const bool hasCost = m_product->costOfGoodsPerBuyingUnit() > Decimal(0);
    // A cost of 0 disables the markup field and the breakpoint box and shows the not-applicable
    // placeholder; a cost of 5 enables both.
    m_markupTextField->setEnabled(hasCost);
    m_breakpointPricingCheckBox->setEnabled(hasCost);
    if (hasCost) {
        m_markupTextField->setPlaceholderText(QString());
        // The markup solved from a price is a quotient: the field shows a percentage's two
        // places at most, as percentString does, and the product keeps every digit.
        ZVBRNumberFormatter percent;
        percent.setMinimumFractionDigits(0);
        percent.setMaximumFractionDigits(2);
        // A stored 33.3333 shows as 33.33, and 50 shows as 50.
        zvbrShowDecimal(m_markupTextField, m_product->salesMarkupPercentage(), &percent);
    } else {
        m_markupTextField->clear();
        m_markupTextField->setPlaceholderText(QString::fromLatin1(NotApplicablePlaceholder));
    }
    // Clearing the modified flag means that leaving the field without typing stores nothing.
    m_markupTextField->setModified(false);
}

void ZVBRProductEditSellingViewController::showSalePrice()
{
    zvbrShowDecimal(m_salePriceTextField, m_product->salePrice(), &m_salePriceFormatter);
    m_salePriceTextField->setModified(false);
}

void ZVBRProductEditSellingViewController::controlTextDidEndEditing(QLineEdit *field)
{
    // An unchanged field returns early, so a redisplayed value, such as a markup cut to two
    // places, is never written back.
    if (!field->isModified())
        return;
    field->setModified(false);
    const QString text = field->text();
    // A number field stores what it reads whole; other text stores nothing, is told, and the
    // field shows the stored value again.
    std::optional<Decimal> value;
    if (field == m_markupTextField) {
        if (zvbrReadNumberField(field, NumberReader().acceptingPercent(), &value))
            m_product->setSalesMarkupPercentage(value);
        // Both fields are redisplayed from the product, since a stored markup or price can change
        // what the other shows.
        showMarkup();
        showSalePrice();
    } else if (field == m_salePriceTextField) {
        if (zvbrReadNumberField(field, m_salePriceFormatter.reader(), &value))
            m_product->setSalePrice(value.value_or(Decimal(0)));
        showMarkup();
        showSalePrice();
    } else if (field == m_sellingUnitTextField) {
        m_product->setSellingUnit(text);
    } else if (field == m_suggestedUnitsTextField) {
        if (zvbrReadNumberField(field, NumberReader(), &value))
            m_product->setUnits(value.value_or(Decimal(0)));
        zvbrShowDecimal(m_suggestedUnitsTextField, m_product->units());
    }
    // The breakpoint table's sale price column is computed from the product, so the table is
    // refreshed after any edit that reaches this point.
    if (const auto breakpoints = breakpointViewController())
        breakpoints->refresh();
}

void ZVBRProductEditSellingViewController::taxExemptCheckBoxAction()
{
    m_product->setIsTaxExempt(m_taxExemptCheckBox->isChecked());
}

void ZVBRProductEditSellingViewController::breakpointPricingCheckBoxAction()
{
    const bool on = m_breakpointPricingCheckBox->isChecked();
    m_product->setUseBreakpointSalePricing(on);
    // A new table controller is created each time the box is on, even if one is already shown;
    // turning the box off removes it.
    m_breakpointContainerView->setContentViewController(
        on ? zvbrViewControllerFromNIB<ZVBRProductEditSellingBreakpointSubViewController>(m_product)
           : nullptr);
}
