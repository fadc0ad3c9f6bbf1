#include "ZVBRReorderableTableModel.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <algorithm>

ZVBRReorderableTableModel::ZVBRReorderableTableModel(const QString &dragType,
                                                     const QStringList &columnTitles,
                                                     RowCount rowCount, Data data, MoveRow moveRow,
                                                     QObject *parent)
    : ZVBRColumnTableModel(columnTitles, std::move(rowCount), std::move(data), parent)
    , m_dragType(dragType)
    , m_moveRow(std::move(moveRow))
{ }

Qt::ItemFlags ZVBRReorderableTableModel::flags(const QModelIndex &index) const
{
    // Drops land between rows (on the table itself), never on a row.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return ZVBRColumnTableModel::flags(index) | Qt::ItemIsDragEnabled;
}

QStringList ZVBRReorderableTableModel::mimeTypes() const
{
    return {m_dragType};
}

QMimeData *ZVBRReorderableTableModel::mimeData(const QModelIndexList &indexes) const
{
    QList<int> rows;
    for (const QModelIndex &index : indexes) {
        if (index.isValid() && !rows.contains(index.row()))
            rows.append(index.row());
    }
    if (rows.isEmpty())
        return nullptr;
    std::sort(rows.begin(), rows.end());
    QByteArray encoded;
    QDataStream stream(&encoded, QIODevice::WriteOnly);
    stream << rows;
    auto *data = new QMimeData;
    data->setData(m_dragType, encoded);
    return data;
}

Qt::DropActions ZVBRReorderableTableModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

Qt::DropActions ZVBRReorderableTableModel::supportedDropActions() const
{
    return Qt::MoveAction | Qt::CopyAction;
}

bool ZVBRReorderableTableModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int,
                                                const QModelIndex &) const
{
    return data && data->hasFormat(m_dragType);
}

bool ZVBRReorderableTableModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row,
                                             int column, const QModelIndex &parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    QList<int> rows;
    QDataStream stream(data->data(m_dragType));
    stream >> rows;
    const int count = rowCount();
    if (stream.status() != QDataStream::Ok || rows.isEmpty() || rows.first() < 0
        || rows.first() >= count)
        return false;
    // A drop on a row goes before it; a drop below the last row goes to the end.
    int dropRow = row;
    if (dropRow < 0)
        dropRow = parent.isValid() ? parent.row() : count;
    dropRow = std::clamp(dropRow, 0, count);
    if (m_moveRow)
        m_moveRow(rows.first(), dropRow);
    // The move is done here; the view's own clean-up after a move finds no rows to remove
    // (the model removes none).
    return true;
}
