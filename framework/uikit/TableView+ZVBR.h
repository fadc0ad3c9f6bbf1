#pragma once

class QTableView;

// Column sizing of a table after a column was shown or hidden.

// Every visible column scaled so that together they are as wide as the table's viewport.
void zvbrSizeColumnsToFit(QTableView *tableView);
// The last visible column takes the room the others leave (nothing to do when the header
// already stretches its last section).
void zvbrSizeLastColumnToFit(QTableView *tableView);
