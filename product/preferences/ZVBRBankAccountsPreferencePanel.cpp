#include "ZVBRBankAccountsPreferencePanel.h"

#include "ZVBRBankAccount.h"
#include "ZVBRBankAccountEditDialogController.h"
#include "ZVBRReorderableTableModel.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>

namespace {

const QStringList ColumnTitles
    = {QStringLiteral("Name"), QStringLiteral("Bank"), QStringLiteral("Account Number")};

} // namespace

ZVBRBankAccountsPreferencePanel::ZVBRBankAccountsPreferencePanel()
{
    m_model = new ZVBRReorderableTableModel(
        QString::fromLatin1(DragType), ColumnTitles, [this] { return int(m_tableData.size()); },
        [this](int row, int column, int role) { return cellData(row, column, role); }, this);
    m_model->setDropRow([this](int from, int to) { moveRow(from, to); });
}

ZVBRBankAccountsPreferencePanel::~ZVBRBankAccountsPreferencePanel()
{
    // The dialog edits one of this panel's rows; it does not outlive the panel.
    if (const auto dialog = editDialog())
        dialog->close();
    // The base class hides the view after this class's rows are gone: the table must not
    // ask for them any more.
    if (m_tableView)
        m_tableView->setModel(nullptr);
}

QTableView *ZVBRBankAccountsPreferencePanel::tableView()
{
    loadViewIfNeeded();
    return m_tableView;
}

void ZVBRBankAccountsPreferencePanel::viewDidLoad()
{
    ZVBRAbstractPreferencePanel::viewDidLoad();
    m_tableView = outlet<QTableView>(QStringLiteral("tableView"));
    m_tableView->setModel(m_model);
    ZVBRReorderableTableModel::setUpTableForDragging(m_tableView);
    m_tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    const QStringList segments
        = {QStringLiteral("tableControlAdd"), QStringLiteral("tableControlRemove"),
           QStringLiteral("tableControlEdit")};
    for (int segment = 0; segment < segments.size(); ++segment)
        connect(outlet<QAbstractButton>(segments[segment]), &QAbstractButton::clicked, this,
                [this, segment] { tableControlAction(segment); });
    connect(m_tableView, &QTableView::doubleClicked, this, [this] { tableControlAction(2); });
    refreshTableData();
}

void ZVBRBankAccountsPreferencePanel::viewWillAppear()
{
    refreshTableData();
}

void ZVBRBankAccountsPreferencePanel::refreshTableData()
{
    m_tableData = ZVBRBankAccount::activeBankAccounts();
    m_model->reload();
}

QVariant ZVBRBankAccountsPreferencePanel::cellData(int row, int column, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    const auto &account = m_tableData.at(row);
    switch (column) {
    case 0:
        return account->name();
    case 1:
        return account->bankName();
    case 2:
        return account->accountString();
    }
    return {};
}

QList<int> ZVBRBankAccountsPreferencePanel::selectedRows() const
{
    QList<int> rows;
    if (!m_tableView)
        return rows;
    for (const QModelIndex &index : m_tableView->selectionModel()->selectedRows()) {
        if (index.row() < m_tableData.size())
            rows.append(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ZVBRBankAccountsPreferencePanel::tableControlAction(int segment)
{
    loadViewIfNeeded();
    const QList<int> rows = selectedRows();
    switch (segment) {
    case 0:
        showEditDialog(nullptr);
        break;
    case 1:
        if (rows.isEmpty())
            return;
        // The others keep their display order (with a gap) until the next drag.
        for (int row : rows) {
            m_tableData.at(row)->setActive(false);
            m_tableData.at(row)->saveChanges();
        }
        refreshTableData();
        break;
    case 2:
        if (!rows.isEmpty())
            showEditDialog(m_tableData.at(rows.first()));
        break;
    default:
        break;
    }
}

void ZVBRBankAccountsPreferencePanel::showEditDialog(
    const std::shared_ptr<ZVBRBankAccount> &account)
{
    if (const auto open = editDialog()) {
        open->window()->raise();
        return;
    }
    auto dialog = ZVBRBankAccountEditDialogController::initForBankAccount(account);
    m_editDialog = dialog;
    QPointer<ZVBRBankAccountsPreferencePanel> self(this);
    // Read again whatever the result, so the rows never hold edits that were cancelled.
    dialog->runSheetInWindow(view()->window(), [self](qint64) {
        if (self)
            self->refreshTableData();
    });
}

std::shared_ptr<ZVBRBankAccountEditDialogController>
ZVBRBankAccountsPreferencePanel::editDialog() const
{
    const auto dialog = m_editDialog.lock();
    return dialog && dialog->isRunning() ? dialog : nullptr;
}

void ZVBRBankAccountsPreferencePanel::moveRow(int from, int to)
{
    if (!zvbrMoveDroppedRecord(m_tableData, from, to))
        return;
    m_model->reload();
    refreshDisplayOrder();
    if (m_tableView)
        m_tableView->selectRow(from < to ? to - 1 : to);
}

void ZVBRBankAccountsPreferencePanel::refreshDisplayOrder()
{
    for (int i = 0; i < m_tableData.size(); ++i) {
        m_tableData.at(i)->setDisplayOrder(i);
        m_tableData.at(i)->saveChanges();
    }
}
