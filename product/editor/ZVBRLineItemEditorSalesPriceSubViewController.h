#pragma once

#include "ZVBRLineItemEditorSubViewController.h"

#include <QPointer>

class QLabel;
class QLineEdit;

// The sale price per unit in the document's sales currency. Not on supplier orders.
class ZVBRLineItemEditorSalesPriceSubViewController : public ZVBRLineItemEditorSubViewController
{
    Q_OBJECT
public:
    explicit ZVBRLineItemEditorSalesPriceSubViewController(
        ZVBRLineItemEditorViewController *editor);
    // nullptr on a supplier order.
    static std::shared_ptr<ZVBRLineItemEditorSalesPriceSubViewController>
    initForEditorViewController(ZVBRLineItemEditorViewController *editor);

    QWidget *firstResponder() override;
    void controlTextDidEndEditing();

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    QPointer<QLineEdit> m_salesPriceTextField;
    QPointer<QLabel> m_unitTypeStringTextField;
};
