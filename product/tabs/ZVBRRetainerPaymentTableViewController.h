#pragma once

#include "ViewController.h"
#include "ZVBRFinancialTableCellView.h"

#include <QLabel>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QTableView>
#include <QToolButton>
#include <functional>
#include <memory>

class DLPObject;
class ZVBRColumnTableModel;
class ZVBRDialogController;
class ZVBRRetainerPayment;

// The retainers held for a party or job, with what is left of them per currency beneath;
// retainers are recorded, edited and removed from here.
class ZVBRRetainerPaymentTableViewController : public ViewController
{
    Q_OBJECT
public:
    using SelectionHandler = std::function<void(const std::shared_ptr<ZVBRRetainerPayment> &)>;

    ZVBRRetainerPaymentTableViewController(std::shared_ptr<DLPObject> model,
                                           SelectionHandler selectionHandler);
    ~ZVBRRetainerPaymentTableViewController() override;

    std::shared_ptr<DLPObject> model() const { return m_model; }
    const QList<std::shared_ptr<ZVBRRetainerPayment>> &tableData() const { return m_tableData; }
    std::shared_ptr<ZVBRRetainerPayment> selectedRetainerPayment() const;
    void selectRetainerPayment(const std::shared_ptr<ZVBRRetainerPayment> &retainer);

    QTableView *tableView() const { return m_tableView; }
    QToolButton *addButton() const { return m_addButton; }
    QToolButton *removeButton() const { return m_removeButton; }
    QToolButton *editButton() const { return m_editButton; }
    QLabel *balanceLabel() const { return m_balanceLabel; }
    // The add button's menu of the job's parties; nullptr for a party's own list.
    QMenu *addMenu() const { return m_addMenu; }
    // The editor dialog last opened, while it is open.
    std::shared_ptr<ZVBRDialogController> openDialog() const { return m_openDialog.lock(); }

    // Rows and the balance read again; the selected retainer stays selected while listed.
    void refreshData();
    // What is left on the retainers per currency, the primary currency first, joined by " & ".
    static QString balanceText(const QList<std::shared_ptr<ZVBRRetainerPayment>> &retainers);

    // Segment 0 adds, 1 removes, 2 edits.
    void tableControlAction(int segment);
    // A new retainer of the party for the job shown.
    void showEditViewForContact(const std::shared_ptr<DLPObject> &contact);

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    void buildAddMenu();
    void removeSelectedRetainerPayment();
    void editSelectedRetainerPayment();
    void runEditor(const std::shared_ptr<ViewController> &editor);
    QVariant cellData(int row, int column, int role) const;

    std::shared_ptr<DLPObject> m_model;
    SelectionHandler m_selectionHandler;
    QList<std::shared_ptr<ZVBRRetainerPayment>> m_tableData;
    QList<ZVBRFinancialTableCellView> m_cells;
    ZVBRColumnTableModel *m_tableModel = nullptr;
    QPointer<QTableView> m_tableView;
    QPointer<QToolButton> m_addButton;
    QPointer<QToolButton> m_removeButton;
    QPointer<QToolButton> m_editButton;
    QPointer<QLabel> m_balanceLabel;
    QPointer<QMenu> m_addMenu;
    std::weak_ptr<ZVBRDialogController> m_openDialog;
};
