#include "ZVBRListTable.h"

#include <QTableView>

void zvbrSetUpListTable(QTableView *tableView, QAbstractItemModel *model)
{
    tableView->setModel(model);
    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView->setWordWrap(false);
}
