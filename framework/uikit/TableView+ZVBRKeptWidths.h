#pragma once

#include <QHash>

class QAbstractItemView;

// Column sizing of a table whose column layout the user keeps between openings, and whose
// rows the user edits (defined with zvbrShareColumnWidths, which it extends).
//
// The widths given (by logical column: those saved) are kept as they are, save that a column
// of figures they would cut is widened to its figures as it is shown; the other columns are
// fitted as zvbrShareColumnWidths fits them, the stretching column taking the room and keeping
// its texts whole (the table scrolls sideways when they do not fit). Changing rows fit nothing
// again, so an edit never moves a column the user has sized; nor does any later fit move a
// width the user drags a column to, in this table or any list.
void zvbrShareColumnWidthsKeeping(QAbstractItemView *view, const QHash<int, int> &widths,
                                  int stretchColumn = -1);
