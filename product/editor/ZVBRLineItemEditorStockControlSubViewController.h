#pragma once

#include "ZVBRLineItemEditorSubViewController.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The stock side of a stock-controlled line: its warehouse, the quantity fulfilled
// (invoices), received (supplier orders) or invoiced and reserved (sales orders), what is
// pending, and two coloured buttons summing up the product's stock here and elsewhere.
// Unlike the price panels it stays usable on an issued document: stock is moved after
// the document went out.
class ZVBRLineItemEditorStockControlSubViewController : public ZVBRLineItemEditorSubViewController
{
    Q_OBJECT
public:
    // Names of the status colours, kept in the buttons' "statusColor" property.
    static constexpr const char *StatusColorProperty = "statusColor";

    explicit ZVBRLineItemEditorStockControlSubViewController(
        ZVBRLineItemEditorViewController *editor);
    // nullptr when the line does not take part in stock control.
    static std::shared_ptr<ZVBRLineItemEditorStockControlSubViewController>
    initForEditorViewController(ZVBRLineItemEditorViewController *editor);

    void warehousePopUpAction();
    void controlTextDidEndEditing(QLineEdit *field);
    void refreshStockButtonTitle();
    void selectLineWarehouse();
    // The product editor on its availability tab.
    void stockInfoButtonAction();

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    QPointer<QComboBox> m_warehousePopUp;
    QPointer<QPushButton> m_stockViewButton, m_stockElsewhereButton, m_stockInfoButton;
    QPointer<QLabel> m_fulfilledQuantityLabel, m_reservedQuantityLabel;
    QPointer<QLineEdit> m_fulfilledQuantityTextField, m_reservedQuantityTextField,
        m_pendingQuantityTextField;
};
