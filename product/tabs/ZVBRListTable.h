#pragma once

class QAbstractItemModel;
class QTableView;

// The object tabs' lists: whole rows, one selected at a time, not edited in place, each row
// on one line.
void zvbrSetUpListTable(QTableView *tableView, QAbstractItemModel *model);
