#pragma once

#include "ZVBRColumnTableModel.h"

// A column table whose rows the user reorders by dragging. The drag carries the dragged row
// numbers under the list's own type only (the record class's name), so rows never travel
// between two lists. A drop hands the first dragged row and the drop row to the move
// function, which does the reordering; several dragged rows still move only the first.
class ZVBRReorderableTableModel : public ZVBRColumnTableModel
{
public:
    using MoveRow = std::function<void(int sourceRow, int dropRow)>;

    ZVBRReorderableTableModel(const QString &dragType, const QStringList &columnTitles,
                              RowCount rowCount, Data data, MoveRow moveRow,
                              QObject *parent = nullptr);

    QString dragType() const { return m_dragType; }

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

private:
    QString m_dragType;
    MoveRow m_moveRow;
};
