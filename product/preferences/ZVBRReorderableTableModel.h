#pragma once

#include "ZVBRColumnTableModel.h"

#include <QList>
#include <memory>

class QTableView;

// A record list that the user reorders by dragging rows. The drag carries the dragged row
// numbers under the list's own type (the record class's name), so a row can only be
// dropped on a list of the same kind. Only the first dragged row moves; the screen's
// drop function moves it and renumbers.
class ZVBRReorderableTableModel : public ZVBRColumnTableModel
{
public:
    // `from` is the first dragged row, `to` the row it was dropped before (rowCount() at
    // the end).
    using DropRow = std::function<void(int from, int to)>;

    ZVBRReorderableTableModel(const QString &dragType, const QStringList &columnTitles,
                              RowCount rowCount, Data data, QObject *parent = nullptr);

    QString dragType() const { return m_dragType; }
    void setDropRow(DropRow dropRow) { m_dropRow = std::move(dropRow); }
    // Lets the table drag its rows within itself.
    static void setUpTableForDragging(QTableView *tableView);

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

    // The rows a drag of this list carries (empty when the data is not of its type).
    QList<int> draggedRows(const QMimeData *data) const;

private:
    QString m_dragType;
    DropRow m_dropRow;
};

// The move of a dropped row: `from` goes before the row that was at `to`, so a later row
// ends up at `to` and an earlier one at `to` − 1. Out-of-range rows change nothing (false).
template<class Record> bool zvbrMoveDroppedRecord(QList<Record> &records, int from, int to)
{
    if (from < 0 || from >= records.size() || to < 0 || to > records.size())
        return false;
    const Record moved = records.at(from);
    if (from < to) {
        records.insert(to, moved);
        records.removeAt(from);
    } else {
        records.removeAt(from);
        records.insert(to, moved);
    }
    return true;
}
