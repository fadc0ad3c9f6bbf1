/*
 * Drives the Buying tab. viewDidLoad fetches the widgets, fills the currency pop-up, builds a
 * currency formatter and wires each text field to one end-of-editing handler. refresh runs
 * whenever the tab appears and reloads every control from the product. An edit is written to the
 * product when the field's editing ends, and the field is then redrawn from the stored value. The
 * supplier and breakpoint sub-views live in container views and are replaced on each refresh: the
 * supplier one is made only for a non-service, the breakpoint one only while the checkbox is on.
 */
#include "ZVBRProductEditBuyingViewController.h"

#include "NumberReader.h"
#include "PopUpButton+ZVBR.h"
#include "TextField+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "ZVBRContainerView.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRProductEditBuyingBreakpointSubViewController.h"
#include "ZVBRProductEditBuyingSupplierSubViewController.h"
#include "ZVBRProductEditFields.h"
#include "ZVBRProductService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

ZVBRProductEditBuyingViewController::ZVBRProductEditBuyingViewController(
    std::shared_ptr<ZVBRProductService> product)
    : m_product(std::move(product))
{ }

std::shared_ptr<ZVBRProductEditBuyingBreakpointSubViewController>
ZVBRProductEditBuyingViewController::breakpointViewController() const
{
    // Returns null before viewDidLoad, when the container is empty, or when its content is a
    // controller of another type.
    return m_breakpointContainerView
        ? std::dynamic_pointer_cast<ZVBRProductEditBuyingBreakpointSubViewController>(
            m_breakpointContainerView->contentViewController())
        : nullptr;
}

std::shared_ptr<ZVBRProductEditBuyingSupplierSubViewController>
ZVBRProductEditBuyingViewController::supplierViewController() const
{
    return m_supplierContainerView
        ? std::dynamic_pointer_cast<ZVBRProductEditBuyingSupplierSubViewController>(
            m_supplierContainerView->contentViewController())
        : nullptr;
}

void ZVBRProductEditBuyingViewController::viewDidLoad()
{
    m_buyingUnitsTextField = outlet<QLineEdit>(QStringLiteral("buyingUnitsTextField"));
    m_sellingUnitsTextField = outlet<QLineEdit>(QStringLiteral("sellingUnitsTextField"));
    m_unitConversionTextField = outlet<QLineEdit>(QStringLiteral("unitConversionTextField"));
    m_unitConversionBuyLabel = outlet<QLabel>(QStringLiteral("unitConversionBuyLabel"));
    m_unitConversionSellLabel = outlet<QLabel>(QStringLiteral("unitConversionSellLabel"));
    m_currencyPopUp = outlet<QComboBox>(QStringLiteral("currencyPopUp"));
    m_buyPriceTextField = outlet<QLineEdit>(QStringLiteral("buyPriceTextField"));
    m_buyPriceUnitsLabel = outlet<QLabel>(QStringLiteral("buyPriceUnitsLabel"));
    m_breakpointCheckBox = outlet<QCheckBox>(QStringLiteral("breakpointCheckBox"));
    m_additionalCostsTextField = outlet<QLineEdit>(QStringLiteral("additionalCostsTextField"));
    m_additionalCostsUnitLabel = outlet<QLabel>(QStringLiteral("additionalCostsUnitLabel"));
    m_breakpointContainerView
        = outlet<ZVBRContainerView>(QStringLiteral("breakpointContainerView"));
    m_supplierContainerView = outlet<ZVBRContainerView>(QStringLiteral("supplierContainerView"));

    m_currencyPopUp->clear();
    ZVBRLocalHelper::addCurrencyMenuItemsToPopUpButton(m_currencyPopUp);
    // The formatter follows the product's currency, and currencyPopUpAction rebuilds it whenever
    // the currency changes.
    m_currencyNumberFormatter
        = ZVBRLocalHelper::unitPriceNumberFormatterForCurrencyCode(m_product->currencyCode());

    for (QLineEdit *field :
         {m_buyingUnitsTextField, m_sellingUnitsTextField, m_unitConversionTextField,
          m_buyPriceTextField, m_additionalCostsTextField})
        connect(field, &QLineEdit::editingFinished, this,
                [this, field] { controlTextDidEndEditing(field); });
    connect(m_currencyPopUp, &QComboBox::activated, this, [this] { currencyPopUpAction(); });
    connect(m_breakpointCheckBox, &QCheckBox::clicked, this,
            [this] { breakpointCheckBoxAction(); });
}

void ZVBRProductEditBuyingViewController::viewWillAppear()
{
    refresh();
}

void ZVBRProductEditBuyingViewController::refresh()
{
    view();
    zvbrSelectItemTitledOrAddInactive(m_currencyPopUp, m_product->currencyCode());
    // A service gets no supplier part, and for other products create may also return nullptr. A
    // new sub-view is made on each refresh, so it reads the product afresh.
    if (m_product->isService())
        m_supplierContainerView->setContentViewController(nullptr);
    else
        m_supplierContainerView->setContentViewController(
            ZVBRProductEditBuyingSupplierSubViewController::create(m_product));
    m_buyingUnitsTextField->setText(m_product->buyingUnit());
    m_sellingUnitsTextField->setText(m_product->sellingUnit());
    zvbrShowDecimal(m_unitConversionTextField, m_product->unitConversionValue());
    showPrices();
    // This runs after the supplier sub-view is set, so that sub-view's unit label is filled too.
    updateUnitLabels();
    m_breakpointCheckBox->setChecked(m_product->useBreakpointBuyPricing());
    // The action is called directly because setChecked does not emit clicked. The call stores the
    // flag back and builds or drops the breakpoint sub-view.
    breakpointCheckBoxAction();
}

void ZVBRProductEditBuyingViewController::showPrices()
{
    zvbrShowDecimal(m_buyPriceTextField, m_product->buyPrice(), &m_currencyNumberFormatter);
    zvbrShowDecimal(m_additionalCostsTextField, m_product->plussage(), &m_currencyNumberFormatter);
}

void ZVBRProductEditBuyingViewController::updateUnitLabels()
{
    const QString buying = m_product->buyingUnit();
    m_unitConversionBuyLabel->setText(QStringLiteral("1 %1 =").arg(buying));
    m_unitConversionSellLabel->setText(m_product->sellingUnit());
    m_buyPriceUnitsLabel->setText(QStringLiteral("per %1").arg(buying));
    m_additionalCostsUnitLabel->setText(QStringLiteral("per %1").arg(buying));
    if (const auto supplier = supplierViewController())
        supplier->refreshUnitLabels();
}

void ZVBRProductEditBuyingViewController::controlTextDidEndEditing(QLineEdit *field)
{
    // Leaving a field untouched stores nothing, so a rounded display never overwrites the
    // stored figure.
    if (!field->isModified())
        return;
    // The flag is cleared so that a later editingFinished without new typing, such as focus
    // leaving after Return, stores nothing.
    field->setModified(false);
    const QString text = field->text();
    // Text that is no number stores nothing and is told; the field shows the stored value again.
    std::optional<Decimal> value;
    if (field == m_buyingUnitsTextField) {
        m_product->setBuyingUnit(text);
        // The unit names appear in several labels and in the supplier sub-view, so all of them are
        // redrawn.
        updateUnitLabels();
    } else if (field == m_sellingUnitsTextField) {
        m_product->setSellingUnit(text);
        updateUnitLabels();
    } else if (field == m_unitConversionTextField) {
        // The unit conversion is read with a plain reader. The prices are read with the currency
        // formatter's reader, so text in the currency format reads back.
        if (zvbrReadNumberField(field, NumberReader(), &value))
            m_product->setUnitConversionValue(value);
        // The field is redrawn whether or not reading succeeded, so rejected text gives way to the
        // stored value.
        zvbrShowDecimal(m_unitConversionTextField, m_product->unitConversionValue());
    } else if (field == m_buyPriceTextField) {
        if (zvbrReadNumberField(field, m_currencyNumberFormatter.reader(), &value))
            m_product->setBuyPrice(value);
        // showPrices redraws both price fields, which also reformats the field that was not
        // edited.
        showPrices();
    } else if (field == m_additionalCostsTextField) {
        if (zvbrReadNumberField(field, m_currencyNumberFormatter.reader(), &value))
            m_product->setPlussage(value);
        showPrices();
    }
}

void ZVBRProductEditBuyingViewController::currencyPopUpAction()
{
    const QString code = zvbrSelectedItemTitle(m_currencyPopUp);
    // An item with no title changes nothing.
    if (code.isEmpty())
        return;
    // The amounts are not converted: the same figures now count in the new currency.
    m_product->setCurrencyCode(code);
    m_currencyNumberFormatter
        = ZVBRLocalHelper::unitPriceNumberFormatterForCurrencyCode(m_product->currencyCode());
    m_buyPriceTextField->clear();
    m_additionalCostsTextField->clear();
    showPrices();
    // The breakpoint sub-view, if there is one, is refreshed so its rows are shown again after the
    // currency change.
    if (const auto breakpoints = breakpointViewController())
        breakpoints->refresh();
}

void ZVBRProductEditBuyingViewController::breakpointCheckBoxAction()
{
    const bool on = m_breakpointCheckBox->isChecked();
    // Each call with the box checked builds a fresh sub-view and discards any earlier one.
    // Unchecking drops the sub-view.
    m_product->setUseBreakpointBuyPricing(on);
    m_breakpointContainerView->setContentViewController(
        on ? zvbrViewControllerFromNIB<ZVBRProductEditBuyingBreakpointSubViewController>(m_product)
           : nullptr);
}
