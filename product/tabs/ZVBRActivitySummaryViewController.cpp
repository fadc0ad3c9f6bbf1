#include "ZVBRActivitySummaryViewController.h"

#include "CalendarDay.h"
#include "DLPObject.h"
#include "Decimal.h"
#include "Logging.h"
#include "ViewController+ZVBR.h"
#include "ZVBRActivityTable.h"
#include "ZVBRDatePicker.h"
#include "ZVBRHelper.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRTimedActivity.h"
#include "ZVKFReadSnapshot.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <utility>

ZVBRActivitySummaryViewController::ZVBRActivitySummaryViewController()
{
    zvbrInitFromNIB(*this);
    setTitle(QStringLiteral("Activity Summary"));
    qRegisterMetaType<QList<ZVBRActivityTable::Row>>();
    connect(&m_worker, &ZVBRListWorker::resultPosted, this,
            [this](quint64 generation, const QVariant &payload, bool finished) {
                rowsRead(generation, payload, finished);
            });
    connect(&m_worker, &ZVBRListWorker::runFailed, this, [this](quint64, const QString &error) {
        HLOG(QStringLiteral("the activity summary could not be read: %1").arg(error));
        m_pendingRows.clear();
        m_pendingLast = false;
        setLoading(false);
        emit loadFinished();
    });
}

// The worker goes first (it waits for its thread), while the table it fills is still here.
ZVBRActivitySummaryViewController::~ZVBRActivitySummaryViewController() = default;

void ZVBRActivitySummaryViewController::viewDidLoad()
{
    m_tableView = outlet<QTableView>(QStringLiteral("tableView"));
    m_showUnbilledOnlyCheckBox = outlet<QCheckBox>(QStringLiteral("showUnbilledOnlyCheckBox"));
    m_startDatePicker = outlet<ZVBRDatePicker>(QStringLiteral("startDatePicker"));
    m_endDatePicker = outlet<ZVBRDatePicker>(QStringLiteral("endDatePicker"));
    m_totalLabel = outlet<QLabel>(QStringLiteral("totalLabel"));
    m_runReportButton = outlet<QPushButton>(QStringLiteral("runReportButton"));
    m_progressIndicator = outlet<QProgressBar>(QStringLiteral("progressIndicator"));
    m_progressIndicator->setVisible(false);

    // From the start of this month to the end of today, in the user's time zone.
    const QDate today = CalendarDay::today();
    m_startDatePicker->setDateValue(QDate(today.year(), today.month(), 1));
    m_endDatePicker->setDateValue(today);

    m_activityTable = new ZVBRActivityTable(m_tableView, ZVBRActivityTable::ObjectiveImage::NoneWithoutObjective, this);
    connect(m_activityTable, &ZVBRActivityTable::billingStatusesChanged, this, [this] { refreshTotalLabel(); });
    connect(m_activityTable, &ZVBRActivityTable::rowDoubleClicked, this, [this] { doubleClick(); });
    connect(m_runReportButton, &QPushButton::clicked, this, [this] { refreshTableData(); });
    refreshTotalLabel();
}

void ZVBRActivitySummaryViewController::refreshTableData()
{
    loadViewIfNeeded();
    const auto start = m_startDatePicker->dateValue();
    const auto end = m_endDatePicker->dateValue();
    const QDateTime from = CalendarDay::startOf(start.value_or(QDate()));
    const QDateTime to = CalendarDay::endOf(end.value_or(QDate()));
    const bool unbilledOnly = m_showUnbilledOnlyCheckBox->isChecked();
    // What an earlier run read and has not shown yet is not shown.
    m_pendingRows.clear();
    m_pendingLast = false;
    setLoading(true);
    m_worker.start(ZVBRLocalHelper::objectContext(), [from, to, unbilledOnly](ZVBRListWorker::Run &run) {
        const auto rest = readRows(run.context, run.cancelled, from, to, unbilledOnly,
                                   [&run](const QList<ZVBRActivityTable::Row> &batch) {
                                       run.post(QVariant::fromValue(batch), false);
                                   });
        if (!run.cancelled.load())
            run.post(QVariant::fromValue(rest), true);
    });
}

QList<ZVBRActivityTable::Row> ZVBRActivitySummaryViewController::readRows(DLPObjectContext &context,
                                                                          const std::atomic<bool> &cancelled,
                                                                          const QDateTime &from, const QDateTime &to,
                                                                          bool unbilledOnly, const BatchRead &batchRead)
{
    constexpr qsizetype FirstBatchSize = 25;
    constexpr qsizetype BatchSize = 250;
    qsizetype limit = FirstBatchSize;
    // The activities' records, rows and total are read a part of the list at a time.
    const ZVKFReadSnapshot snapshot(&context);
    QList<ZVBRActivityTable::Row> rows;
    bool stopped = false;
    bool firstPart = true;
    ZVBRTimedActivity::timedActivitiesFromStartDate(from, to, [&](const auto &activities, bool last) {
        for (const auto &activity : activities) {
            if (cancelled.load()) {
                stopped = true;
                return false;
            }
            if (unbilledOnly && activity->billingStatus() != ZVBRTimedActivity::Unbilled)
                continue;
            rows << ZVBRActivityTable::rowForActivity(*activity);
            if (batchRead && rows.size() >= limit) {
                batchRead(rows);
                rows.clear();
                limit = BatchSize;
            }
        }
        // What the first part found shows while the next, larger one is read.
        if (batchRead && firstPart && !last && !rows.isEmpty()) {
            batchRead(rows);
            rows.clear();
            limit = BatchSize;
        }
        firstPart = false;
        return true;
    });
    return stopped ? QList<ZVBRActivityTable::Row>() : rows;
}

void ZVBRActivitySummaryViewController::rowsRead(quint64 generation, const QVariant &payload, bool finished)
{
    // A run's first batch replaces what the table showed; its later batches add to it.
    if (generation != m_shownGeneration) {
        m_shownGeneration = generation;
        m_pendingRows.clear();
        m_pendingReplace = true;
    }
    m_pendingRows += payload.value<QList<ZVBRActivityTable::Row>>();
    m_pendingLast = finished;
    // Batches that arrived together are all delivered in one turn of the event loop: only
    // the first part is shown now, the rest in the turns after.
    if (!m_showScheduled)
        showPendingRows();
}

void ZVBRActivitySummaryViewController::showPendingRows()
{
    m_showScheduled = false;
    if (!m_pendingRows.isEmpty() || m_pendingReplace) {
        const QList<ZVBRActivityTable::Row> part = m_pendingRows.mid(0, RowsShownAtOnce);
        m_pendingRows.remove(0, part.size());
        if (std::exchange(m_pendingReplace, false)) {
            m_activityTable->setRows(part);
            m_listedTotal = Decimal(0);
        } else {
            m_activityTable->appendRows(part);
        }
        // The total grows by the part shown, not summed again over every row a turn.
        for (const auto &row : part) {
            if (row.total)
                m_listedTotal += *row.total;
        }
        showTotal();
        // The rest, and what still arrives in this turn, waits for the next turn.
        m_showScheduled = true;
        QMetaObject::invokeMethod(this, [this] { showPendingRows(); }, Qt::QueuedConnection);
    }
    if (m_pendingRows.isEmpty() && std::exchange(m_pendingLast, false)) {
        setLoading(false);
        emit loadFinished();
    }
}

void ZVBRActivitySummaryViewController::setLoading(bool loading)
{
    m_loading = loading;
    m_progressIndicator->setVisible(loading);
}

void ZVBRActivitySummaryViewController::refreshTotalLabel()
{
    // The total of what is listed: here the filter counts.
    m_listedTotal = Decimal(0);
    for (const auto &row : m_activityTable->rows()) {
        if (row.total)
            m_listedTotal += *row.total;
    }
    showTotal();
}

void ZVBRActivitySummaryViewController::showTotal()
{
    m_totalLabel->setText(ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode().stringFromNumber(m_listedTotal));
}

void ZVBRActivitySummaryViewController::doubleClick()
{
    const auto selected = m_activityTable->selectedActivities();
    if (!selected.isEmpty())
        ZVBRHelper::pushTabViewSlideoverWithObject(selected.first()->model(), false);
}
