/*
 * Sets the line's discount either as a percentage or as an amount in the sales currency, and
 * stores both as one percentage number on the line. Both fields end editing in one handler, which
 * tells them apart by pointer, stores the value, re-reads both fields through viewWillAppear and
 * then calls notifyEditor. Text that does not parse only redraws the stored discount.
 */
#include "ZVBRLineItemEditorDiscountSubViewController.h"

#include "Alert+ZVBR.h"
#include "Decimal.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"

#include <QLineEdit>

ZVBRLineItemEditorDiscountSubViewController::ZVBRLineItemEditorDiscountSubViewController(
    ZVBRLineItemEditorViewController *editor)
    : ZVBRLineItemEditorSubViewController(editor)
{ }

std::shared_ptr<ZVBRLineItemEditorDiscountSubViewController>
ZVBRLineItemEditorDiscountSubViewController::initForEditorViewController(
    ZVBRLineItemEditorViewController *editor)
{
    return std::make_shared<ZVBRLineItemEditorDiscountSubViewController>(editor);
}

void ZVBRLineItemEditorDiscountSubViewController::viewDidLoad()
{
    ZVBRLineItemEditorSubViewController::viewDidLoad();
    m_percentageTextField = outlet<QLineEdit>(QStringLiteral("percentageTextField"));
    m_discountValueTextField = outlet<QLineEdit>(QStringLiteral("discountValueTextField"));
    // Each field is captured by value in its own lambda, so the handler learns which of the two
    // finished.
    for (QLineEdit *field : {m_percentageTextField.data(), m_discountValueTextField.data()}) {
        field->setEnabled(!isLocked());
        connectEndEditing(field, [this, field] { controlTextDidEndEditing(field); });
    }
}

void ZVBRLineItemEditorDiscountSubViewController::viewWillAppear()
{
    ZVBRLineItemEditorSubViewController::viewWillAppear();
    auto line = lineItem();
    if (!line || !m_percentageTextField)
        return;
    // The line keeps the discount as a percentage number (10 for 10 %).
    showText(m_percentageTextField, percentString(line->discount() / Decimal(100)));
    // The amount is the line's discountInDollars, shown with the sales currency's default
    // formatter, the same one the handler parses with.
    showText(m_discountValueTextField,
             ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(line->salesCurrencyCode())
                 .stringFromNumber(line->discountInDollars()));
}

QWidget *ZVBRLineItemEditorDiscountSubViewController::firstResponder()
{
    loadViewIfNeeded();
    return m_percentageTextField;
}

void ZVBRLineItemEditorDiscountSubViewController::controlTextDidEndEditing(QLineEdit *field)
{
    auto line = lineItem();
    if (!line)
        return;
    if (field == m_percentageTextField) {
        const auto fraction = fractionFromPercentString(field->text());
        if (!fraction) {
            viewWillAppear();
            return;
        }
        // A fraction of 0.1 from "10 %" is stored as 10.
        line->setDiscount(*fraction * Decimal(100));
    } else {
        const auto amount = numberFromField(
            field,
            ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(line->salesCurrencyCode()));
        if (!amount) {
            viewWillAppear();
            return;
        }
        const Decimal subtotal = line->subtotal();
        if (subtotal.isZero()) {
            // No percentage follows from an amount of nothing: the discount stays as it is.
            if (!amount->isZero())
                zvbrRunAlert(zvbrAlertWithMessage(QString::fromLatin1(ZeroSubtotalMessage)));
            viewWillAppear();
            return;
        }
        // The amount becomes a percentage of the subtotal: 15 off a subtotal of 150 stores 15 /
        // 150 × 100 = 10. A zero amount on a zero subtotal returns without an alert.
        line->setDiscount(*amount / subtotal * Decimal(100));
    }
    viewWillAppear();
    notifyEditor();
}
