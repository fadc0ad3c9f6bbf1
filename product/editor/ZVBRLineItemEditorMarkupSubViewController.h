#pragma once

#include "ZVBRLineItemEditorSubViewController.h"

#include <QPointer>

class QLabel;
class QLineEdit;

// The markup over cost (a fraction shown as a percentage) and the effective margin it gives.
// Not on supplier orders.
class ZVBRLineItemEditorMarkupSubViewController : public ZVBRLineItemEditorSubViewController
{
    Q_OBJECT
public:
    explicit ZVBRLineItemEditorMarkupSubViewController(ZVBRLineItemEditorViewController *editor);
    // nullptr on a supplier order.
    static std::shared_ptr<ZVBRLineItemEditorMarkupSubViewController>
    initForEditorViewController(ZVBRLineItemEditorViewController *editor);

    QWidget *firstResponder() override;
    void controlTextDidEndEditing();

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    QPointer<QLineEdit> m_markupTextField;
    QPointer<QLabel> m_effectiveMarginTextField;
};
