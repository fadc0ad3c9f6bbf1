#pragma once

#include "ZVBRFigureCellDelegate.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

// The data source of the product screens' tables: columns named by identifiers (the keys
// of a row), values asked of the screen through callbacks. A cell shows the column's
// formatter text (an amount with its currency, a quantity with its unit), else a Decimal as
// a quantity in the user's locale and a date in its short local form; an editable cell is
// edited from the bare number and hands the typed text back to the screen.
class ZVBRKeyedTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column
    {
        QString identifier;
        QString title;
        bool editable = false;
        // Display text of a value; the plain rendering when not set.
        std::function<QString(const QVariant &value)> format = {};
        // An editable number: edited through the figure cells, which read it as this figure
        // says (its value is the row's); the screen gets the number read in the reader's
        // plain form.
        std::function<ZVBRFigureCellDelegate::Figure()> figure = {};
    };
    using Format = std::function<QString(const QVariant &value)>;
    // A quantity followed by the unit the callback gives at the time ("12 each").
    static Format quantityFormat(std::function<QString()> unit = {});
    // A percentage with at most two decimals ("88.89 %").
    static Format percentFormat();

    using RowCount = std::function<int()>;
    using Value = std::function<QVariant(int row, const QString &identifier)>;
    using SetValue = std::function<void(int row, const QString &identifier, const QString &text)>;

    ZVBRKeyedTableModel(QList<Column> columns, RowCount rowCount, Value value,
                        SetValue setValue = {}, QObject *parent = nullptr);

    // Everything shown is asked again.
    void reload();
    // The shown rows' values are asked again, the rows being the same: unlike reload(), the
    // current cell, the selection and a cell being edited stay, so a cell edit that ends with
    // Tab moves on to the next cell.
    void refreshValues();
    const QList<Column> &columns() const { return m_columns; }
    int columnForIdentifier(const QString &identifier) const;
    static QString plainText(const QVariant &value);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<Column> m_columns;
    RowCount m_rowCount;
    Value m_value;
    SetValue m_setValue;
    // The row count as of the last reload (-1 before the first): what the views know of.
    int m_shownRows = -1;
};
