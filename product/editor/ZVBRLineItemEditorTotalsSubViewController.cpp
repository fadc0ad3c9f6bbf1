/*
 * Shows the line's money figures in read-only fields, each formatted for the line's sales
 * currency. viewDidLoad looks the fields up once and takes them out of editing and focus.
 * viewWillAppear rewrites every field from the line. The editor reaches it through refresh after a
 * quantity, cost, markup, price, discount, additional-cost or tax edit changes the line.
 */
#include "ZVBRLineItemEditorTotalsSubViewController.h"

#include "Decimal.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"

#include <QLineEdit>

ZVBRLineItemEditorTotalsSubViewController::ZVBRLineItemEditorTotalsSubViewController(
    ZVBRLineItemEditorViewController *editor)
    : ZVBRLineItemEditorSubViewController(editor)
{ }

std::shared_ptr<ZVBRLineItemEditorTotalsSubViewController>
ZVBRLineItemEditorTotalsSubViewController::initForEditorViewController(
    ZVBRLineItemEditorViewController *editor)
{
    return std::make_shared<ZVBRLineItemEditorTotalsSubViewController>(editor);
}

void ZVBRLineItemEditorTotalsSubViewController::viewDidLoad()
{
    ZVBRLineItemEditorSubViewController::viewDidLoad();
    m_subtotalTextField = outlet<QLineEdit>(QStringLiteral("subtotalTextField"));
    m_discountTextField = outlet<QLineEdit>(QStringLiteral("discountTextField"));
    m_additionalCostsTextField = outlet<QLineEdit>(QStringLiteral("additionalCostsTextField"));
    m_totalTextField = outlet<QLineEdit>(QStringLiteral("totalTextField"));
    m_taxesTextField = outlet<QLineEdit>(QStringLiteral("taxesTextField"));
    m_totalIncludingTaxesTextField
        = outlet<QLineEdit>(QStringLiteral("totalIncludingTaxesTextField"));
    for (QLineEdit *field : {m_subtotalTextField.data(), m_discountTextField.data(),
                             m_additionalCostsTextField.data(), m_totalTextField.data(),
                             m_taxesTextField.data(), m_totalIncludingTaxesTextField.data()}) {
        // NoFocus keeps these fields out of the tab chain, so the editor's orderTabStops passes
        // over them.
        field->setReadOnly(true);
        field->setFocusPolicy(Qt::NoFocus);
    }
}

void ZVBRLineItemEditorTotalsSubViewController::viewWillAppear()
{
    ZVBRLineItemEditorSubViewController::viewWillAppear();
    auto line = lineItem();
    // m_subtotalTextField stands for the set of fields looked up together in viewDidLoad; it is
    // null until the view has loaded.
    if (!line || !m_subtotalTextField)
        return;
    // A single formatter, chosen by the line's sales currency, serves every field, which is why
    // freight is read in the sales currency as well.
    const ZVBRNumberFormatter money
        = ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(line->salesCurrencyCode());
    m_subtotalTextField->setText(money.stringFromNumber(line->subtotal()));
    m_discountTextField->setText(money.stringFromNumber(line->discountInDollars()));
    m_additionalCostsTextField->setText(money.stringFromNumber(line->freightInSalesCurrency()));
    m_totalTextField->setText(money.stringFromNumber(line->total()));
    m_taxesTextField->setText(money.stringFromNumber(line->taxTotal()));
    m_totalIncludingTaxesTextField->setText(money.stringFromNumber(line->totalIncludingTaxes()));
}
