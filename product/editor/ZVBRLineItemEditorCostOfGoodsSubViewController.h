#pragma once

#include "ZVBRLineItemEditorSubViewController.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;

// The line's cost of goods per unit in a currency of its own, with its value in the sales
// currency beside it when the two differ.
class ZVBRLineItemEditorCostOfGoodsSubViewController : public ZVBRLineItemEditorSubViewController
{
    Q_OBJECT
public:
    explicit ZVBRLineItemEditorCostOfGoodsSubViewController(
        ZVBRLineItemEditorViewController *editor);
    static std::shared_ptr<ZVBRLineItemEditorCostOfGoodsSubViewController>
    initForEditorViewController(ZVBRLineItemEditorViewController *editor);

    QWidget *firstResponder() override;
    void controlTextDidEndEditing();
    // The typed figure now counts in the chosen currency; it is not converted.
    void currencyPopUpAction();

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    void showConvertedPrice();

    QPointer<QLabel> m_headingLabel, m_perUnitStringTextField, m_convertedPriceStringTextField,
        m_convertedPricePerUnitStringTextField;
    QPointer<QLineEdit> m_costOfGoodsTextField;
    QPointer<QComboBox> m_currencyPopUp;
};
