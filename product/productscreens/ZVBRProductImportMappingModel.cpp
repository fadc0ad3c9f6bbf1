/*
 * Presents an importer's column mapping as a three-column Qt table: the file's column name, the
 * product attribute it imports into, and whether it is a unique key. The model keeps no rows of
 * its own. Every read goes to the importer's mapping list, and edits go back through
 * setMappingValue. So after the importer changes its list, reload only has to make the views read
 * it again.
 */
#include "ZVBRProductImportMappingModel.h"

#include "ZVBRProductImporter.h"

ZVBRProductImportMappingModel::ZVBRProductImportMappingModel(ZVBRProductImporter &importer, QObject *parent)
    : QAbstractTableModel(parent)
    , m_importer(importer)
{ }

void ZVBRProductImportMappingModel::reload()
{
    // A reset with nothing in between makes attached views read everything again, since the rows
    // live in the importer.
    beginResetModel();
    endResetModel();
}

int ZVBRProductImportMappingModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_importer.mapping().size());
}

int ZVBRProductImportMappingModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant ZVBRProductImportMappingModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_importer.mapping().size())
        return {};
    const auto &row = m_importer.mapping().at(index.row());
    switch (index.column()) {
    case SourceKeyColumn:
        return role == Qt::DisplayRole ? QVariant(row.sourceKey) : QVariant();
    case AttributeColumn:
        // The display role shows the attribute's title, while the edit role gives editors the
        // index itself, the same kind of value setData sends back.
        if (role == Qt::DisplayRole)
            return ZVBRProductImporter::attributes().value(row.attributeIndex).title;
        if (role == Qt::EditRole)
            return row.attributeIndex;
        return {};
    case UniqueKeyColumn:
        // The unique key column is only a check box and shows no text.
        return role == Qt::CheckStateRole ? QVariant(row.isUniqueKey ? Qt::Checked : Qt::Unchecked) : QVariant();
    }
    return {};
}

bool ZVBRProductImportMappingModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid())
        return false;
    bool changed = false;
    // Only these two column and role pairs edit. Anything else, including the file column, returns
    // false without calling the importer.
    if (index.column() == AttributeColumn && role == Qt::EditRole)
        changed = m_importer.setMappingValue(index.row(), QStringLiteral("attributeIndex"), value);
    else if (index.column() == UniqueKeyColumn && role == Qt::CheckStateRole)
        changed = m_importer.setMappingValue(index.row(), QStringLiteral("isUniqueKey"),
                                             value.toInt() == Qt::Checked ? 1 : 0);
    // All three cells of the row are reported as changed, not just the edited one.
    if (changed)
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), 2));
    return changed;
}

Qt::ItemFlags ZVBRProductImportMappingModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.column() == AttributeColumn)
        flags |= Qt::ItemIsEditable;
    if (index.column() == UniqueKeyColumn)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

QVariant ZVBRProductImportMappingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and other roles keep Qt's defaults, which number the rows from 1.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case SourceKeyColumn:
        return QStringLiteral("Column in file");
    case AttributeColumn:
        return QStringLiteral("Import as");
    case UniqueKeyColumn:
        return QStringLiteral("Unique key");
    }
    return {};
}
