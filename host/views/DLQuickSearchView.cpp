/*
 * Shows grouped search hits in a flat tree and keeps the selection on hits. setQueryItems,
 * setSearchString (also fed by the search bar) and setObjectContext all end in reload, which
 * rebuilds the table and m_results together. Each hit row stores its index into m_results under
 * ResultIndexRole, while group title rows store nothing. Selection, the selected object and
 * double-clicks all go through that stored index, so title rows are never treated as hits.
 */
#include "DLQuickSearchView.h"

#include "DLPObject.h"
#include "DLRecordSaving.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Set only on hit rows; an invalid value marks a group title row.
constexpr int ResultIndexRole = Qt::UserRole + 1;
}

DLQuickSearchView::DLQuickSearchView(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_searchBar = new QLineEdit(this);
    m_searchBar->setPlaceholderText(QStringLiteral("Search"));
    m_searchBar->setClearButtonEnabled(true);
    connect(m_searchBar, &QLineEdit::textChanged, this, &DLQuickSearchView::setSearchString);
    layout->addWidget(m_searchBar);
    m_table = new QTreeWidget(this);
    m_table->setHeaderHidden(true);
    m_table->setRootIsDecorated(false);
    m_table->setFocusPolicy(Qt::NoFocus);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Title rows carry no index, so double-clicking one emits nothing.
    connect(m_table, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (item && item->data(0, ResultIndexRole).isValid())
            emit didDoubleClickTable();
    });
    layout->addWidget(m_table);
}

DLQuickSearchView::~DLQuickSearchView() = default;

void DLQuickSearchView::setObjectContext(DLPObjectContext *objectContext)
{
    // A hit deleted and saved is no hit: the search runs again without it.
    DLRecordSaving::followSaves(this, m_objectContext, objectContext, [this](const QStringList &) {
        // Rebuilds only when a current hit is itself marked deleted; saves that delete other
        // records leave the list as it is.
        if (std::any_of(m_results.cbegin(), m_results.cend(),
                        [](const auto &record) { return record->isDeleted(); }))
            reload();
    });
    reload();
}

void DLQuickSearchView::setSearchBarHidden(bool hidden)
{
    m_searchBar->setHidden(hidden);
}

bool DLQuickSearchView::isSearchBarHidden() const
{
    return m_searchBar->isHidden();
}

void DLQuickSearchView::setQueryItems(const QList<DLQuickSearchQueryItem> &items)
{
    m_queryItems = items;
    reload();
}

void DLQuickSearchView::setSearchString(const QString &text)
{
    m_searchString = text;
    reload();
}

void DLQuickSearchView::reload()
{
    m_table->clear();
    m_results.clear();
    // Groups appear in query-item order; an item with no matches adds no title row.
    for (const DLQuickSearchQueryItem &item : std::as_const(m_queryItems)) {
        const auto records = item.recordsMatching(m_searchString);
        if (records.isEmpty())
            continue;
        auto *heading = new QTreeWidgetItem(m_table, {item.title()});
        // Enabled but not selectable, so a title row can never become the selection.
        heading->setFlags(Qt::ItemIsEnabled);
        QFont bold = heading->font(0);
        bold.setBold(true);
        heading->setFont(0, bold);
        for (const auto &record : records) {
            // Hits are top-level siblings of their title, not its children, and they are numbered
            // in the order they are shown: with two items of 2 and 3 hits, the second group's rows
            // hold 2, 3 and 4.
            auto *row = new QTreeWidgetItem(m_table, {record->textValue(QStringLiteral("name"))});
            row->setData(0, ResultIndexRole, int(m_results.size()));
            m_results.append(record);
        }
    }
    // Picks the first hit, or just clears the selection when there is none.
    selectRow(m_results.isEmpty() ? -1 : 0);
}

int DLQuickSearchView::selectedRow() const
{
    const auto selected = m_table->selectedItems();
    // Single selection leaves at most one selected item, and only hit rows can be selected.
    return selected.isEmpty() ? -1 : selected.first()->data(0, ResultIndexRole).toInt();
}

void DLQuickSearchView::selectRow(int row)
{
    m_table->clearSelection();
    // Out-of-range rows, -1 included, leave nothing selected.
    if (row < 0 || row >= m_results.size())
        return;
    // Linear scan for the row whose stored index equals the wanted one, skipping title rows.
    for (int i = 0; i < m_table->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = m_table->topLevelItem(i);
        if (item->data(0, ResultIndexRole).isValid()
            && item->data(0, ResultIndexRole).toInt() == row) {
            item->setSelected(true);
            m_table->scrollToItem(item);
            return;
        }
    }
}

std::shared_ptr<DLPObject> DLQuickSearchView::selectedObject() const
{
    const int row = selectedRow();
    return row >= 0 ? m_results.value(row) : nullptr;
}

void DLQuickSearchView::selectNextRow()
{
    if (m_results.isEmpty())
        return;
    // With nothing selected, -1 + 1 gives the first hit; at the last hit the min keeps it there,
    // so with 3 hits row 2 stays 2.
    selectRow(qMin(selectedRow() + 1, int(m_results.size()) - 1));
}

void DLQuickSearchView::selectPreviousRow()
{
    if (m_results.isEmpty())
        return;
    // With nothing selected, max(-2, 0) also picks the first hit.
    selectRow(qMax(selectedRow() - 1, 0));
}
