#pragma once

#include "ZVBRAbstractPreferencePanel.h"
#include "ZVBRDialogController.h"
#include "ZVBRReorderableTableModel.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTableView>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <memory>

// A panel listing the active records of one configuration kind (locations, warehouses...),
// edited in a dialog. Its form holds the list "tableView" and, under it, the buttons
// "tableControlAdd", "tableControlRemove" and "tableControlEdit" (segments 0, 1, 2).
//
// Every change is stored at once: a dialog's Save, a removal (the record is made inactive,
// never deleted, so it keeps its ID) and a drag, after which every row is renumbered and
// saved. The rows are read again from the store each time the panel appears.
template<class Record>
class ZVBRRecordListPreferencePanel : public ZVBRAbstractPreferencePanel
{
public:
    using RecordPtr = std::shared_ptr<Record>;
    struct Column
    {
        QString title;
        std::function<QString(const Record &)> value;
    };

    static constexpr int AddSegment = 0;
    static constexpr int RemoveSegment = 1;
    static constexpr int EditSegment = 2;

    const QList<RecordPtr> &tableData() const { return m_tableData; }
    QTableView *tableView()
    {
        view();
        return m_tableView;
    }
    ZVBRReorderableTableModel *tableModel() const { return m_model; }
    // The edit dialog opened last (tests answer it).
    std::shared_ptr<ZVBRDialogController> lastOpenedDialog() const { return m_lastDialog.lock(); }

    // The active records, read again from the store.
    void refreshTableData()
    {
        m_tableData = activeRecords();
        if (m_model)
            m_model->reload();
    }

    // No rows (a panel whose list is switched off).
    void clearTableData()
    {
        m_tableData.clear();
        if (m_model)
            m_model->reload();
    }

    // Every row's display order becomes its row number, and every row is saved.
    void refreshDisplayOrder()
    {
        for (qsizetype row = 0; row < m_tableData.size(); ++row) {
            m_tableData[row]->setDisplayOrder(row);
            m_tableData[row]->saveChanges();
        }
    }

    // A drop: the record of row `sourceRow` moves to `dropRow` (counted before the move),
    // then every row is renumbered.
    void moveRow(int sourceRow, int dropRow)
    {
        if (sourceRow < 0 || sourceRow >= m_tableData.size())
            return;
        dropRow = std::clamp(dropRow, 0, int(m_tableData.size()));
        const RecordPtr record = m_tableData.at(sourceRow);
        int newRow = dropRow;
        if (sourceRow < dropRow) {
            m_tableData.insert(dropRow, record);
            m_tableData.removeAt(sourceRow);
            newRow = dropRow - 1;
        } else {
            m_tableData.removeAt(sourceRow);
            m_tableData.insert(dropRow, record);
        }
        refreshDisplayOrder();
        if (m_model)
            m_model->reload();
        if (m_tableView)
            m_tableView->selectRow(newRow);
    }

    void tableControlAction(int segment)
    {
        switch (segment) {
        case AddSegment:
            openEditDialog(nullptr);
            break;
        case RemoveSegment: {
            const QList<int> rows = selectedRows();
            if (rows.isEmpty())
                return;
            for (int row : rows) {
                m_tableData.at(row)->setActive(false);
                m_tableData.at(row)->saveChanges();
            }
            refreshTableData();
            break;
        }
        case EditSegment: {
            const int row = selectedRow();
            if (row >= 0)
                openEditDialog(m_tableData.at(row));
            break;
        }
        default:
            break;
        }
    }

    // Selected rows in ascending order; the first of them, -1 without a selection.
    QList<int> selectedRows() const
    {
        QList<int> rows;
        if (!m_tableView || !m_tableView->selectionModel())
            return rows;
        for (const QModelIndex &index : m_tableView->selectionModel()->selectedRows()) {
            if (index.row() < m_tableData.size())
                rows.append(index.row());
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    int selectedRow() const
    {
        const QList<int> rows = selectedRows();
        return rows.isEmpty() ? -1 : rows.first();
    }

protected:
    virtual QList<RecordPtr> activeRecords() const = 0;
    // The record class's name: the only drag type the list writes and accepts.
    virtual QString dragType() const = 0;
    virtual QList<Column> columns() const = 0;
    // The edit dialog for the record (a new record when null).
    virtual std::shared_ptr<ZVBRDialogController> makeEditDialog(const RecordPtr &record) = 0;

    void viewDidLoad() override
    {
        ZVBRAbstractPreferencePanel::viewDidLoad();
        m_tableView = outlet<QTableView>(QStringLiteral("tableView"));
        const QList<Column> cols = columns();
        QStringList titles;
        for (const Column &column : cols)
            titles << column.title;
        m_model = new ZVBRReorderableTableModel(
            dragType(), titles, [this] { return int(m_tableData.size()); },
            [this, cols](int row, int column, int role) -> QVariant {
                if (role != Qt::DisplayRole || row >= m_tableData.size() || column >= cols.size())
                    return {};
                return cols.at(column).value(*m_tableData.at(row));
            },
            [this](int sourceRow, int dropRow) { moveRow(sourceRow, dropRow); }, this);
        m_tableView->setModel(m_model);
        m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_tableView->setDragEnabled(true);
        m_tableView->setAcceptDrops(true);
        m_tableView->setDropIndicatorShown(true);
        m_tableView->setDragDropOverwriteMode(false);
        m_tableView->setDragDropMode(QAbstractItemView::InternalMove);
        m_tableView->setDefaultDropAction(Qt::MoveAction);
        m_tableView->verticalHeader()->hide();
        m_tableView->horizontalHeader()->setStretchLastSection(true);
        if (cols.size() > 1)
            m_tableView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        QObject::connect(m_tableView, &QAbstractItemView::doubleClicked, this,
                         [this](const QModelIndex &index) {
                             if (index.isValid() && index.row() < m_tableData.size())
                                 openEditDialog(m_tableData.at(index.row()));
                         });
        const struct
        {
            const char *name;
            int segment;
        } buttons[] = {{"tableControlAdd", AddSegment},
                       {"tableControlRemove", RemoveSegment},
                       {"tableControlEdit", EditSegment}};
        for (const auto &button : buttons) {
            auto *control = outlet<QToolButton>(QString::fromLatin1(button.name));
            const int segment = button.segment;
            QObject::connect(control, &QToolButton::clicked, this,
                             [this, segment] { tableControlAction(segment); });
        }
    }

    void viewWillAppear() override
    {
        ZVBRAbstractPreferencePanel::viewWillAppear();
        refreshTableData();
    }

private:
    void openEditDialog(const RecordPtr &record)
    {
        auto dialog = makeEditDialog(record);
        if (!dialog)
            return;
        m_lastDialog = dialog;
        QPointer<ZVBRAbstractPreferencePanel> self(this);
        // Read the rows again even after Cancel: the dialog edits the listed record object
        // itself, and an unsaved edit left in it would be stored by the next reordering.
        dialog->runSheetInWindow(view()->window(), [self](qint64) {
            if (self)
                static_cast<ZVBRRecordListPreferencePanel *>(self.data())
                    ->refreshTableData();
        });
    }

    QList<RecordPtr> m_tableData;
    QTableView *m_tableView = nullptr;
    ZVBRReorderableTableModel *m_model = nullptr;
    std::weak_ptr<ZVBRDialogController> m_lastDialog;
};
