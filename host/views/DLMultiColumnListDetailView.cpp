/*
 * Builds the list side of the list-detail view as a table over the proxy model passed in by the
 * base class. Headers are clickable to sort, and the table starts sorted ascending by the first
 * column.
 */
#include "DLMultiColumnListDetailView.h"

#include <QHeaderView>
#include <QSortFilterProxyModel>
#include <QTableView>

DLMultiColumnListDetailView::DLMultiColumnListDetailView(QWidget *parent)
    : DLListDetailView(parent)
{}

QAbstractItemView *DLMultiColumnListDetailView::createListView(QSortFilterProxyModel *model)
{
    auto *table = new QTableView();
    table->setModel(model);
    table->setSortingEnabled(true);
    table->sortByColumn(0, Qt::AscendingOrder);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    table->setWordWrap(false);
    table->setMinimumWidth(320);
    // Widths are set once, for the columns the model has at creation: 180 for the first and 120
    // for each other. The last section still stretches to fill the table.
    for (int column = 0; column < model->columnCount(); ++column)
        table->setColumnWidth(column, column == 0 ? 180 : 120);
    return table;
}
