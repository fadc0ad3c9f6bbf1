#include "ZVBRConfigurationListPreferencePanel.h"

#include "Alert+ZVBR.h"
#include "TableView+ZVBR.h"
#include "ZVBRDialogController.h"

#include <QAbstractButton>
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QTableView>
#include <algorithm>

// The list of names (and the panel's further columns), with the panel's drag type.
class ZVBRConfigurationListModel : public QAbstractTableModel
{
public:
    explicit ZVBRConfigurationListModel(ZVBRConfigurationListPreferencePanel *panel)
        : m_panel(panel)
    { }

    void reload()
    {
        beginResetModel();
        endResetModel();
    }
    // The row moved from `from` to before `to` (old numbering) in the panel's data.
    bool beginMove(int from, int to) { return beginMoveRows({}, from, from, {}, to); }
    void endMove() { endMoveRows(); }
    void rowRenamed(int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_panel->tableData().size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : 1 + int(m_panel->extraColumns().size());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        if (section == 0)
            return QStringLiteral("Name");
        if (section > 0 && section <= m_panel->extraColumns().size())
            return m_panel->extraColumns().at(section - 1).title;
        return {};
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_panel->tableData().size())
            return {};
        if (role == Qt::TextAlignmentRole) {
            if (index.column() == 0 || index.column() > m_panel->extraColumns().size())
                return {};
            const Qt::Alignment alignment
                = m_panel->extraColumns().at(index.column() - 1).alignment;
            return alignment ? QVariant(int(alignment | Qt::AlignVCenter)) : QVariant();
        }
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        const auto &item = m_panel->tableData().at(index.row());
        if (index.column() == 0)
            return item->name();
        if (index.column() <= m_panel->extraColumns().size())
            return m_panel->extraColumns().at(index.column() - 1).value(item);
        return {};
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || index.column() != 0 || role != Qt::EditRole)
            return false;
        return m_panel->setNameForRow(index.row(), value.toString());
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Drops land between rows; the root stands for "after the last row".
        if (!index.isValid())
            return Qt::ItemIsDropEnabled;
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
        if (m_panel->editsInline() && index.column() == 0)
            flags |= Qt::ItemIsEditable;
        return flags;
    }

    QStringList mimeTypes() const override { return {m_panel->dragType()}; }
    QMimeData *mimeData(const QModelIndexList &indexes) const override
    {
        QList<int> rows;
        for (const QModelIndex &index : indexes) {
            if (index.isValid() && !rows.contains(index.row()))
                rows.append(index.row());
        }
        std::sort(rows.begin(), rows.end());
        return m_panel->writeRowsWithIndexes(rows);
    }
    // A copy as far as the view knows: the model moves the row itself, so the view must not
    // remove the dragged rows after the drop.
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    Qt::DropActions supportedDropActions() const override
    {
        return Qt::CopyAction | Qt::MoveAction;
    }
    bool canDropMimeData(const QMimeData *data, Qt::DropAction, int row, int,
                         const QModelIndex &parent) const override
    {
        return m_panel->validateDrop(data, dropRow(row, parent));
    }
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int,
                      const QModelIndex &parent) override
    {
        if (action == Qt::IgnoreAction)
            return true;
        return m_panel->acceptDrop(data, dropRow(row, parent));
    }

private:
    // A drop onto a row goes before it; a drop below the last row goes to the end.
    int dropRow(int row, const QModelIndex &parent) const
    {
        if (parent.isValid())
            return parent.row();
        if (row < 0)
            return rowCount();
        return row;
    }

    ZVBRConfigurationListPreferencePanel *m_panel;
};

namespace {

// The dragged row indexes of a payload of the type; empty when it is missing or garbled.
QList<int> rowsOfPayload(const QMimeData *data, const QString &type)
{
    QList<int> rows;
    if (!data || !data->hasFormat(type))
        return rows;
    const QJsonDocument document = QJsonDocument::fromJson(data->data(type));
    for (const QJsonValue &value : document.array()) {
        if (!value.isDouble())
            return {};
        rows.append(value.toInt(-1));
    }
    return rows;
}
} // namespace

ZVBRConfigurationListPreferencePanel::ZVBRConfigurationListPreferencePanel(
    QString dragType, ActiveRecords activeRecords, QString newRecordName, NewRecord newRecord)
    : m_dragType(std::move(dragType))
    , m_activeRecords(std::move(activeRecords))
    , m_newRecordName(std::move(newRecordName))
    , m_newRecord(std::move(newRecord))
{
    m_model = new ZVBRConfigurationListModel(this);
}

ZVBRConfigurationListPreferencePanel::ZVBRConfigurationListPreferencePanel(
    QString dragType, ActiveRecords activeRecords)
    : ZVBRConfigurationListPreferencePanel(std::move(dragType), std::move(activeRecords), {}, {})
{ }

ZVBRConfigurationListPreferencePanel::~ZVBRConfigurationListPreferencePanel()
{
    // The dialog edits one of this panel's rows; the rows are not read again for it.
    m_closing = true;
    if (const auto dialog = editDialog())
        dialog->close();
    if (m_tableView)
        m_tableView->setModel(nullptr);
    delete m_model;
}

QTableView *ZVBRConfigurationListPreferencePanel::tableView()
{
    loadViewIfNeeded();
    return m_tableView;
}

QAbstractItemModel *ZVBRConfigurationListPreferencePanel::model() const
{
    return m_model;
}

std::shared_ptr<ZVBRDialogController> ZVBRConfigurationListPreferencePanel::editDialogForItem(
    const std::shared_ptr<ZVBRConfigurationListItem> &)
{
    return nullptr;
}

void ZVBRConfigurationListPreferencePanel::addColumn(QString title, ColumnValue value,
                                                     Qt::Alignment alignment)
{
    m_extraColumns.append({std::move(title), std::move(value), alignment});
}

std::shared_ptr<ZVBRDialogController> ZVBRConfigurationListPreferencePanel::editDialog() const
{
    const auto dialog = m_editDialog.lock();
    return dialog && dialog->isRunning() ? dialog : nullptr;
}

void ZVBRConfigurationListPreferencePanel::viewDidLoad()
{
    ZVBRAbstractPreferencePanel::viewDidLoad();
    m_tableView = outlet<QTableView>(QStringLiteral("tableView"));
    m_tableView->setModel(m_model);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The names take the room the further columns leave.
    zvbrShareColumnWidths(m_tableView, m_extraColumns.isEmpty() ? -1 : 0);
    m_tableView->verticalHeader()->hide();
    m_tableView->setDragEnabled(true);
    m_tableView->setAcceptDrops(true);
    m_tableView->viewport()->setAcceptDrops(true);
    m_tableView->setDropIndicatorShown(true);
    m_tableView->setDragDropOverwriteMode(false);
    m_tableView->setDragDropMode(QAbstractItemView::DragDrop);
    m_tableView->setDefaultDropAction(Qt::CopyAction);
    if (editsInline()) {
        m_tableView->setEditTriggers(QAbstractItemView::DoubleClicked
                                     | QAbstractItemView::EditKeyPressed
                                     | QAbstractItemView::SelectedClicked);
    } else {
        m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
        connect(m_tableView, &QTableView::doubleClicked, this,
                [this] { tableControlAction(EditSegment); });
    }

    const struct
    {
        const char *name;
        int segment;
    } buttons[]
        = {{"addButton", AddSegment}, {"removeButton", RemoveSegment}, {"editButton", EditSegment}};
    for (const auto &button : buttons) {
        if (auto *control = optionalOutlet<QAbstractButton>(QString::fromLatin1(button.name))) {
            const int segment = button.segment;
            connect(control, &QAbstractButton::clicked, this,
                    [this, segment] { tableControlAction(segment); });
        }
    }
}

void ZVBRConfigurationListPreferencePanel::viewWillAppear()
{
    ZVBRAbstractPreferencePanel::viewWillAppear();
    refreshTableData();
}

void ZVBRConfigurationListPreferencePanel::refreshTableData()
{
    if (m_listEnabled)
        m_tableData = m_activeRecords();
    else
        m_tableData.clear();
    reloadTable();
    didRefreshTableData();
}

void ZVBRConfigurationListPreferencePanel::setListEnabled(bool enabled)
{
    if (enabled == m_listEnabled)
        return;
    m_listEnabled = enabled;
    refreshTableData();
}

void ZVBRConfigurationListPreferencePanel::reloadTable()
{
    m_model->reload();
}

bool ZVBRConfigurationListPreferencePanel::refreshDisplayOrder()
{
    bool saved = true;
    for (int row = 0; row < m_tableData.size(); ++row) {
        m_tableData[row]->setDisplayOrder(row);
        saved = m_tableData[row]->saveDisplayOrder() && saved;
    }
    return saved;
}

void ZVBRConfigurationListPreferencePanel::listWriteFailed()
{
    zvbrRunAlert(zvbrAlertWithMessage(QStringLiteral("The change could not be saved.")));
    refreshTableData();
}

int ZVBRConfigurationListPreferencePanel::selectedRow()
{
    if (!m_tableView || !m_tableView->selectionModel())
        return -1;
    if (m_editsFirstSelectedRow) {
        const QList<int> rows = selectedRows();
        return rows.isEmpty() ? -1 : rows.first();
    }
    const QModelIndex current = m_tableView->currentIndex();
    if (current.isValid() && m_tableView->selectionModel()->isRowSelected(current.row()))
        return current.row();
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

QList<int> ZVBRConfigurationListPreferencePanel::selectedRows()
{
    QList<int> rows;
    if (!m_tableView || !m_tableView->selectionModel())
        return rows;
    for (const QModelIndex &index : m_tableView->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ZVBRConfigurationListPreferencePanel::tableControlAction(int segment)
{
    loadViewIfNeeded();
    if (!m_listEnabled)
        return;
    if (segment == AddSegment) {
        addButtonAction();
        return;
    }
    if (editsInline()) {
        // Only remove deactivates; any other segment renumbers and saves every row.
        if (segment == RemoveSegment) {
            removeInline();
        } else if (refreshDisplayOrder()) {
            reloadTable();
        } else {
            listWriteFailed();
        }
        return;
    }
    switch (segment) {
    case RemoveSegment:
        removeSelected();
        break;
    case EditSegment: {
        const int row = selectedRow();
        if (row >= 0 && row < m_tableData.size())
            openEditDialog(m_tableData.at(row));
        break;
    }
    default:
        break;
    }
}

void ZVBRConfigurationListPreferencePanel::addButtonAction()
{
    if (editsInline())
        addInline();
    else
        openEditDialog(nullptr);
}

void ZVBRConfigurationListPreferencePanel::addInline()
{
    auto item = m_newRecord();
    item->setName(m_newRecordName);
    item->setActive(true);
    m_tableData.append(item);
    // Renumbering gives the new record the last index and, with its first save, its ID.
    const bool ordered = refreshDisplayOrder();
    if (!item->saveChanges() || !ordered) {
        listWriteFailed();
        return;
    }
    reloadTable();

    // The new row is selected with its name open for typing.
    const QModelIndex index = m_model->index(int(m_tableData.size()) - 1, 0);
    m_tableView->setCurrentIndex(index);
    m_tableView->scrollTo(index);
    if (m_tableView->isVisible())
        m_tableView->edit(index);
}

void ZVBRConfigurationListPreferencePanel::removeInline()
{
    const int row = selectedRow();
    std::shared_ptr<ZVBRConfigurationListItem> removed;
    if (row >= 0 && row < m_tableData.size()) {
        removed = m_tableData.takeAt(row);
        removed->setActive(false);
    }
    bool saved = refreshDisplayOrder();
    // The removed record keeps its old display order.
    if (removed)
        saved = removed->saveActive() && saved;
    if (!saved) {
        listWriteFailed();
        return;
    }
    reloadTable();
}

void ZVBRConfigurationListPreferencePanel::removeSelected()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    bool saved = true;
    QList<ItemPtr> deactivated;
    for (const int row : rows) {
        if (row < 0 || row >= m_tableData.size())
            continue;
        m_tableData.at(row)->setActive(false);
        saved = m_tableData.at(row)->saveActive() && saved;
        deactivated.append(m_tableData.at(row));
    }
    if (!saved) {
        listWriteFailed();
        return;
    }
    refreshTableData();
    didDeactivateRecords(deactivated);
}

void ZVBRConfigurationListPreferencePanel::openEditDialog(
    const std::shared_ptr<ZVBRConfigurationListItem> &item)
{
    if (const auto open = editDialog()) {
        open->window()->raise();
        return;
    }
    auto dialog = editDialogForItem(item);
    if (!dialog)
        return;
    m_editDialog = dialog;
    QPointer<ZVBRConfigurationListPreferencePanel> panel(this);
    // Read again whatever the result: a cancelled dialog may have changed the record in
    // memory, and the list must show (and a later renumbering save) only what is stored.
    dialog->runSheetInWindow(view()->window(), [panel](qint64) {
        if (panel && !panel->m_closing)
            panel->refreshTableData();
    });
}

QMimeData *ZVBRConfigurationListPreferencePanel::writeRowsWithIndexes(const QList<int> &rows) const
{
    QJsonArray list;
    for (const int row : rows)
        list.append(row);
    auto *data = new QMimeData;
    data->setData(m_dragType, QJsonDocument(list).toJson(QJsonDocument::Compact));
    return data;
}

bool ZVBRConfigurationListPreferencePanel::validateDrop(const QMimeData *data, int) const
{
    return data && data->hasFormat(m_dragType);
}

bool ZVBRConfigurationListPreferencePanel::acceptDrop(const QMimeData *data, int row)
{
    const QList<int> rows = rowsOfPayload(data, m_dragType);
    if (rows.isEmpty())
        return false;
    // Only the first dragged row moves.
    const int from = rows.first();
    if (from < 0 || from >= m_tableData.size())
        return false;
    moveRow(from, row);
    return true;
}

void ZVBRConfigurationListPreferencePanel::moveRow(int sourceRow, int dropRow)
{
    const int count = int(m_tableData.size());
    if (sourceRow < 0 || sourceRow >= count)
        return;
    const int to = std::clamp(dropRow, 0, count);
    const int newRow = sourceRow < to ? to - 1 : to;
    if (to != sourceRow && to != sourceRow + 1) {
        m_model->beginMove(sourceRow, to);
        m_tableData.move(sourceRow, newRow);
        m_model->endMove();
    }
    if (!refreshDisplayOrder()) {
        listWriteFailed();
        return;
    }
    if (m_tableView)
        m_tableView->selectRow(newRow);
}

bool ZVBRConfigurationListPreferencePanel::setNameForRow(int row, const QString &name)
{
    if (row < 0 || row >= m_tableData.size())
        return false;
    const auto &item = m_tableData.at(row);
    const QString before = item->name();
    item->setName(name);
    if (!item->saveName()) {
        // The list keeps showing the name as stored.
        item->setName(before);
        zvbrRunAlert(zvbrAlertWithMessage(QStringLiteral("The change could not be saved.")));
        return false;
    }
    m_model->rowRenamed(row);
    return true;
}
