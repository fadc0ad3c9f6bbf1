#include "ZVBRProductListTableModel.h"

#include "CalendarDay.h"

#include <QDateTime>

ZVBRProductListTableModel::ZVBRProductListTableModel(QList<Column> columns, CellValue cellValue, QObject *parent)
    : QAbstractTableModel(parent)
    , m_columns(std::move(columns))
    , m_cellValue(std::move(cellValue))
{ }

int ZVBRProductListTableModel::columnWithIdentifier(const QString &identifier) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).identifier == identifier)
            return i;
    }
    return -1;
}

void ZVBRProductListTableModel::setPageRows(const ZVBRProductListRows &rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

QString ZVBRProductListTableModel::textOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>().toString();
    if (value.metaType() == QMetaType::fromType<bool>())
        return value.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    if (value.metaType() == QMetaType::fromType<QDateTime>())
        return CalendarDay::dayOf(value.toDateTime()).toString(Qt::ISODate);
    return value.toString();
}

int ZVBRProductListTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ZVBRProductListTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ZVBRProductListTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return {};
    const Column &column = m_columns.at(index.column());
    if (role == Qt::DisplayRole)
        return textOf(m_cellValue(m_rows.at(index.row()), column.identifier));
    if (role == Qt::TextAlignmentRole)
        return int(column.alignment);
    return {};
}

QVariant ZVBRProductListTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
        return m_columns.at(section).title;
    return QAbstractTableModel::headerData(section, orientation, role);
}
