#include "ZVBRUnbilledActivitiesViewController.h"

#include "DLPObjectContext.h"
#include "GWOpportunity.h"
#include "Logging.h"
#include "ViewController+ZVBR.h"
#include "ZVBRListTable.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRObjective.h"
#include "ZVBRTimedActivity.h"
#include "ZVKFReadSnapshot.h"

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>

ZVBRUnbilledActivitiesViewController::ZVBRUnbilledActivitiesViewController()
{
    zvbrInitFromNIB(*this);
    setTitle(QStringLiteral("Unbilled Activities"));
    qRegisterMetaType<QList<Row>>();
    connect(&m_worker, &ZVBRListWorker::resultPosted, this,
            [this](quint64 generation, const QVariant &payload, bool finished) {
                rowsRead(generation, payload, finished);
            });
    connect(&m_worker, &ZVBRListWorker::runFailed, this, [this](quint64, const QString &error) {
        HLOG(QStringLiteral("the unbilled activities could not be read: %1").arg(error));
        setLoading(false);
        emit loadFinished();
    });
}

// The worker goes first (it waits for its thread), while the table it fills is still here.
ZVBRUnbilledActivitiesViewController::~ZVBRUnbilledActivitiesViewController() = default;

void ZVBRUnbilledActivitiesViewController::viewDidLoad()
{
    m_tableView = outlet<QTableView>(QStringLiteral("tableView"));
    m_totalLabel = outlet<QLabel>(QStringLiteral("totalLabel"));
    m_refreshButton = outlet<QPushButton>(QStringLiteral("refreshButton"));
    m_progressIndicator = outlet<QProgressBar>(QStringLiteral("progressIndicator"));
    m_progressIndicator->setVisible(false);
    m_tableModel = new QStandardItemModel(0, ColumnCount, this);
    m_tableModel->setHorizontalHeaderLabels(
        {QStringLiteral("Opportunity"), QStringLiteral("Unbilled")});
    // Sized to the rows in view, not worked out again for a thousand rows as more arrive.
    m_tableView->verticalHeader()->setResizeContentsPrecision(0);
    m_tableView->horizontalHeader()->setResizeContentsPrecision(0);
    zvbrSetUpListTable(m_tableView, m_tableModel, NameColumn);
    // The rows are ordered here rather than by the model, so that they stay with their jobs.
    QHeaderView *header = m_tableView->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            &ZVBRUnbilledActivitiesViewController::sortDescriptorsDidChange);
    connect(m_tableView, &QTableView::doubleClicked, this, [this] { doubleClick(); });
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { refreshTableData(); });
    refreshTableData();
}

void ZVBRUnbilledActivitiesViewController::refreshTableData()
{
    loadViewIfNeeded();
    setLoading(true);
    m_worker.start(ZVBRLocalHelper::objectContext(), [](ZVBRListWorker::Run &run) {
        const auto rest = readRows(run.context, run.cancelled,
                                   [&run](const QList<Row> &batch) { run.post(QVariant::fromValue(batch), false); });
        if (!run.cancelled.load())
            run.post(QVariant::fromValue(rest), true);
    });
}

QList<ZVBRUnbilledActivitiesViewController::Row>
ZVBRUnbilledActivitiesViewController::readRows(DLPObjectContext &context, const std::atomic<bool> &cancelled,
                                               const BatchRead &batchRead)
{
    constexpr qsizetype FirstBatchSize = 25;
    constexpr qsizetype BatchSize = 250;
    // The jobs are walked in steps, the first one small, so that the first rows do not wait
    // for the activities of a thousand jobs.
    constexpr qsizetype FirstStep = 128;
    constexpr qsizetype Step = 1024;
    qsizetype limit = FirstBatchSize;
    // Every step's activities, its jobs' to a statement.
    const ZVKFReadSnapshot snapshot(&context);
    const QList<std::shared_ptr<GWOpportunity>> opportunities
        = context.objects<GWOpportunity>(QStringLiteral("Opportunity"));
    // A list of one step is read as the one group it was fetched in.
    const bool oneStep = opportunities.size() <= Step;
    QList<Row> rows;
    qsizetype size = oneStep ? opportunities.size() : FirstStep;
    for (qsizetype first = 0; first < opportunities.size(); first += size, size = Step) {
        const QList<std::shared_ptr<GWOpportunity>> step = opportunities.mid(first, size);
        if (!oneStep) {
            // Read again together, so that what is asked of them next is read for this step's
            // jobs (the newest read group), not for a thousand jobs by key.
            QVariantList keys;
            keys.reserve(step.size());
            for (const auto &opportunity : step)
                keys.append(opportunity->primaryKey());
            context.objectsForEntityNamed(QStringLiteral("Opportunity"), QStringLiteral("opportunityID IN $keys"),
                                          {{QStringLiteral("keys"), keys}});
        }
        for (const auto &opportunity : step) {
            if (cancelled.load())
                return {};
            const auto objective = ZVBRObjective::objectiveForObject(opportunity);
            const auto unbilled
                = objective ? objective->unbilledActivities() : QList<std::shared_ptr<ZVBRTimedActivity>>();
            if (unbilled.isEmpty())
                continue;
            Decimal total(0);
            for (const auto &activity : unbilled) {
                if (const auto amount = activity->total())
                    total += *amount;
            }
            rows.append({opportunity->primaryKey(), opportunity->name(), total});
            if (batchRead && rows.size() >= limit) {
                batchRead(rows);
                rows.clear();
                limit = BatchSize;
            }
        }
        // What the first step found shows while the next, larger one is read.
        if (batchRead && first == 0 && !oneStep && !rows.isEmpty()) {
            batchRead(rows);
            rows.clear();
            limit = BatchSize;
        }
    }
    return rows;
}

void ZVBRUnbilledActivitiesViewController::rowsRead(quint64 generation, const QVariant &payload, bool finished)
{
    // A walk's first batch replaces what the table showed; its later batches add to it.
    const QList<Row> rows = payload.value<QList<Row>>();
    QHeaderView *header = m_tableView->horizontalHeader();
    if (generation == m_shownGeneration) {
        const qsizetype first = m_tableData.size();
        m_tableData += rows;
        // A sort the user chose while the rows came in takes the new ones in too.
        if (header->sortIndicatorSection() >= 0)
            sortDescriptorsDidChange(header->sortIndicatorSection(), header->sortIndicatorOrder());
        else
            showRowsFrom(first);
    } else {
        m_shownGeneration = generation;
        m_tableData = rows;
        // A refresh shows the host's order again, so the header no longer claims a sort.
        {
            const QSignalBlocker blocker(header);
            header->setSortIndicator(-1, Qt::AscendingOrder);
        }
        reloadTable();
    }
    refreshTotalLabel();
    if (finished) {
        setLoading(false);
        emit loadFinished();
    }
}

void ZVBRUnbilledActivitiesViewController::setLoading(bool loading)
{
    m_loading = loading;
    m_progressIndicator->setVisible(loading);
}

std::shared_ptr<ZVBRObjective> ZVBRUnbilledActivitiesViewController::objectiveForRow(int row) const
{
    DLPObjectContext *context = ZVBRLocalHelper::objectContext();
    if (!context || row < 0 || row >= m_tableData.size())
        return nullptr;
    return ZVBRObjective::objectiveForObject(
        context->objectForEntityNamed(QStringLiteral("Opportunity"), m_tableData.at(row).opportunityID));
}

void ZVBRUnbilledActivitiesViewController::reloadTable()
{
    m_tableModel->setRowCount(0);
    showRowsFrom(0);
}

void ZVBRUnbilledActivitiesViewController::showRowsFrom(qsizetype first)
{
    const ZVBRNumberFormatter formatter = ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode();
    for (const Row &row : m_tableData.sliced(first)) {
        auto *amount = new QStandardItem(formatter.stringFromNumber(row.total));
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_tableModel->appendRow({new QStandardItem(row.name), amount});
    }
}

void ZVBRUnbilledActivitiesViewController::sortDescriptorsDidChange(int column, Qt::SortOrder order)
{
    loadViewIfNeeded();
    if (column != NameColumn && column != TotalColumn)
        return;
    const auto nameOf = [](const Row &row) { return row.name; };
    std::stable_sort(m_tableData.begin(), m_tableData.end(), [&](const Row &a, const Row &b) {
        const Row &first = order == Qt::AscendingOrder ? a : b;
        const Row &second = order == Qt::AscendingOrder ? b : a;
        if (column == TotalColumn)
            return first.total < second.total;
        return QString::localeAwareCompare(nameOf(first), nameOf(second)) < 0;
    });
    reloadTable();
}

void ZVBRUnbilledActivitiesViewController::refreshTotalLabel()
{
    Decimal sum(0);
    for (const Row &row : m_tableData)
        sum += row.total;
    m_totalLabel->setText(ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode().stringFromNumber(sum));
}

void ZVBRUnbilledActivitiesViewController::doubleClick()
{
    const QModelIndexList rows = m_tableView->selectionModel()->selectedRows();
    if (rows.isEmpty() || rows.first().row() >= m_tableData.size())
        return;
    if (const auto objective = objectiveForRow(rows.first().row()))
        objective->showAsSlideOver();
}
