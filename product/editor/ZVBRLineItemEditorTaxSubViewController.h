/*
 * Declares the tax panel, which the editor makes through initForEditorViewController and whose
 * pop-up is offered as the panel's focus target.
 */
#pragma once

#include "ZVBRLineItemEditorSubViewController.h"

#include <QPointer>

class QComboBox;

// The line's tax: purchase taxes on a supplier order, sales taxes elsewhere.
class ZVBRLineItemEditorTaxSubViewController : public ZVBRLineItemEditorSubViewController
{
    Q_OBJECT
public:
    explicit ZVBRLineItemEditorTaxSubViewController(ZVBRLineItemEditorViewController *editor);
    static std::shared_ptr<ZVBRLineItemEditorTaxSubViewController>
    initForEditorViewController(ZVBRLineItemEditorViewController *editor);

    // Loads the view first, so the pop-up exists when focus is given to it.
    QWidget *firstResponder() override;
    void taxPopUpAction();

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    QPointer<QComboBox> m_taxPopUp;
};
