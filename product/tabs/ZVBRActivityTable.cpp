#include "ZVBRActivityTable.h"

#include "DLImageLibrary.h"
#include "DLPObject.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWNote.h"
#include "GWTask.h"
#include "GWUser.h"
#include "Logging.h"
#include "ZVBRActivityStatusDelegate.h"
#include "ZVBRListTable.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRTimedActivity.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLocale>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>

namespace {
QIcon hostIcon(const char *name, QStyle::StandardPixmap fallback)
{
    const QIcon icon = DLImageLibrary::iconNamed(QString::fromLatin1(name));
    return icon.isNull() ? QApplication::style()->standardIcon(fallback) : icon;
}

QString money(const std::optional<Decimal> &amount)
{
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
    m_model->setHorizontalHeaderLabels({QString(), QString(), QStringLiteral("Name"), QStringLiteral("Date"),
                                        QStringLiteral("Worker"), QStringLiteral("Hours"), QStringLiteral("Price"),
                                        QStringLiteral("Total"), QStringLiteral("Status")});
    zvbrSetUpListTable(m_tableView, m_model);
    m_tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tableView->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked);
    m_tableView->setItemDelegateForColumn(
        BillingStatusColumn,
        new ZVBRActivityStatusDelegate([this](int row, int index) { setBillingStatusFromPopUp(row, index); }, this));
    QHeaderView *header = m_tableView->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    header->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (int column = 0; column < ColumnCount; ++column) {
        const QString title = m_model->headerData(column, Qt::Horizontal).toString();
        if (title.isEmpty())
            continue;
        auto *toggle = new QAction(title, header);
        toggle->setCheckable(true);
        toggle->setChecked(true);
        connect(toggle, &QAction::toggled, this, [this, column](bool shown) { m_tableView->setColumnHidden(column, !shown); });
        header->addAction(toggle);
    }
    connect(m_tableView, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.column() != BillingStatusColumn)
            emit rowDoubleClicked(index.row());
    });
}

QStringList ZVBRActivityTable::statusPopUpTitles()
{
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
        return -1;
    }
}

unsigned ZVBRActivityTable::statusForPopUpIndex(int index)
{
    return index == 0 ? ZVBRTimedActivity::Unbilled
         : index == 1 ? ZVBRTimedActivity::Billed
                      : ZVBRTimedActivity::NonBillable;
}

void ZVBRActivityTable::setActivities(const QList<std::shared_ptr<ZVBRTimedActivity>> &activities)
{
    m_activities = activities;
    const QIcon project = hostIcon("DLLargeProject", QStyle::SP_DirIcon);
    const QIcon opportunity = hostIcon("DLLargeOpportunity", QStyle::SP_FileIcon);
    const QIcon note = hostIcon("DLLargeNote", QStyle::SP_FileDialogDetailedView);
    const QIcon task = hostIcon("DLLargeTask", QStyle::SP_DialogApplyButton);
    const QIcon appointment = hostIcon("DLLargeAppointment", QStyle::SP_FileDialogInfoView);
    m_model->setRowCount(0);
    for (int row = 0; row < m_activities.size(); ++row) {
        const auto &activity = m_activities.at(row);
        const auto record = activity->model();
        QIcon objective;
        if (!record->toManyObjects(QStringLiteral("projects")).isEmpty())
            objective = project;
        else if (m_objectiveImage == ObjectiveImage::OpportunityUnlessProject
                 || !record->toManyObjects(QStringLiteral("opportunities")).isEmpty())
            objective = opportunity;
        const QIcon &type = std::dynamic_pointer_cast<GWNote>(record)   ? note
                            : std::dynamic_pointer_cast<GWTask>(record) ? task
                                                                        : appointment;
        const auto worker = activity->worker();
        QList<QStandardItem *> items{
            new QStandardItem(objective, QString()),
            new QStandardItem(type, QString()),
            new QStandardItem(activity->name()),
            new QStandardItem(QLocale().toString(activity->date().toLocalTime().date(), QLocale::ShortFormat)),
            new QStandardItem(worker ? worker->name() : QString()),
            new QStandardItem(activity->quantityString()),
            new QStandardItem(unitPrice(activity->price())),
            new QStandardItem(money(activity->total())),
            new QStandardItem()};
        for (QStandardItem *item : items)
            item->setEditable(false);
        for (int column : {QuantityColumn, PriceColumn, TotalColumn})
            items.at(column)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        items.at(BillingStatusColumn)->setEditable(true);
        m_model->appendRow(items);
        showStatus(row, activity->billingStatus());
    }
}

void ZVBRActivityTable::showStatus(int row, unsigned status)
{
    QStandardItem *item = m_model->item(row, BillingStatusColumn);
    const int index = popUpIndexForStatus(status);
    item->setData(index, ZVBRActivityStatusDelegate::PopUpIndexRole);
    item->setText(statusPopUpTitles().value(index));
}

QList<int> ZVBRActivityTable::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : m_tableView->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

QList<std::shared_ptr<ZVBRTimedActivity>> ZVBRActivityTable::selectedActivities() const
{
    QList<std::shared_ptr<ZVBRTimedActivity>> selected;
    for (int row : selectedRows())
        selected << m_activities.at(row);
    return selected;
}

void ZVBRActivityTable::selectRows(const QList<int> &rows)
{
    m_tableView->clearSelection();
    for (int row : rows)
        m_tableView->selectionModel()->select(m_model->index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void ZVBRActivityTable::setBillingStatusFromPopUp(int row, int popUpIndex)
{
    if (row < 0 || row >= m_activities.size())
        return;
    // A pop-up used in a row outside the selection is about that row alone.
    QList<int> rows = selectedRows();
    if (!rows.contains(row))
        rows = {row};
    const unsigned status = statusForPopUpIndex(popUpIndex);
    for (int target : rows) {
        m_activities.at(target)->setBillingStatus(status);
        showStatus(target, status);
    }
    DLPObjectContext *context = ZVBRLocalHelper::objectContext();
    QString error;
    if (context && !context->saveChanges(&error))
        HLOG(QStringLiteral("could not save the billing status: %1").arg(error));
    emit billingStatusesChanged();
}
