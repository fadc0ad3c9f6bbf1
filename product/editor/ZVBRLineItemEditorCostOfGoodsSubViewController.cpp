/*
 * Edits a line's per-unit cost of goods and the currency that cost is counted in, and shows the
 * same cost in the sales currency beside it when the two currencies differ. viewDidLoad binds the
 * widgets, picks the heading and unit labels from the document type and product, fills the
 * currency pop-up and wires both controls to their handlers. viewWillAppear reads the line back
 * into the field and the pop-up, so both handlers call it after writing and only then call
 * notifyEditor. A figure that does not parse leaves the line unchanged and redraws the stored
 * value.
 */
#include "ZVBRLineItemEditorCostOfGoodsSubViewController.h"

#include "Alert+ZVBR.h"
#include "Decimal.h"
#include "PopUpButton+ZVBR.h"
#include "ZVBRCurrency.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRProductService.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

ZVBRLineItemEditorCostOfGoodsSubViewController::ZVBRLineItemEditorCostOfGoodsSubViewController(
    ZVBRLineItemEditorViewController *editor)
    : ZVBRLineItemEditorSubViewController(editor)
{ }

std::shared_ptr<ZVBRLineItemEditorCostOfGoodsSubViewController>
ZVBRLineItemEditorCostOfGoodsSubViewController::initForEditorViewController(
    ZVBRLineItemEditorViewController *editor)
{
    return std::make_shared<ZVBRLineItemEditorCostOfGoodsSubViewController>(editor);
}

// Outlets are resolved first because the lock state and labels below are applied to them. A locked
// line disables both the figure and the currency choice.
void ZVBRLineItemEditorCostOfGoodsSubViewController::viewDidLoad()
{
    ZVBRLineItemEditorSubViewController::viewDidLoad();
    m_headingLabel = outlet<QLabel>(QStringLiteral("headingLabel"));
    m_costOfGoodsTextField = outlet<QLineEdit>(QStringLiteral("costOfGoodsTextField"));
    m_currencyPopUp = outlet<QComboBox>(QStringLiteral("currencyPopUp"));
    m_perUnitStringTextField = outlet<QLabel>(QStringLiteral("perUnitStringTextField"));
    m_convertedPriceStringTextField
        = outlet<QLabel>(QStringLiteral("convertedPriceStringTextField"));
    m_convertedPricePerUnitStringTextField
        = outlet<QLabel>(QStringLiteral("convertedPricePerUnitStringTextField"));

    const bool locked = isLocked();
    m_costOfGoodsTextField->setEnabled(!locked);
    m_currencyPopUp->setEnabled(!locked);

    auto line = lineItem();
    auto product = line ? line->productService() : nullptr;
    // A supplier order's heading wins even for a service; any other document keeps the nib's
    // heading unless the product is a service.
    if (isSupplierOrder())
        m_headingLabel->setText(QStringLiteral("Buy Price"));
    else if (product && product->isService())
        m_headingLabel->setText(QStringLiteral("Cost of Service"));
    // "ea" is used without a product. A supplier order counts buying units and any other document
    // counts selling units, so a product bought by the box shows "/ box" after both the cost and
    // its converted value.
    QString unit = QStringLiteral("ea");
    if (product)
        unit = isSupplierOrder() ? product->buyingUnit() : product->sellingUnit();
    const QString perUnit = QStringLiteral("/ %1").arg(unit);
    m_perUnitStringTextField->setText(perUnit);
    m_convertedPricePerUnitStringTextField->setText(perUnit);

    // The pop-up is cleared first, so it holds only the items the helper adds.
    m_currencyPopUp->clear();
    ZVBRLocalHelper::addCurrencyMenuItemsToPopUpButton(m_currencyPopUp);

    // QComboBox::activated is emitted only on a user's choice, so the selection made in
    // viewWillAppear does not re-enter currencyPopUpAction.
    connectEndEditing(m_costOfGoodsTextField, [this] { controlTextDidEndEditing(); });
    connect(m_currencyPopUp, &QComboBox::activated, this, [this] { currencyPopUpAction(); });
}

void ZVBRLineItemEditorCostOfGoodsSubViewController::viewWillAppear()
{
    ZVBRLineItemEditorSubViewController::viewWillAppear();
    auto line = lineItem();
    // The field is null until the view has loaded, so a call made before that only runs the base
    // class.
    if (!line || !m_costOfGoodsTextField)
        return;
    const QString code = line->costOfGoodsCurrencyCode();
    showText(m_costOfGoodsTextField,
             ZVBRLocalHelper::numberFormatterForCurrencyCode(code, line->unitPricePlaces()).stringFromNumber(
                 line->costOfGoods()));
    zvbrSelectItemTitledOrAddInactive(m_currencyPopUp, code);
    showConvertedPrice();
}

// The line is used without a check, so this relies on viewWillAppear's guard. For a cost in EUR on
// a USD document, both labels show and the amount is costOfGoodsInSalesCurrency formatted as USD.
// When the codes match, both labels are hidden.
void ZVBRLineItemEditorCostOfGoodsSubViewController::showConvertedPrice()
{
    auto line = lineItem();
    const bool converted = line->costOfGoodsCurrencyCode() != line->salesCurrencyCode();
    m_convertedPriceStringTextField->setVisible(converted);
    m_convertedPricePerUnitStringTextField->setVisible(converted);
    if (converted)
        m_convertedPriceStringTextField->setText(
            ZVBRLocalHelper::numberFormatterForCurrencyCode(line->salesCurrencyCode(), line->unitPricePlaces())
                .stringFromNumber(line->costOfGoodsInSalesCurrency()));
}

QWidget *ZVBRLineItemEditorCostOfGoodsSubViewController::firstResponder()
{
    // The view is loaded first so that the field pointer is set before it is returned.
    loadViewIfNeeded();
    return m_costOfGoodsTextField;
}

void ZVBRLineItemEditorCostOfGoodsSubViewController::controlTextDidEndEditing()
{
    auto line = lineItem();
    if (!line)
        return;
    // The text is parsed with the formatter of the cost's own currency and places, the same
    // formatter viewWillAppear displays with.
    const auto cost = numberFromField(
        m_costOfGoodsTextField,
        ZVBRLocalHelper::numberFormatterForCurrencyCode(line->costOfGoodsCurrencyCode(), line->unitPricePlaces()));
    if (!cost) {
        viewWillAppear();
        return;
    }
    line->setCostOfGoods(*cost);
    viewWillAppear();
    notifyEditor();
}

// The figure is read before the currency changes, so it parses with the formatter of the currency
// it was typed in. If the line refuses the new code, an alert gives the refusal and the pop-up
// falls back to the stored code. Otherwise the number is stored again unchanged: 12.50 typed as
// EUR becomes 12.50 USD, and only the converted figure moves. Text that does not parse keeps the
// stored cost.
void ZVBRLineItemEditorCostOfGoodsSubViewController::currencyPopUpAction()
{
    auto line = lineItem();
    if (!line || refusedSinceLocked())
        return;
    const auto cost = numberFromField(
        m_costOfGoodsTextField,
        ZVBRLocalHelper::numberFormatterForCurrencyCode(line->costOfGoodsCurrencyCode(), line->unitPricePlaces()));
    const QString code = zvbrSelectedItemTitle(m_currencyPopUp);
    if (!line->setCostOfGoodsCurrencyCode(code)) {
        zvbrRunAlert(zvbrAlertWithTitle(QStringLiteral("Vendamo"),
                                        ZVBRCurrency::refusalForAmountsInCurrencyCode(code),
                                        {QStringLiteral("OK")}));
        viewWillAppear();
        return;
    }
    line->setCostOfGoods(cost ? *cost : line->costOfGoods());
    viewWillAppear();
    notifyEditor();
}
