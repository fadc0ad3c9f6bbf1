#pragma once

#include <QHash>

class QAbstractItemView;
class QSplitter;

// Column sizing of the lists and tables.

// The columns of the list share its width as a reader expects: every column is as wide as its
// title and its texts; a column of figures (amounts, quantities, dates, numbers, codes) keeps
// that width, so a figure is never cut; the columns of words share what is left, and the
// stretching column (the last column of words unless one is named) takes the room to spare,
// and gives way first when there is too little, then the widest of the others. From then on the
// list keeps its columns so as it is resized, filled and refreshed; calling it again fits them at
// once (after a column was shown or hidden).
// A width the user drags a column to is the user's: no later fit changes it (the other columns
// share what it leaves), save that a column of figures it cuts is widened to them as the list,
// or the column, is shown again.
void zvbrShareColumnWidths(QAbstractItemView *view, int stretchColumn = -1);

// The widths the user has set (by logical column), for a layout kept between openings.
QHash<int, int> zvbrUserColumnWidths(QAbstractItemView *view);
// Gives back widths the user set at an earlier opening: kept as the user's (see above).
void zvbrKeepUserColumnWidths(QAbstractItemView *view, const QHash<int, int> &widths);

// The width the list takes to show every column whole: its columns, its frame and room for a
// vertical scroll bar.
int zvbrWholeColumnsWidth(QAbstractItemView *view);

// A list beside its detail in a splitter (the list first): the list as wide as its columns
// want to be whole, as far as the detail keeps its minimum width; the detail takes the rest.
// Done once, as the splitter first has its width, so a width the user drags stays.
void zvbrGiveListItsWidth(QSplitter *splitter, QAbstractItemView *list);
