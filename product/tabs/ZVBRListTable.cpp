/*
 * Applies the lists' common setup to a table view: model attached, single whole-row selection, no
 * in-place edits or wrapping, and column widths shared around stretchColumn.
 */
#include "ZVBRListTable.h"

#include "TableView+ZVBR.h"

#include <QTableView>

void zvbrSetUpListTable(QTableView *tableView, QAbstractItemModel *model, int stretchColumn)
{
    tableView->setModel(model);
    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView->setWordWrap(false);
    zvbrShareColumnWidths(tableView, stretchColumn);
}
