#include "ZVBRLineItemSetSelectionDialogController.h"

#include "Alert+ZVBR.h"
#include "MCUserDefaults.h"
#include "TableView+ZVBR.h"
#include "ZVBRHelper.h"
#include "ZVBRInterfaceKit.h"
#include "ZVBRLineItemSet.h"
#include "ZVBRLineItemSetSelectionHandler.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>

ZVBRLineItemSetSelectionDialogController::ZVBRLineItemSetSelectionDialogController(
    ZVBRLineItemSetSelectionHandler *handler)
    : ZVBRDialogController(QStringLiteral("ZVBRLineItemSetSelectionDialogController"))
    , m_handler(handler)
{
    zvbrRegisterInterfaceKitWidgets();
}

std::shared_ptr<ZVBRLineItemSetSelectionDialogController>
ZVBRLineItemSetSelectionDialogController::initForHandler(ZVBRLineItemSetSelectionHandler *handler)
{
    return std::make_shared<ZVBRLineItemSetSelectionDialogController>(handler);
}

QTableWidget *ZVBRLineItemSetSelectionDialogController::tableView() const
{
    return m_tableView;
}

QPushButton *ZVBRLineItemSetSelectionDialogController::selectButton() const
{
    return m_selectButton;
}

void ZVBRLineItemSetSelectionDialogController::windowDidLoad()
{
    ZVBRDialogController::windowDidLoad();
    m_tableView = outlet<QTableWidget>(QStringLiteral("tableView"));
    m_selectButton = outlet<QPushButton>(QStringLiteral("selectButton"));
    auto *deleteButton = outlet<QPushButton>(QStringLiteral("deleteButton"));
    zvbrShareColumnWidths(m_tableView);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_selectButton, &QPushButton::clicked, this, [this] { selectButtonAction(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { deleteButtonAction(); });
    connect(m_tableView, &QTableWidget::itemDoubleClicked, this, [this] { selectButtonAction(); });
    if (auto *buttons = optionalOutlet<QDialogButtonBox>(QStringLiteral("buttonBox")))
        connect(buttons, &QDialogButtonBox::rejected, this, &ZVBRDialogController::cancel);

    if (m_handler) {
        if (const auto title = m_handler->zvbrLineItemSetSelectionHandlerActionName())
            m_selectButton->setText(*title);
        if (const auto multiple
            = m_handler->zvbrLineItemSetSelectionHandlerAllowsMultipleSelections())
            m_tableView->setSelectionMode(*multiple ? QAbstractItemView::ExtendedSelection
                                                    : QAbstractItemView::SingleSelection);
    }
    m_tableData = ZVBRLineItemSet::lineItemSets();
    reloadData();
}

void ZVBRLineItemSetSelectionDialogController::reloadData()
{
    if (!m_tableView)
        return;
    m_tableView->clearSelection();
    m_tableView->setRowCount(int(m_tableData.size()));
    for (int row = 0; row < m_tableData.size(); ++row) {
        // Each column shows the set's value for the key its header names.
        for (int column = 0; column < m_tableView->columnCount(); ++column) {
            QTableWidgetItem *header = m_tableView->horizontalHeaderItem(column);
            const QString key = header ? header->whatsThis() : QString();
            m_tableView->setItem(
                row, column,
                new QTableWidgetItem(m_tableData.at(row)->valueForKey(key).toString()));
        }
    }
}

QList<std::shared_ptr<ZVBRLineItemSet>>
ZVBRLineItemSetSelectionDialogController::selectedSets() const
{
    QList<std::shared_ptr<ZVBRLineItemSet>> sets;
    if (!m_tableView)
        return sets;
    QList<int> rows;
    for (const QModelIndex &index : m_tableView->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    for (int row : rows) {
        if (row >= 0 && row < m_tableData.size())
            sets.append(m_tableData.at(row));
    }
    return sets;
}

// The action stays available with nothing selected: the handler is then handed an empty
// list (the Line Items tab adds nothing) and the window closes as after any choice.
void ZVBRLineItemSetSelectionDialogController::selectButtonAction()
{
    if (!m_handler) {
        closeWithResult(1);
        return;
    }
    m_handler->zvbrHandleLineItemSetSelection(selectedSets());
    if (m_handler->zvbrLineItemSetSelectionHandlerClosesOnSelection().value_or(false))
        closeWithResult(1);
}

void ZVBRLineItemSetSelectionDialogController::deleteButtonAction()
{
    const auto sets = selectedSets();
    if (sets.isEmpty())
        return;
    QList<qint64> notDeleted;
    for (const auto &set : sets) {
        if (!set->deleteObject() && set->lineItemSetID())
            notDeleted.append(*set->lineItemSetID());
    }
    m_tableData = ZVBRLineItemSet::lineItemSets();
    reloadData();
    // A set another user deleted first is simply gone from the list; one still listed is a
    // delete the database refused.
    const bool refused = std::any_of(m_tableData.cbegin(), m_tableData.cend(), [&](const auto &set) {
        return set->lineItemSetID() && notDeleted.contains(*set->lineItemSetID());
    });
    if (refused) {
        const MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults();
        zvbrRunAlert(zvbrAlertWithTitle(QStringLiteral("The line item set could not be deleted."),
                                        defaults ? defaults->lastError() : QString()));
    }
}
