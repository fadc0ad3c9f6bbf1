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
// conditions ...) by display order: add, deactivate, reorder by dragging, and either rename
// in the list or edit in a dialog. Every change is written at once, so leaving the panel has
// nothing left to save. Records are never deleted: removing makes them inactive.
//
// The form has a table "tableView" and under it the buttons "addButton", "removeButton" and,
// on panels that edit in a dialog, "editButton".
class ZVBRConfigurationListPreferencePanel : public ZVBRAbstractPreferencePanel
{
    Q_OBJECT
public:
    static constexpr int AddSegment = 0;
    static constexpr int RemoveSegment = 1;
    static constexpr int EditSegment = 2;

    ~ZVBRConfigurationListPreferencePanel() override;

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
    // The active records afresh, and the table reloaded.
    void refreshTableData();
    // Every row gets its index as display order and is saved.
    void refreshDisplayOrder();

    // Dragging: the payload names the rows; a drop moves the first of them to the drop row
    // (a row index, the row count for the end) and renumbers.
    QMimeData *writeRowsWithIndexes(const QList<int> &rows) const;
    bool validateDrop(const QMimeData *data, int proposedRow) const;
    bool acceptDrop(const QMimeData *data, int row);

    // Renames the row's record and saves it (inline panels). An empty name is refused and
    // the old one kept.
    bool setNameForRow(int row, const QString &name);

    // The edit dialog the panel opened last, while it is open.
    std::shared_ptr<ZVBRDialogController> editDialog() const { return m_editDialog.lock(); }

protected:
    using ActiveRecords = std::function<QList<std::shared_ptr<ZVBRConfigurationListItem>>()>;
    using NewRecord = std::function<std::shared_ptr<ZVBRConfigurationListItem>()>;

    // An inline panel: new records get `newRecordName` and are made by `newRecord`.
    ZVBRConfigurationListPreferencePanel(QString dragType, ActiveRecords activeRecords,
                                         QString newRecordName, NewRecord newRecord);
    // A panel that edits in a dialog (editDialogForItem).
    ZVBRConfigurationListPreferencePanel(QString dragType, ActiveRecords activeRecords);

    // Dialog panels: the dialog for the row's record, or for a new one when `item` is null.
    virtual std::shared_ptr<ZVBRDialogController>
    editDialogForItem(const std::shared_ptr<ZVBRConfigurationListItem> &item);

    void viewDidLoad() override;
    void viewWillAppear() override;

private:
    // The selected row (the current one when several are selected); -1 for none.
    int selectedRow();
    QList<int> selectedRows();
    void addInline();
    void removeInline();
    void removeSelected();
    void openEditDialog(const std::shared_ptr<ZVBRConfigurationListItem> &item);
    void reloadTable();

    QString m_dragType;
    ActiveRecords m_activeRecords;
    QString m_newRecordName;
    NewRecord m_newRecord;
    QList<std::shared_ptr<ZVBRConfigurationListItem>> m_tableData;
    ZVBRConfigurationListModel *m_model = nullptr;
    QPointer<QTableView> m_tableView;
    std::weak_ptr<ZVBRDialogController> m_editDialog;
};
