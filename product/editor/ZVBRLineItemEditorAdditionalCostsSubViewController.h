#pragma once

#include "ZVBRLineItemEditorSubViewController.h"

#include <QPointer>

class QComboBox;
class QLineEdit;

// Additional costs (freight) of the line, in a currency of their own.
class ZVBRLineItemEditorAdditionalCostsSubViewController
    : public ZVBRLineItemEditorSubViewController
{
    Q_OBJECT
public:
    explicit ZVBRLineItemEditorAdditionalCostsSubViewController(
        ZVBRLineItemEditorViewController *editor);
    static std::shared_ptr<ZVBRLineItemEditorAdditionalCostsSubViewController>
    initForEditorViewController(ZVBRLineItemEditorViewController *editor);

    QWidget *firstResponder() override;
    void controlTextDidEndEditing();
    // The user corrects the currency of what they typed: the figure stays, its converted
    // amount in the sales currency changes.
    void currencyPopUpAction();

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    QPointer<QLineEdit> m_additionalCostTextField;
    QPointer<QComboBox> m_currencyPopUp;
};
