/*
 * Shared tree helpers. shownItems prunes hidden items into copies, fill turns the pruned list into
 * rows that each hold their item under a private data role, itemForRow reads that item back, and
 * showItem swaps the details view's controller for the item's new one.
 */
#include "ZVBRPreferenceOutline.h"

#include "ZVBRAbstractPreferencePanel.h"
#include "ZVBRContainerView.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

Q_DECLARE_METATYPE(ZVBRPreferenceItemPtr)

namespace {

// A private role, so the item stored on a row does not collide with the text or icon roles.
// itemForRow reads it back.
constexpr int ItemRole = Qt::UserRole + 1;

void addRows(QTreeWidget *outline, QTreeWidgetItem *parent, const QList<ZVBRPreferenceItemPtr> &items)
{
    for (const ZVBRPreferenceItemPtr &item : items) {
        // Top-level rows attach to the widget, and nested rows attach to their heading row.
        auto *row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(outline);
        row->setText(0, item->title());
        row->setData(0, ItemRole, QVariant::fromValue(item));
        if (!item->childItems().isEmpty()) {
            // A heading: it names its panels and shows none itself.
            QFont font = row->font(0);
            font.setBold(true);
            row->setFont(0, font);
            // Recurses so a group's children hang under its bold heading. Groups never get an
            // icon, even when they have an image.
            addRows(outline, row, item->childItems());
        } else if (!item->image().isNull()) {
            row->setIcon(0, item->image());
        }
    }
}

} // namespace

QList<ZVBRPreferenceItemPtr> ZVBRPreferenceOutline::shownItems(const QList<ZVBRPreferenceItemPtr> &items)
{
    QList<ZVBRPreferenceItemPtr> shown;
    for (const ZVBRPreferenceItemPtr &item : items) {
        // Null entries are skipped along with hidden ones.
        if (!item || item->isHidden())
            continue;
        if (item->childItems().isEmpty()) {
            shown.append(item);
            continue;
        }
        // A copy, so that the plug-in's own tree keeps its hidden children.
        auto copy = std::make_shared<ZVBRPreferenceItem>(*item);
        // A group whose children are all hidden keeps an empty child list, so addRows then draws
        // it like a panel.
        copy->setChildItems(shownItems(item->childItems()));
        shown.append(copy);
    }
    return shown;
}

void ZVBRPreferenceOutline::fill(QTreeWidget *outline, const QList<ZVBRPreferenceItemPtr> &items)
{
    if (!outline)
        return;
    outline->clear();
    addRows(outline, nullptr, items);
    outline->expandAll();
}

ZVBRPreferenceItemPtr ZVBRPreferenceOutline::itemForRow(const QTreeWidgetItem *row)
{
    // A row without the role gives a null pointer.
    return row ? row->data(0, ItemRole).value<ZVBRPreferenceItemPtr>() : nullptr;
}

QTreeWidgetItem *ZVBRPreferenceOutline::rowAt(QTreeWidget *outline, int row)
{
    if (!outline || row < 0)
        return nullptr;
    // The iterator walks depth-first in reading order. For heading A with panels a1 and a2, then
    // heading B, positions 0 to 3 are A, a1, a2 and B.
    for (QTreeWidgetItemIterator it(outline); *it; ++it) {
        // Counts down, so the row reached when the count hits zero is returned.
        if (row-- == 0)
            return *it;
    }
    return nullptr;
}

void ZVBRPreferenceOutline::showItem(ZVBRContainerView *details, const ZVBRPreferenceItemPtr &item,
                                     bool saveOutgoing)
{
    if (!details)
        return;
    if (saveOutgoing) {
        // Only controllers that are preference panels are asked to save. Other content is replaced
        // without saving.
        if (auto panel = std::dynamic_pointer_cast<ZVBRAbstractPreferencePanel>(details->contentViewController()))
            panel->savePreferences();
    }
    // The item creates a fresh controller on every call, so a panel shown again starts anew.
    details->setContentViewController(item ? item->createViewController() : nullptr);
}
