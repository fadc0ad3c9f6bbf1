/*
 * Turns a screen's callbacks into a Qt table model. The row count and cell values come from
 * functions called on every query, so reload only resets attached views so that they ask again.
 * Sets of column numbers mark which columns are checkable, editable or carry a figure. flags
 * reports these, and setData forwards a value only when its role matches the column's kind and the
 * set function accepts it. It then signals that one cell changed.
 */
#include "ZVBRColumnTableModel.h"

ZVBRColumnTableModel::ZVBRColumnTableModel(const QStringList &columnTitles, RowCount rowCount,
                                           Data data, QObject *parent)
    : QAbstractTableModel(parent)
    , m_titles(columnTitles)
    , m_rowCount(std::move(rowCount))
    , m_data(std::move(data))
{ }

void ZVBRColumnTableModel::setFigureColumn(int column, Figure figure)
{
    // A figure column is also marked editable, so the delegate's edit reaches setData under
    // Qt::EditRole.
    m_editable.insert(column);
    m_figures.insert(column, std::move(figure));
}

void ZVBRColumnTableModel::reload()
{
    beginResetModel();
    endResetModel();
}

int ZVBRColumnTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent has no children. A model built without a row-count
    // function reports zero rows.
    return parent.isValid() || !m_rowCount ? 0 : m_rowCount();
}

int ZVBRColumnTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_titles.size());
}

QVariant ZVBRColumnTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_titles.value(section);
    return {};
}

Qt::ItemFlags ZVBRColumnTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_checkable.contains(index.column()))
        flags |= Qt::ItemIsUserCheckable;
    if (m_editable.contains(index.column()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant ZVBRColumnTableModel::data(const QModelIndex &index, int role) const
{
    // Indexes past the current row count give an empty QVariant, so the data callback is never
    // asked for a row the screen no longer has.
    if (!index.isValid() || index.row() >= rowCount() || !m_data)
        return {};
    // With a first number column of 3, columns 3 and up align right; the default of -1 turns this
    // off.
    if (role == Qt::TextAlignmentRole && m_firstNumberColumn >= 0
        && index.column() >= m_firstNumberColumn)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::CheckStateRole && !m_checkable.contains(index.column()))
        return {};
    if (role == ZVBRFigureCellDelegate::FigureRole) {
        const auto figure = m_figures.constFind(index.column());
        return figure == m_figures.constEnd() || !*figure ? QVariant()
                                                          : QVariant::fromValue((*figure)(index.row()));
    }
    return m_data(index.row(), index.column(), role);
}

bool ZVBRColumnTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const bool checking = role == Qt::CheckStateRole && m_checkable.contains(index.column());
    const bool editing = role == Qt::EditRole && m_editable.contains(index.column());
    if (!index.isValid() || index.row() >= rowCount() || !m_setData || !(checking || editing))
        return false;
    if (!m_setData(index.row(), index.column(), value, role))
        return false;
    emit dataChanged(index, index, {role});
    return true;
}
