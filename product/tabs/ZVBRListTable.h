#pragma once

class QAbstractItemModel;
class QTableView;

// The object tabs' lists: whole rows, one selected at a time, not edited in place, each row
// on one line, the columns sharing the list's width (the names in the stretching column
// taking the room to spare).
void zvbrSetUpListTable(QTableView *tableView, QAbstractItemModel *model, int stretchColumn = -1);
