#pragma once

#include "ZVBRAbstractPreferencePanel.h"
#include "ZVBRConfigurationListItem.h"

#include <QList>
#include <QPointer>
#include <functional>
#include <memory>

class QAbstractItemModel;
class QMimeData;
class QTableView;
class ZVBRConfigurationListModel;
class ZVBRDialogController;

// A panel that lists one kind of reference record (groupings, payment methods, terms and
// conditions, locations, warehouses ...) by display order: add, deactivate, reorder by
// dragging, and either rename in the list or edit in a dialog. Every change is written at
// once, so leaving the panel has nothing left to save. Records are never deleted: removing
// makes them inactive, so they keep their IDs.
//
// The form has a table "tableView" and under it the buttons "addButton", "removeButton" and,
// on panels that edit in a dialog, "editButton". The name is the first column; a panel may
// add more (addColumn). On a dialog panel remove takes every selected row and edit one of
// them.
class ZVBRConfigurationListPreferencePanel : public ZVBRAbstractPreferencePanel
{
    Q_OBJECT
public:
    static constexpr int AddSegment = 0;
    static constexpr int RemoveSegment = 1;
    static constexpr int EditSegment = 2;

    ~ZVBRConfigurationListPreferencePanel() override;

    using ItemPtr = std::shared_ptr<ZVBRConfigurationListItem>;

    // The rows, in table order.
    const QList<std::shared_ptr<ZVBRConfigurationListItem>> &tableData() const
    {
        return m_tableData;
    }
    QTableView *tableView();
    QAbstractItemModel *model() const;
    // The record kind's drag type: rows are dragged only within lists of the same kind.
    QString dragType() const { return m_dragType; }
    bool editsInline() const { return !m_newRecordName.isEmpty(); }

    // The button under the list: 0 adds, 1 removes (deactivates), 2 edits in the dialog.
    void tableControlAction(int segment);
    // The active records afresh, and the table reloaded; no rows while the list is off.
    void refreshTableData();
    // A list switched off (its feature is off) has no rows and its buttons do nothing;
    // switching it on or off reloads it.
    void setListEnabled(bool enabled);
    bool listEnabled() const { return m_listEnabled; }
    // Every row gets its index as display order and is saved.
    // Numbers the rows as listed and saves each one's order; false when a save was refused.
    bool refreshDisplayOrder();

    // Dragging: the payload names the rows; a drop moves the first of them to the drop row
    // (a row index, the row count for the end) and renumbers.
    QMimeData *writeRowsWithIndexes(const QList<int> &rows) const;
    bool validateDrop(const QMimeData *data, int proposedRow) const;
    bool acceptDrop(const QMimeData *data, int row);
    // The row `sourceRow` moves to before `dropRow` (counted before the move; the row count
    // for the end), is selected, and every row is renumbered and saved.
    void moveRow(int sourceRow, int dropRow);

    // Renames the row's record to the name as typed (an empty one too) and saves it (inline
    // panels).
    bool setNameForRow(int row, const QString &name);

    // The edit dialog the panel opened last, while it is open. It does not outlive the panel.
    std::shared_ptr<ZVBRDialogController> editDialog() const;

    // The row's text in a column after the name.
    using ColumnValue = std::function<QString(const ItemPtr &item)>;
    struct Column
    {
        QString title;
        ColumnValue value;
        Qt::Alignment alignment;
    };
    const QList<Column> &extraColumns() const { return m_extraColumns; }

protected:
    using ActiveRecords = std::function<QList<ItemPtr>()>;
    using NewRecord = std::function<ItemPtr()>;

    // An inline panel: new records get `newRecordName` and are made by `newRecord`.
    ZVBRConfigurationListPreferencePanel(QString dragType, ActiveRecords activeRecords,
                                         QString newRecordName, NewRecord newRecord);
    // A panel that edits in a dialog (editDialogForItem).
    ZVBRConfigurationListPreferencePanel(QString dragType, ActiveRecords activeRecords);

    // Dialog panels: the dialog for the row's record, or for a new one when `item` is null.
    virtual std::shared_ptr<ZVBRDialogController>
    editDialogForItem(const std::shared_ptr<ZVBRConfigurationListItem> &item);

    // A read-only column after the name (and any added before); from the constructor.
    // Numbers take Qt::AlignRight.
    void addColumn(QString title, ColumnValue value, Qt::Alignment alignment = {});

    // Edit takes the first selected row rather than the current one.
    void setEditsFirstSelectedRow(bool first) { m_editsFirstSelectedRow = first; }

    // The add button's work: a new row (inline panels) or the edit dialog for a new record.
    // A panel that offers several kinds of record overrides it.
    virtual void addButtonAction();
    // After the rows were read again from the store.
    virtual void didRefreshTableData() { }
    // After the remove button made these records inactive and they were saved.
    virtual void didDeactivateRecords(const QList<ItemPtr> &records) { Q_UNUSED(records); }

    // Runs the edit dialog for the item (null: a new record) as a sheet on the panel's
    // window and reads the rows again when it closes. While one runs, it is raised instead.
    void openEditDialog(const std::shared_ptr<ZVBRConfigurationListItem> &item);

    // The row's record, for panels whose items wrap `Record`; nullptr outside the rows.
    template<class Record> std::shared_ptr<Record> recordAt(int row) const
    {
        if (row < 0 || row >= m_tableData.size())
            return nullptr;
        return ZVBRConfigurationListItemOf<Record>::recordOf(m_tableData.at(row));
    }
    // Every row's record, for panels whose items wrap `Record`.
    template<class Record> QList<std::shared_ptr<Record>> records() const
    {
        QList<std::shared_ptr<Record>> result;
        result.reserve(m_tableData.size());
        for (const auto &item : m_tableData)
            result.append(ZVBRConfigurationListItemOf<Record>::recordOf(item));
        return result;
    }

    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    // The selected row (the current one when several are selected); -1 for none.
    int selectedRow();
    QList<int> selectedRows();
    void addInline();
    void removeInline();
    void removeSelected();
    // A write of the list the database refused: the user is told and the list shows what is
    // stored.
    void listWriteFailed();
    void reloadTable();

    QString m_dragType;
    ActiveRecords m_activeRecords;
    QString m_newRecordName;
    NewRecord m_newRecord;
    QList<Column> m_extraColumns;
    bool m_listEnabled = true;
    bool m_editsFirstSelectedRow = false;
    bool m_closing = false;
    QList<std::shared_ptr<ZVBRConfigurationListItem>> m_tableData;
    ZVBRConfigurationListModel *m_model = nullptr;
    QPointer<QTableView> m_tableView;
    std::weak_ptr<ZVBRDialogController> m_editDialog;
};
