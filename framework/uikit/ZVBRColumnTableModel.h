#pragma once

#include "ZVBRFigureCellDelegate.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <functional>

// A table model for a screen's own table: fixed titled columns, the rows and cells given by
// the screen's functions. A checkable column shows Qt::CheckStateRole; an editable column
// takes Qt::EditRole; both hand changes to the set function, which answers whether it took
// the value. A figure column is an editable one whose cells are edited through the figure
// delegate: the figure function gives each row's figure, and the set function gets the
// Decimal read (see ZVBRFigureCellDelegate).
class ZVBRColumnTableModel : public QAbstractTableModel
{
public:
    using RowCount = std::function<int()>;
    using Data = std::function<QVariant(int row, int column, int role)>;
    using SetData = std::function<bool(int row, int column, const QVariant &value, int role)>;

    ZVBRColumnTableModel(const QStringList &columnTitles, RowCount rowCount, Data data,
                         QObject *parent = nullptr);

    void setSetData(SetData setData) { m_setData = std::move(setData); }
    void setCheckableColumn(int column) { m_checkable.insert(column); }
    void setEditableColumn(int column) { m_editable.insert(column); }
    using Figure = std::function<ZVBRFigureCellDelegate::Figure(int row)>;
    void setFigureColumn(int column, Figure figure);
    // Columns from this one on are right-aligned (amounts).
    void setFirstNumberColumn(int column) { m_firstNumberColumn = column; }
    // Rows and cells read again.
    void reload();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    QStringList m_titles;
    RowCount m_rowCount;
    Data m_data;
    SetData m_setData;
    QSet<int> m_checkable;
    QSet<int> m_editable;
    QHash<int, Figure> m_figures;
    int m_firstNumberColumn = -1;
};
