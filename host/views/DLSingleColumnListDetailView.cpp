/*
 * Supplies DLListDetailView with a plain list that shows only the proxy model's first column.
 */
#include "DLSingleColumnListDetailView.h"

#include <QListView>
#include <QSortFilterProxyModel>

DLSingleColumnListDetailView::DLSingleColumnListDetailView(QWidget *parent)
    : DLListDetailView(parent)
{}

QAbstractItemView *DLSingleColumnListDetailView::createListView(QSortFilterProxyModel *model)
{
    auto *list = new QListView();
    list->setModel(model);
    list->setModelColumn(0);
    // Uniform sizes let the list measure one row and use it for all rows.
    list->setUniformItemSizes(true);
    list->setMinimumWidth(200);
    return list;
}
