#include "ZVBRKeyedTableModel.h"

#include "Decimal.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"

#include <QDateTime>
#include <QLocale>

ZVBRKeyedTableModel::ZVBRKeyedTableModel(QList<Column> columns, RowCount rowCount, Value value,
                                         SetValue setValue, QObject *parent)
    : QAbstractTableModel(parent)
    , m_columns(std::move(columns))
    , m_rowCount(std::move(rowCount))
    , m_value(std::move(value))
    , m_setValue(std::move(setValue))
{ }

ZVBRKeyedTableModel::Format ZVBRKeyedTableModel::quantityFormat(std::function<QString()> unit)
{
    return [unit = std::move(unit)](const QVariant &value) {
        return ZVBRLocalHelper::quantityString(decimalFromVariant(value), unit ? unit() : QString());
    };
}

ZVBRKeyedTableModel::Format ZVBRKeyedTableModel::percentFormat()
{
    return [](const QVariant &value) { return ZVBRLocalHelper::percentString(decimalFromVariant(value)); };
}

void ZVBRKeyedTableModel::reload()
{
    beginResetModel();
    endResetModel();
    m_shownRows = rowCount();
}

void ZVBRKeyedTableModel::refreshValues()
{
    const int rows = rowCount();
    if (rows != m_shownRows) {
        reload();
        return;
    }
    if (rows > 0 && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(rows - 1, columnCount() - 1));
}

int ZVBRKeyedTableModel::columnForIdentifier(const QString &identifier) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).identifier == identifier)
            return i;
    }
    return -1;
}

QString ZVBRKeyedTableModel::plainText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return ZVBRLocalHelper::quantityNumberFormatter().stringFromNumber(value.value<Decimal>());
    if (value.metaType().id() == QMetaType::QDateTime)
        return QLocale().toString(value.toDateTime().toLocalTime(), QLocale::ShortFormat);
    if (value.metaType().id() == QMetaType::QDate)
        return QLocale().toString(value.toDate(), QLocale::ShortFormat);
    return value.toString();
}

int ZVBRKeyedTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_rowCount ? 0 : m_rowCount();
}

int ZVBRKeyedTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ZVBRKeyedTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= m_columns.size())
        return {};
    const Column &column = m_columns.at(index.column());
    if (role == Qt::DisplayRole) {
        const QVariant value = m_value ? m_value(index.row(), column.identifier) : QVariant();
        return column.format ? column.format(value) : plainText(value);
    }
    if (role == ZVBRFigureCellDelegate::FigureRole) {
        if (!column.editable || !column.figure)
            return {};
        ZVBRFigureCellDelegate::Figure figure = column.figure();
        figure.value = decimalFromVariant(m_value ? m_value(index.row(), column.identifier) : QVariant());
        return QVariant::fromValue(figure);
    }
    // An edited cell starts from the bare number, without currency, unit or "%".
    if (role == Qt::EditRole) {
        const QVariant value = m_value ? m_value(index.row(), column.identifier) : QVariant();
        return column.editable || !column.format ? plainText(value) : column.format(value);
    }
    if (role == Qt::TextAlignmentRole) {
        const QVariant value = m_value ? m_value(index.row(), column.identifier) : QVariant();
        if (value.metaType() == QMetaType::fromType<Decimal>()
            || value.metaType().id() == QMetaType::LongLong
            || value.metaType().id() == QMetaType::Int)
            return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

bool ZVBRKeyedTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !m_setValue
        || index.column() >= m_columns.size() || !m_columns.at(index.column()).editable)
        return false;
    const Column &column = m_columns.at(index.column());
    QString text = value.toString();
    // A figure cell hands over the number read (nothing when emptied): the screen reads it in
    // the figure's own form.
    if (column.figure && (value.metaType() == QMetaType::fromType<Decimal>() || !value.isValid()))
        text = value.isValid()
            ? NumberReader::plainText(value.value<Decimal>(), column.figure().reader.locale())
            : QString();
    // A cell left as it was shown keeps its stored value, every digit of it.
    if (text == data(index, Qt::EditRole).toString())
        return true;
    m_setValue(index.row(), column.identifier, text);
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

QVariant ZVBRKeyedTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < m_columns.size())
        return m_columns.at(section).title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ZVBRKeyedTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() < m_columns.size()
        && m_columns.at(index.column()).editable)
        flags |= Qt::ItemIsEditable;
    return flags;
}
