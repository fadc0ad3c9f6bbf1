#pragma once

#include "ZVBRProductListRow.h"

#include <QAbstractTableModel>
#include <functional>

// The rows of one page of a paged product list, one column per list column; each cell's
// value comes from the list (computed columns) through `cellValue`.
class ZVBRProductListTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column
    {
        QString identifier;
        QString title;
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    };
    using CellValue = std::function<QVariant(const ZVBRProductListRow &row, const QString &identifier)>;

    ZVBRProductListTableModel(QList<Column> columns, CellValue cellValue, QObject *parent = nullptr);

    const QList<Column> &columns() const { return m_columns; }
    int columnWithIdentifier(const QString &identifier) const;
    void setPageRows(const ZVBRProductListRows &rows);
    const ZVBRProductListRows &pageRows() const { return m_rows; }

    // Display text of a value: decimals as written, booleans "Yes"/"No", dates as ISO days.
    static QString textOf(const QVariant &value);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<Column> m_columns;
    CellValue m_cellValue;
    ZVBRProductListRows m_rows;
};
