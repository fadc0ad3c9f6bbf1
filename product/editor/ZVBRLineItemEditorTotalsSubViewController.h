/*
 * Declares the totals panel. It has no actions of its own, only the load and appear hooks that
 * fill its read-only fields.
 */
#pragma once

#include "ZVBRLineItemEditorSubViewController.h"

#include <QPointer>

class QLineEdit;

// The line's totals in the sales currency, read-only.
class ZVBRLineItemEditorTotalsSubViewController : public ZVBRLineItemEditorSubViewController
{
    Q_OBJECT
public:
    explicit ZVBRLineItemEditorTotalsSubViewController(ZVBRLineItemEditorViewController *editor);
    static std::shared_ptr<ZVBRLineItemEditorTotalsSubViewController>
    initForEditorViewController(ZVBRLineItemEditorViewController *editor);

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    // QPointer fields turn null if their widgets are destroyed with the view.
    QPointer<QLineEdit> m_subtotalTextField, m_discountTextField, m_additionalCostsTextField,
        m_totalTextField, m_taxesTextField, m_totalIncludingTaxesTextField;
};
