#pragma once

#include "DLListDetailView.h"

// The list-detail view with a table of the entity's main columns, sortable by any of them.
class DLMultiColumnListDetailView : public DLListDetailView
{
    Q_OBJECT
public:
    explicit DLMultiColumnListDetailView(QWidget *parent = nullptr);

protected:
    QAbstractItemView *createListView(QSortFilterProxyModel *model) override;
    int preferredListWidth() const override { return 600; }
};
