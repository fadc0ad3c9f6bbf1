/*
 * Adds drag-and-drop reordering to the column table model without moving any rows itself. mimeData
 * packs the sorted, de-duplicated row numbers with QDataStream under the list's drag type.
 * draggedRows unpacks them. dropMimeData works out the target row and hands the first dragged row
 * and the target to the drop callback, which does the move.
 */
#include "ZVBRReorderableTableModel.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QTableView>
#include <algorithm>

ZVBRReorderableTableModel::ZVBRReorderableTableModel(const QString &dragType,
                                                     const QStringList &columnTitles,
                                                     RowCount rowCount, Data data, QObject *parent)
    : ZVBRColumnTableModel(columnTitles, std::move(rowCount), std::move(data), parent)
    , m_dragType(dragType)
{ }

void ZVBRReorderableTableModel::setUpTableForDragging(QTableView *tableView)
{
    if (!tableView)
        return;
    tableView->setDragEnabled(true);
    tableView->setAcceptDrops(true);
    tableView->setDropIndicatorShown(true);
    tableView->setDragDropMode(QAbstractItemView::InternalMove);
    tableView->setDefaultDropAction(Qt::MoveAction);
    // The drop moves the record itself; the view must not clear or remove the source cells.
    tableView->setDragDropOverwriteMode(false);
}

Qt::ItemFlags ZVBRReorderableTableModel::flags(const QModelIndex &index) const
{
    // An invalid index stands for the empty area and the root. Accepting drops there lets a row be
    // dropped after the last one.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return ZVBRColumnTableModel::flags(index) | Qt::ItemIsDragEnabled;
}

Qt::DropActions ZVBRReorderableTableModel::supportedDragActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

Qt::DropActions ZVBRReorderableTableModel::supportedDropActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

QStringList ZVBRReorderableTableModel::mimeTypes() const
{
    return {m_dragType};
}

QMimeData *ZVBRReorderableTableModel::mimeData(const QModelIndexList &indexes) const
{
    // The view passes one index per cell, so a row selected in a two-column table arrives twice.
    // Duplicates are dropped.
    QList<int> rows;
    for (const QModelIndex &index : indexes) {
        if (index.isValid() && !rows.contains(index.row()))
            rows.append(index.row());
    }
    std::sort(rows.begin(), rows.end());
    QByteArray encoded;
    QDataStream stream(&encoded, QIODevice::WriteOnly);
    stream << rows;
    auto *data = new QMimeData;
    data->setData(m_dragType, encoded);
    return data;
}

QList<int> ZVBRReorderableTableModel::draggedRows(const QMimeData *data) const
{
    QList<int> rows;
    if (!data || !data->hasFormat(m_dragType))
        return rows;
    QDataStream stream(data->data(m_dragType));
    stream >> rows;
    // Truncated or malformed data yields no rows, so dropMimeData refuses the drop.
    if (stream.status() != QDataStream::Ok)
        return {};
    return rows;
}

bool ZVBRReorderableTableModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int,
                                                const QModelIndex &) const
{
    // Only the format is checked here. The rows themselves are decoded at the drop.
    return data && data->hasFormat(m_dragType);
}

bool ZVBRReorderableTableModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row,
                                             int, const QModelIndex &parent)
{
    if (action == Qt::IgnoreAction)
        return true;
    const QList<int> rows = draggedRows(data);
    if (rows.isEmpty())
        return false;
    // A drop onto a row (rather than between two) goes before it.
    int to = row;
    // A row of -1 means the drop landed on an item or on empty space. On an item the dragged row
    // goes before it. On empty space it goes to the end, so with 5 rows `to` becomes 5.
    if (to < 0)
        to = parent.isValid() ? parent.row() : rowCount();
    // Keeps the target within 0 to rowCount() whatever the view reports.
    to = std::clamp(to, 0, rowCount());
    // Without a callback the drop is accepted but nothing moves.
    if (m_dropRow)
        m_dropRow(rows.first(), to);
    return true;
}
