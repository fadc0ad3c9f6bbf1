#pragma once

#include "DLListDetailView.h"

// The list-detail view with a one-column list of record names.
class DLSingleColumnListDetailView : public DLListDetailView
{
    Q_OBJECT
public:
    explicit DLSingleColumnListDetailView(QWidget *parent = nullptr);

protected:
    QAbstractItemView *createListView(QSortFilterProxyModel *model) override;
};
