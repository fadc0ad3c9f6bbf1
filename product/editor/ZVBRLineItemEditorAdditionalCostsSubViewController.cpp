/*
 * Edits a line's freight amount and its currency. viewWillAppear shows the freight using the
 * number formatter for the freight currency and selects that currency in the pop-up. Both actions
 * write to the line, then call viewWillAppear to show what was stored, and on success call
 * notifyEditor.
 */
#include "ZVBRLineItemEditorAdditionalCostsSubViewController.h"

#include "Alert+ZVBR.h"
#include "Decimal.h"
#include "PopUpButton+ZVBR.h"
#include "ZVBRCurrency.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"

#include <QComboBox>
#include <QLineEdit>

ZVBRLineItemEditorAdditionalCostsSubViewController::
    ZVBRLineItemEditorAdditionalCostsSubViewController(ZVBRLineItemEditorViewController *editor)
    : ZVBRLineItemEditorSubViewController(editor)
{ }

std::shared_ptr<ZVBRLineItemEditorAdditionalCostsSubViewController>
ZVBRLineItemEditorAdditionalCostsSubViewController::initForEditorViewController(
    ZVBRLineItemEditorViewController *editor)
{
    return std::make_shared<ZVBRLineItemEditorAdditionalCostsSubViewController>(editor);
}

void ZVBRLineItemEditorAdditionalCostsSubViewController::viewDidLoad()
{
    ZVBRLineItemEditorSubViewController::viewDidLoad();
    m_additionalCostTextField = outlet<QLineEdit>(QStringLiteral("additionalCostTextField"));
    m_currencyPopUp = outlet<QComboBox>(QStringLiteral("currencyPopUp"));
    m_additionalCostTextField->setEnabled(!isLocked());
    m_currencyPopUp->setEnabled(!isLocked());
    m_currencyPopUp->clear();
    ZVBRLocalHelper::addCurrencyMenuItemsToPopUpButton(m_currencyPopUp);
    // The amount is stored when editing ends, not on each keystroke.
    connectEndEditing(m_additionalCostTextField, [this] { controlTextDidEndEditing(); });
    connect(m_currencyPopUp, &QComboBox::activated, this, [this] { currencyPopUpAction(); });
}

void ZVBRLineItemEditorAdditionalCostsSubViewController::viewWillAppear()
{
    ZVBRLineItemEditorSubViewController::viewWillAppear();
    auto line = lineItem();
    if (!line || !m_additionalCostTextField)
        return;
    const QString code = line->freightCurrencyCode();
    showText(m_additionalCostTextField,
             ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(code).stringFromNumber(
                 line->freight()));
    // A currency code that is not in the menu is added as an inactive item so it still shows.
    zvbrSelectItemTitledOrAddInactive(m_currencyPopUp, code);
}

QWidget *ZVBRLineItemEditorAdditionalCostsSubViewController::firstResponder()
{
    loadViewIfNeeded();
    return m_additionalCostTextField;
}

void ZVBRLineItemEditorAdditionalCostsSubViewController::controlTextDidEndEditing()
{
    auto line = lineItem();
    if (!line)
        return;
    const auto freight = numberFromField(
        m_additionalCostTextField,
        ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(line->freightCurrencyCode()));
    // Text that does not parse is replaced by the stored freight, and nothing is written.
    if (!freight) {
        viewWillAppear();
        return;
    }
    line->setFreight(*freight);
    viewWillAppear();
    notifyEditor();
}

void ZVBRLineItemEditorAdditionalCostsSubViewController::currencyPopUpAction()
{
    auto line = lineItem();
    if (!line || refusedSinceLocked())
        return;
    // Read before the currency changes so that it can be put back afterwards.
    const Decimal figure = line->freight();
    const QString code = zvbrSelectedItemTitle(m_currencyPopUp);
    // A refused currency is explained in an alert, and the pop-up returns to the stored code.
    if (!line->setFreightCurrencyCode(code)) {
        zvbrRunAlert(zvbrAlertWithTitle(QStringLiteral("Vendamo"),
                                        ZVBRCurrency::refusalForAmountsInCurrencyCode(code),
                                        {QStringLiteral("OK")}));
        viewWillAppear();
        return;
    }
    // The line re-expresses the freight at the new rate when its currency changes; here the
    // user only corrects the currency of the typed figure, so the figure is put back.
    if (line->freight() != figure)
        line->setFreight(figure);
    viewWillAppear();
    notifyEditor();
}
