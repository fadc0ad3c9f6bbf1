#pragma once

#include "ViewController.h"
#include "ZVBRFinancialTableCellView.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <functional>
#include <memory>

class DLPObject;
class ZVBRColumnTableModel;
class ZVBRDayliteBridgingObject;
class ZVBRDocument;
class ZVBRPayment;
class ZVBRPaymentAllocation;
class ZVBRRetainerPayment;

// The money side of a party or job in date order: invoices (or supplier orders) with, for a
// job, the payment allocations made to them, and for a party its payments; three balances
// beneath. Payments are recorded, drawn from retainers, opened, removed and sent to the
// accounting connector from here.
class ZVBRFinancialTableViewController : public ViewController
{
    Q_OBJECT
public:
    enum TypeCode : quint64 { Sales = 0, Purchases = 1 };

    // One row: exactly one of the three records is set.
    struct Row
    {
        std::shared_ptr<ZVBRDocument> document;
        std::shared_ptr<ZVBRPayment> payment;
        std::shared_ptr<ZVBRPaymentAllocation> allocation;
        QDateTime sortDate;
        ZVBRFinancialTableCellView cell;
        // "document:<id>", "payment:<id>" or "allocation:<id>": the row's record, whatever
        // wrapper reads it.
        QString identity;
    };
    using SelectionHandler = std::function<void(const Row *row)>;

    ZVBRFinancialTableViewController(std::shared_ptr<ZVBRDayliteBridgingObject> bridgingObject,
                                     SelectionHandler selectionHandler, quint64 typeCode);
    ~ZVBRFinancialTableViewController() override;

    std::shared_ptr<ZVBRDayliteBridgingObject> bridgingObject() const { return m_bridgingObject; }
    quint64 paymentTypeCode() const { return m_typeCode; }
    const QList<Row> &tableData() const { return m_tableData; }
    const Row *selectedRow() const;
    // Selects the row at that position; none when there is no such row.
    void selectRowAt(int row);

    bool outstandingFilterIsActive() const { return m_outstandingFilter; }
    bool lastThirtyDaysFilterIsActive() const { return m_lastThirtyDaysFilter; }

    QTableView *tableView() const { return m_tableView; }
    QToolButton *addButton() const { return m_addButton; }
    QToolButton *removeButton() const { return m_removeButton; }
    QPushButton *sendToAccountingButton() const { return m_sendToAccountingButton; }
    QCheckBox *showOutstandingCheckBox() const { return m_showOutstandingCheckBox; }
    QCheckBox *showLastThirtyDaysCheckBox() const { return m_showLastThirtyDaysCheckBox; }
    QLineEdit *documentBalanceTextField() const { return m_documentBalanceTextField; }
    QLineEdit *paymentBalanceTextField() const { return m_paymentBalanceTextField; }
    QLineEdit *totalBalanceTextField() const { return m_totalBalanceTextField; }
    // The add button's menu; nullptr when the button records a payment at once.
    QMenu *addMenu() const { return m_addMenu; }

    // Rebuilds the rows, keeping the selected record selected while it is still listed.
    void refreshData();
    void refreshTotals();
    void refreshTableControlMenus();
    void respondToSelectionChange();

    // Segment 0 adds a payment, segment 1 removes the selected row's record.
    void tableControlAction(int segment);
    void newPaymentForContact(const std::shared_ptr<DLPObject> &contact);
    void newPaymentForDocument(const std::shared_ptr<ZVBRDocument> &document);
    void newPaymentFromRetainer(const std::shared_ptr<ZVBRRetainerPayment> &retainer);
    void doubleClick();
    void sendToAccountingButtonAction();
    void showOutstandingCheckBoxDidChange();
    void showLastThirtyDaysCheckBoxDidChange();

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    void addPayment();
    void removeSelectedRow();
    // Asks before a record is removed; true to go ahead.
    static bool confirmRemoval(const QString &what, const QString &consequence);
    void removeDocument(const std::shared_ptr<ZVBRDocument> &document);
    void showPayment(const std::shared_ptr<ZVBRPayment> &payment);
    void refreshAll();
    std::shared_ptr<DLPObject> contactForNewPayment();
    QVariant cellData(int row, int column, int role) const;

    std::shared_ptr<ZVBRDayliteBridgingObject> m_bridgingObject;
    SelectionHandler m_selectionHandler;
    quint64 m_typeCode;
    bool m_outstandingFilter = false;
    bool m_lastThirtyDaysFilter = false;
    QList<Row> m_tableData;
    ZVBRColumnTableModel *m_model = nullptr;
    QPointer<QTableView> m_tableView;
    QPointer<QToolButton> m_addButton;
    QPointer<QToolButton> m_removeButton;
    QPointer<QPushButton> m_sendToAccountingButton;
    QPointer<QCheckBox> m_showOutstandingCheckBox;
    QPointer<QCheckBox> m_showLastThirtyDaysCheckBox;
    QPointer<QLineEdit> m_documentBalanceTextField;
    QPointer<QLineEdit> m_paymentBalanceTextField;
    QPointer<QLineEdit> m_totalBalanceTextField;
    QPointer<QMenu> m_addMenu;
};
