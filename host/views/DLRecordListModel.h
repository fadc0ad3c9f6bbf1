#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QVariantList>
#include <memory>

class DLPObject;
class DLPObjectContext;

// Records as rows; the columns are field dictionaries ("Key" a key path, "Label", and the
// "Type"/"Choices" that say how the value shows; see MCDetailEditView). Column 0 is the
// record's display name unless the columns say otherwise.
class DLRecordListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int RecordRole = Qt::UserRole + 1; // the row's record as a DLPObject*
    static constexpr int SortRole = Qt::UserRole + 2;   // the raw value, for sorting

    explicit DLRecordListModel(QObject *parent = nullptr);
    ~DLRecordListModel() override;

    void setColumns(const QVariantList &columns);
    QVariantList columns() const { return m_columns; }

    // The context whose saves the list follows: a record deleted there leaves the list as soon
    // as the deletion is saved (rowsRemoved tells the view).
    void setObjectContext(DLPObjectContext *context);
    DLPObjectContext *objectContext() const { return m_context; }

    void setRecords(const QList<std::shared_ptr<DLPObject>> &records);
    const QList<std::shared_ptr<DLPObject>> &records() const { return m_records; }
    std::shared_ptr<DLPObject> recordAt(int row) const;
    int rowOfRecord(const std::shared_ptr<DLPObject> &record) const; // -1 when absent
    // Appends a record (a new one) and returns its row.
    int appendRecord(const std::shared_ptr<DLPObject> &record);
    void removeRecord(const std::shared_ptr<DLPObject> &record);
    // Its values changed: the row is drawn again.
    void recordChanged(const std::shared_ptr<DLPObject> &record);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void removeDeletedRecords(const QStringList &deleted);

    DLPObjectContext *m_context = nullptr;
    QVariantList m_columns;
    QList<std::shared_ptr<DLPObject>> m_records;
};
