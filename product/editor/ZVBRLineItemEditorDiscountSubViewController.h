/*
 * Declares the discount controller, whose one handler takes the field that finished editing.
 * ZeroSubtotalMessage is the alert shown when a non-zero amount is typed while the line's subtotal
 * is zero, since no percentage can then be derived from it.
 */
#pragma once

#include "ZVBRLineItemEditorSubViewController.h"

#include <QPointer>

class QLineEdit;

// The discount on the line's subtotal, entered as a percentage or as an amount.
class ZVBRLineItemEditorDiscountSubViewController : public ZVBRLineItemEditorSubViewController
{
    Q_OBJECT
public:
    static constexpr const char *ZeroSubtotalMessage
        = "A discount amount needs a subtotal above zero. Enter the discount as a percentage, or "
          "enter a price and quantity first.";

    explicit ZVBRLineItemEditorDiscountSubViewController(ZVBRLineItemEditorViewController *editor);
    static std::shared_ptr<ZVBRLineItemEditorDiscountSubViewController>
    initForEditorViewController(ZVBRLineItemEditorViewController *editor);

    QWidget *firstResponder() override;
    void controlTextDidEndEditing(QLineEdit *field);

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    QPointer<QLineEdit> m_percentageTextField, m_discountValueTextField;
};
