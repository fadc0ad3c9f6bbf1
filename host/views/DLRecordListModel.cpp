/*
 * Table model over a list of shared record pointers, with columns described by field dictionaries.
 * data reads each cell through DLRecordFormatting, giving text for display and tooltips, and raw
 * or lower-cased values for SortRole. Rows change in three ways: full resets (setRecords,
 * setColumns), single inserts and removals, and the followed context's saves, which drop deleted
 * records with proper row-removal signals.
 */
#include "DLRecordListModel.h"

#include "DLPObject.h"
#include "DLRecordFormatting.h"
#include "DLRecordSaving.h"
#include "Decimal.h"

#include <QSet>

DLRecordListModel::DLRecordListModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

DLRecordListModel::~DLRecordListModel() = default;

void DLRecordListModel::setObjectContext(DLPObjectContext *context)
{
    // The callback receives the reference identifiers of the records a committed save deleted.
    DLRecordSaving::followSaves(this, m_context, context, [this](const QStringList &deleted) {
        removeDeletedRecords(deleted);
    });
}

void DLRecordListModel::removeDeletedRecords(const QStringList &deleted)
{
    // A set, so each row's check is a lookup, not a list scan.
    const QSet<QString> gone(deleted.cbegin(), deleted.cend());
    // From the end, so that the rows still to look at keep their numbers.
    for (int row = int(m_records.size()); row-- > 0;) {
        const auto &record = m_records.at(row);
        // A row goes when its record is marked deleted or its identifier is in the save's list.
        if (!record->isDeleted() && !gone.contains(record->stringReferenceIdentifier()))
            continue;
        // With rows A, B, C and both B and C deleted, row 2 goes first and then row 1, each
        // announced on its own.
        beginRemoveRows(QModelIndex(), row, row);
        m_records.removeAt(row);
        endRemoveRows();
    }
}

void DLRecordListModel::setColumns(const QVariantList &columns)
{
    // A column change can alter the column count, so views are reset rather than told of single
    // cells.
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

void DLRecordListModel::setRecords(const QList<std::shared_ptr<DLPObject>> &records)
{
    // Replacing the whole list resets attached views, which drops their selection.
    beginResetModel();
    m_records = records;
    endResetModel();
}

std::shared_ptr<DLPObject> DLRecordListModel::recordAt(int row) const
{
    return row >= 0 && row < m_records.size() ? m_records.at(row) : nullptr;
}

int DLRecordListModel::rowOfRecord(const std::shared_ptr<DLPObject> &record) const
{
    // Matches by pointer identity and finds the first occurrence; a null or absent record gives
    // -1.
    return record ? int(m_records.indexOf(record)) : -1;
}

int DLRecordListModel::appendRecord(const std::shared_ptr<DLPObject> &record)
{
    // The new row is the old count, so 5 records give row 5.
    const int row = int(m_records.size());
    beginInsertRows(QModelIndex(), row, row);
    m_records.append(record);
    endInsertRows();
    return row;
}

void DLRecordListModel::removeRecord(const std::shared_ptr<DLPObject> &record)
{
    const int row = rowOfRecord(record);
    // An absent or null record is ignored.
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_records.removeAt(row);
    endRemoveRows();
}

void DLRecordListModel::recordChanged(const std::shared_ptr<DLPObject> &record)
{
    const int row = rowOfRecord(record);
    // Repaints every column of the row; columnCount is at least 1, so the range is never empty.
    if (row >= 0)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int DLRecordListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_records.size());
}

int DLRecordListModel::columnCount(const QModelIndex &parent) const
{
    // No columns still gives one column, which data fills with the display name.
    return parent.isValid() ? 0 : std::max<int>(1, int(m_columns.size()));
}

QVariant DLRecordListModel::data(const QModelIndex &index, int role) const
{
    const auto record = recordAt(index.row());
    if (!record)
        return QVariant();
    // Hands out the raw pointer only; the list's shared_ptr is what keeps the record.
    if (role == RecordRole)
        return QVariant::fromValue<void *>(record.get());
    // Other roles, such as decoration or edit, get nothing.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != SortRole)
        return QVariant();
    if (m_columns.isEmpty())
        return DLRecordFormatting::displayName(record);
    const QVariantMap column = m_columns.value(index.column()).toMap();
    const QString key = column.value(QStringLiteral("Key")).toString();
    // A column with no key shows the display name as well.
    if (key.isEmpty())
        return DLRecordFormatting::displayName(record);
    const QVariant value = DLRecordFormatting::valueForKeyPath(record, key);
    if (role == SortRole) {
        // Numbers and dates sort by value (Decimal compares exactly), the rest by text.
        if (value.metaType() == QMetaType::fromType<Decimal>() || value.typeId() == QMetaType::QDateTime
            || value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
            return value;
        // Lower-cased, so text sorts without regard to case.
        return DLRecordFormatting::displayStringForField(value, column).toLower();
    }
    return DLRecordFormatting::displayStringForField(value, column);
}

QVariant DLRecordListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Matches the single name column that data gives when there are no columns.
    if (m_columns.isEmpty())
        return tr("Name");
    return m_columns.value(section).toMap().value(QStringLiteral("Label"));
}
