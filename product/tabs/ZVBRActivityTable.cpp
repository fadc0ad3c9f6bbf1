/*
 * Shows timed activities in a nine-column table built from precomputed Row values, and loads the
 * activity objects behind those rows only when they are asked for. Rows come from activities
 * (setActivities) or from rows made elsewhere (setRows, appendRows). m_activities runs parallel to
 * m_rows and holds nullptr until readActivities fetches a row's object by entity name and primary
 * key. fillItems writes a Row into the model's items. The status column's delegate calls
 * setBillingStatusFromPopUp, which saves the status, rebuilds the affected rows and emits
 * billingStatusesChanged.
 */
#include "ZVBRActivityTable.h"

#include "Alert+ZVBR.h"
#include "CalendarDay.h"
#include "DLImageLibrary.h"
#include "DLPObject.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWNote.h"
#include "GWTask.h"
#include "GWUser.h"
#include "Logging.h"
#include "TableView+ZVBR.h"
#include "ZVBRActivityStatusDelegate.h"
#include "ZVBRListTable.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRTimedActivity.h"
#include "ZVKFReadSnapshot.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QHeaderView>
#include <QLocale>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <algorithm>
#include <numeric>

namespace {
// Falls back to a standard style icon when the image library has none under the name.
QIcon hostIcon(const char *name, QStyle::StandardPixmap fallback)
{
    const QIcon icon = DLImageLibrary::iconNamed(QString::fromLatin1(name));
    return icon.isNull() ? QApplication::style()->standardIcon(fallback) : icon;
}

QString money(const std::optional<Decimal> &amount)
{
    // An absent amount shows as an empty cell rather than as zero.
    return amount ? ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode().stringFromNumber(*amount) : QString();
}

// The charge per unit, rounded as unit prices are.
QString unitPrice(const std::optional<Decimal> &amount)
{
    return amount ? ZVBRLocalHelper::unitPriceNumberFormatterForCurrencyCode().stringFromNumber(*amount)
                  : QString();
}
} // namespace

ZVBRActivityTable::ZVBRActivityTable(QTableView *tableView, ObjectiveImage objectiveImage, QObject *parent)
    : QObject(parent)
    , m_tableView(tableView)
    , m_model(new QStandardItemModel(0, ColumnCount, this))
    , m_objectiveImage(objectiveImage)
{
    // The two icon columns have empty titles; the loop below uses that to leave them out of the
    // show/hide menu.
    m_model->setHorizontalHeaderLabels({QString(), QString(), QStringLiteral("Name"), QStringLiteral("Date"),
                                        QStringLiteral("Worker"), QStringLiteral("Hours"), QStringLiteral("Price"),
                                        QStringLiteral("Total"), QStringLiteral("Status")});
    zvbrSetUpListTable(m_tableView, m_model, NameColumn);
    m_tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Only the status column's items are editable, so these triggers open just its pop-up; a
    // double click elsewhere becomes rowDoubleClicked.
    m_tableView->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked);
    m_tableView->setItemDelegateForColumn(
        BillingStatusColumn,
        new ZVBRActivityStatusDelegate([this](int row, int index) { setBillingStatusFromPopUp(row, index); }, this));
    QHeaderView *header = m_tableView->horizontalHeader();
    // Columns are sized to the rows in view: sizing them to a year of rows would work out
    // every cell of a thousand rows again each time more rows arrive.
    m_tableView->verticalHeader()->setResizeContentsPrecision(0);
    sizeColumnsToRowsInView();
    // Visibility changes arrive through eventFilter, where the sizing precision is chosen again.
    m_tableView->installEventFilter(this);
    header->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (int column = 0; column < ColumnCount; ++column) {
        const QString title = m_model->headerData(column, Qt::Horizontal).toString();
        if (title.isEmpty())
            continue;
        auto *toggle = new QAction(title, header);
        toggle->setCheckable(true);
        toggle->setChecked(true);
        // Hiding or showing a column makes the other columns' widths be shared out again.
        connect(toggle, &QAction::toggled, this, [this, column](bool shown) {
            m_tableView->setColumnHidden(column, !shown);
            zvbrShareColumnWidths(m_tableView);
        });
        header->addAction(toggle);
    }
    connect(m_tableView, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.column() != BillingStatusColumn)
            emit rowDoubleClicked(index.row());
    });
}

bool ZVBRActivityTable::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tableView && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        sizeColumnsToRowsInView();
        // The columns were fitted as the table was shown, before it counted as shown.
        if (event->type() == QEvent::Show)
            zvbrShareColumnWidths(m_tableView);
    }
    // The event is passed on, not consumed, so the table still handles its own show and hide.
    return QObject::eventFilter(watched, event);
}

void ZVBRActivityTable::sizeColumnsToRowsInView()
{
    QHeaderView *header = m_tableView->horizontalHeader();
    if (m_tableView->isVisible()) {
        // For a visible table, precision 0 makes the header measure only the rows in view.
        header->setResizeContentsPrecision(0);
        return;
    }
    // A table out of sight has no rows in view and would be sized over all its rows, each time
    // more arrive: it is sized over as many rows from its top as it could show on the screen
    // instead, which is all of a short list.
    const QScreen *screen = m_tableView->screen();
    // With no screen known, a height of 2160 pixels is assumed.
    const int height = screen ? screen->availableGeometry().height() : 2160;
    // The row height is kept at least 1 so the division cannot be by zero. For example, 2160 / 20
    // + 1 measures the first 109 rows.
    const int rowHeight = std::max(1, m_tableView->verticalHeader()->minimumSectionSize());
    header->setResizeContentsPrecision(height / rowHeight + 1);
}

QStringList ZVBRActivityTable::statusPopUpTitles()
{
    // Index 2 is the separator's place, so its title is empty and the list lines up with the
    // combo-box indices.
    return {QStringLiteral("Unbilled"), QStringLiteral("Billed"), QString(), QStringLiteral("Non-billable")};
}

int ZVBRActivityTable::popUpIndexForStatus(unsigned status)
{
    switch (status) {
    case ZVBRTimedActivity::Unbilled:
        return 0;
    case ZVBRTimedActivity::Billed:
        return 1;
    case ZVBRTimedActivity::NonBillable:
        return 3;
    default:
        // An unknown status gets -1, which shows no title and selects no item.
        return -1;
    }
}

unsigned ZVBRActivityTable::statusForPopUpIndex(int index)
{
    // Any index other than 0 or 1 counts as non-billable, including 3, the index the pop-up gives
    // that item.
    return index == 0 ? ZVBRTimedActivity::Unbilled
         : index == 1 ? ZVBRTimedActivity::Billed
                      : ZVBRTimedActivity::NonBillable;
}

ZVBRActivityTable::Row ZVBRActivityTable::rowForActivity(const ZVBRTimedActivity &activity)
{
    Row row;
    const auto record = activity.model();
    row.entityName = record->entityName();
    row.primaryKey = record->primaryKey();
    // A record that is neither a note nor a task is shown as an appointment.
    row.kind = std::dynamic_pointer_cast<GWNote>(record)   ? Row::Kind::Note
             : std::dynamic_pointer_cast<GWTask>(record) ? Row::Kind::Task
                                                         : Row::Kind::Appointment;
    row.hasProject = !record->toManyObjects(QStringLiteral("projects")).isEmpty();
    // The opportunity flag is set only when there is no project, because the project icon takes
    // precedence.
    row.hasOpportunity = !row.hasProject && !record->toManyObjects(QStringLiteral("opportunities")).isEmpty();
    row.name = activity.name();
    row.date = activity.date();
    const auto worker = activity.worker();
    row.workerName = worker ? worker->name() : QString();
    row.quantityString = activity.quantityString();
    row.price = activity.price();
    row.total = activity.total();
    row.billingStatus = activity.billingStatus();
    // The texts are formatted here, once, so that filling the items later does no formatting.
    row.dateText = CalendarDay::shortText(row.date);
    row.priceText = unitPrice(row.price);
    row.totalText = money(row.total);
    return row;
}

void ZVBRActivityTable::setActivities(const QList<std::shared_ptr<ZVBRTimedActivity>> &activities)
{
    // The formatters' settings are read once for all the rows, not once a row.
    const ZVKFReadSnapshot snapshot;
    m_rows.clear();
    for (const auto &activity : activities)
        m_rows << rowForActivity(*activity);
    // These activities are kept, so their rows need no reading later.
    m_activities = activities;
    showRows();
}

void ZVBRActivityTable::setRows(const QList<Row> &rows)
{
    m_rows = rows;
    // A new list of nullptr entries, one per row; each activity is read only when something asks
    // for it.
    m_activities = QList<std::shared_ptr<ZVBRTimedActivity>>(rows.size());
    showRows();
}

void ZVBRActivityTable::appendRows(const QList<Row> &rows)
{
    const int first = int(m_rows.size());
    m_rows += rows;
    // The new rows get nullptr entries; only their items are added to the model, and the existing
    // ones stay as they are.
    m_activities.resize(m_rows.size());
    showRowsFrom(first);
}

QList<std::shared_ptr<ZVBRTimedActivity>> ZVBRActivityTable::activities()
{
    // Every row is read; rows whose object could not be read are left out, so the result may be
    // shorter than the row count.
    QList<int> all(m_rows.size());
    std::iota(all.begin(), all.end(), 0);
    readActivities(all);
    QList<std::shared_ptr<ZVBRTimedActivity>> read;
    for (const auto &activity : std::as_const(m_activities)) {
        if (activity)
            read << activity;
    }
    return read;
}

std::shared_ptr<ZVBRTimedActivity> ZVBRActivityTable::activityAtRow(int row)
{
    // A row outside the list gives nullptr.
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    readActivities({row});
    return m_activities.at(row);
}

void ZVBRActivityTable::readActivities(const QList<int> &rows)
{
    QHash<QString, QList<qint64>> missing;
    for (int row : rows) {
        // Only rows with no object yet and a positive key are gathered, grouped by entity, so each
        // entity is prefetched in one call.
        if (!m_activities.at(row) && m_rows.at(row).primaryKey > 0)
            missing[m_rows.at(row).entityName] << m_rows.at(row).primaryKey;
    }
    DLPObjectContext *context = ZVBRLocalHelper::objectContext();
    if (missing.isEmpty() || !context)
        return;
    const ZVKFReadSnapshot snapshot(context);
    for (auto it = missing.cbegin(); it != missing.cend(); ++it)
        context->prefetchObjectsForEntityNamed(it.key(), it.value());
    // Each row still empty is then made from the context's object; the prefetch lets these lookups
    // avoid one fetch a row.
    for (int row : rows) {
        if (!m_activities.at(row))
            m_activities[row] = ZVBRTimedActivity::initWithModel(
                context->objectForEntityNamed(m_rows.at(row).entityName, m_rows.at(row).primaryKey));
    }
}

void ZVBRActivityTable::showRows()
{
    // Removes every item, so the whole list is built again from m_rows.
    m_model->setRowCount(0);
    showRowsFrom(0);
}

void ZVBRActivityTable::showRowsFrom(int first)
{
    for (int row = first; row < m_rows.size(); ++row) {
        QList<QStandardItem *> items;
        for (int column = 0; column < ColumnCount; ++column) {
            auto *item = new QStandardItem;
            item->setEditable(column == BillingStatusColumn);
            if (column == QuantityColumn || column == PriceColumn || column == TotalColumn)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            items << item;
        }
        // Filled once in the model: the columns are sized to what its rows show as they change.
        m_model->appendRow(items);
        fillItems(items, m_rows.at(row));
    }
    zvbrShareColumnWidths(m_tableView);
}

void ZVBRActivityTable::showRow(int row)
{
    QList<QStandardItem *> items;
    for (int column = 0; column < ColumnCount; ++column)
        items << m_model->item(row, column);
    // Reuses the row's existing items, so a changed row is refilled in place.
    fillItems(items, m_rows.at(row));
}

void ZVBRActivityTable::fillItems(const QList<QStandardItem *> &items, const Row &values)
{
    // The icons are looked up once, at the first fill. Their order is project, opportunity, note,
    // task, appointment, which the indices below rely on.
    if (m_icons.isEmpty()) {
        m_icons = {hostIcon("DLLargeProject", QStyle::SP_DirIcon), hostIcon("DLLargeOpportunity", QStyle::SP_FileIcon),
                   hostIcon("DLLargeNote", QStyle::SP_FileDialogDetailedView),
                   hostIcon("DLLargeTask", QStyle::SP_DialogApplyButton),
                   hostIcon("DLLargeAppointment", QStyle::SP_FileDialogInfoView)};
    }
    const auto image = [this](int index) { return m_icons.at(index); };
    QIcon objective;
    // The project icon wins. Otherwise the opportunity icon shows when the table is set to
    // OpportunityUnlessProject or the row has an opportunity. Otherwise the cell has no icon.
    if (values.hasProject)
        objective = image(0);
    else if (m_objectiveImage == ObjectiveImage::OpportunityUnlessProject || values.hasOpportunity)
        objective = image(1);
    const QIcon type = image(values.kind == Row::Kind::Note   ? 2
                             : values.kind == Row::Kind::Task ? 3
                                                              : 4);
    items.at(ObjectiveTypeColumn)->setIcon(objective);
    items.at(ActivityTypeColumn)->setIcon(type);
    items.at(NameColumn)->setText(values.name);
    items.at(DateColumn)->setText(values.dateText);
    items.at(WorkerColumn)->setText(values.workerName);
    items.at(QuantityColumn)->setText(values.quantityString);
    items.at(PriceColumn)->setText(values.priceText);
    items.at(TotalColumn)->setText(values.totalText);
    QStandardItem *status = items.at(BillingStatusColumn);
    const int index = popUpIndexForStatus(values.billingStatus);
    // The pop-up index is stored for the delegate's editor, and the title for the cell's display;
    // both come from the same index.
    status->setData(index, ZVBRActivityStatusDelegate::PopUpIndexRole);
    status->setText(statusPopUpTitles().value(index));
}

QList<int> ZVBRActivityTable::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : m_tableView->selectionModel()->selectedRows())
        rows << index.row();
    // The selection model lists rows in selection order, so they are sorted into table order.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QList<std::shared_ptr<ZVBRTimedActivity>> ZVBRActivityTable::selectedActivities()
{
    const QList<int> rows = selectedRows();
    readActivities(rows);
    QList<std::shared_ptr<ZVBRTimedActivity>> selected;
    for (int row : rows) {
        if (m_activities.at(row))
            selected << m_activities.at(row);
    }
    return selected;
}

void ZVBRActivityTable::selectRows(const QList<int> &rows)
{
    m_tableView->clearSelection();
    // Each row is selected whole, through its first column's index.
    for (int row : rows)
        m_tableView->selectionModel()->select(m_model->index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void ZVBRActivityTable::setBillingStatusFromPopUp(int row, int popUpIndex)
{
    // Checked against m_activities, which always has as many entries as m_rows.
    if (row < 0 || row >= m_activities.size())
        return;
    // A pop-up used in a row outside the selection is about that row alone.
    QList<int> rows = selectedRows();
    if (!rows.contains(row))
        rows = {row};
    // Every target row's object is read first, so that the status can be set on all of them
    // together.
    const unsigned status = statusForPopUpIndex(popUpIndex);
    readActivities(rows);
    QList<std::shared_ptr<ZVBRTimedActivity>> targets;
    for (int target : std::as_const(rows))
        targets.append(m_activities.at(target));
    // All the targets are saved in one call, which reports only whether the save as a whole
    // succeeded.
    const bool saved = ZVBRTimedActivity::setBillingStatusOfActivities(targets, status);
    if (!saved) {
        // Refused by the store: these rows' activities are read again, so they show what is
        // stored rather than what was chosen.
        for (int target : std::as_const(rows))
            m_activities[target].reset();
        readActivities(rows);
    }
    // Rows are rebuilt from their activities, whether saved or read again; a row whose object is
    // missing keeps its old values.
    for (int target : std::as_const(rows)) {
        const auto &activity = m_activities.at(target);
        if (!activity)
            continue;
        // A non-billable row is priced at nothing: its figures change with its status.
        m_rows[target] = rowForActivity(*activity);
        showRow(target);
    }
    // Emitted after a failure too, because the rows then show the stored values, which may differ
    // from the earlier ones.
    emit billingStatusesChanged();
    if (!saved)
        zvbrRunAlert(zvbrAlertWithMessage(QStringLiteral("The billing status could not be saved.")));
}
