#pragma once

#include <QAbstractTableModel>

class ZVBRProductImporter;

// The mapping table of the import screen: the file's column, the attribute it is imported as
// and its unique-key mark, edited through the importer (which refuses what it must).
class ZVBRProductImportMappingModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int SourceKeyColumn = 0;
    static constexpr int AttributeColumn = 1;
    static constexpr int UniqueKeyColumn = 2;

    explicit ZVBRProductImportMappingModel(ZVBRProductImporter &importer, QObject *parent = nullptr);
    // After the importer's mapping changed as a whole.
    void reload();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    ZVBRProductImporter &m_importer;
};
