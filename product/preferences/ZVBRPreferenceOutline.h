#pragma once

#include "ZVBRPreferenceItem.h"

#include <QList>

class QTreeWidget;
class QTreeWidgetItem;
class ZVBRContainerView;

// What the preference pane and the preference dialog share: the tree of items on the left
// (groups as headings, panels with their icons, everything open) and the chosen panel on
// the right, a new one at every selection.
class ZVBRPreferenceOutline
{
public:
    // The items with the hidden ones left out, at every level.
    static QList<ZVBRPreferenceItemPtr> shownItems(const QList<ZVBRPreferenceItemPtr> &items);
    // Fills the outline with the items and opens every group.
    static void fill(QTreeWidget *outline, const QList<ZVBRPreferenceItemPtr> &items);
    // The item a row of the outline stands for; nullptr for none.
    static ZVBRPreferenceItemPtr itemForRow(const QTreeWidgetItem *row);
    // The row at a position counted over the open outline (headings and panels), as a
    // list of rows reads from the top; nullptr past the end.
    static QTreeWidgetItem *rowAt(QTreeWidget *outline, int row);
    // Shows the item's panel in the container; the panel shown before writes its values
    // first when `saveOutgoing` is set. A group (or no item) empties the container.
    static void showItem(ZVBRContainerView *details, const ZVBRPreferenceItemPtr &item, bool saveOutgoing);
};
