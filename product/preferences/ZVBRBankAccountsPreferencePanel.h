#pragma once

#include "ZVBRAbstractPreferencePanel.h"

#include <QList>
#include <QPointer>
#include <memory>

class QTableView;
class ZVBRBankAccount;
class ZVBRBankAccountEditDialogController;
class ZVBRReorderableTableModel;

// The "Bank Accounts" panel: the active bank accounts in their order, added and edited in a
// dialog, made inactive, reordered by dragging. Every change is written at once.
class ZVBRBankAccountsPreferencePanel : public ZVBRAbstractPreferencePanel
{
    Q_OBJECT
public:
    static constexpr const char *DragType = "ZVBRBankAccount";

    ZVBRBankAccountsPreferencePanel();
    ~ZVBRBankAccountsPreferencePanel() override;

    static QString preferencePanelTitle() { return QStringLiteral("Bank Accounts"); }

    const QList<std::shared_ptr<ZVBRBankAccount>> &tableData() const { return m_tableData; }
    QTableView *tableView();
    ZVBRReorderableTableModel *tableModel() const { return m_model; }

    void refreshTableData();
    // 0 adds, 1 makes the selected accounts inactive, 2 edits the selected one.
    void tableControlAction(int segment);
    // The dropped row goes before row `to`; every row is then renumbered and saved.
    void moveRow(int from, int to);
    // Each account's row number becomes its display order; every row is saved.
    void refreshDisplayOrder();

    // The edit dialog while it runs.
    std::shared_ptr<ZVBRBankAccountEditDialogController> editDialog() const;

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    QVariant cellData(int row, int column, int role) const;
    void showEditDialog(const std::shared_ptr<ZVBRBankAccount> &account);
    QList<int> selectedRows() const;

    QList<std::shared_ptr<ZVBRBankAccount>> m_tableData;
    QPointer<QTableView> m_tableView;
    ZVBRReorderableTableModel *m_model = nullptr;
    std::weak_ptr<ZVBRBankAccountEditDialogController> m_editDialog;
};
