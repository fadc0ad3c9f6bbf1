// The screens over years of a business's records (bench/volume), on SQLite and on
// PostgreSQL; scale, stores and kept fills as VolumeWorld.h says.
//
// Each case prints its time and, as "statements", the SQL statements one run sent.

#include "BenchStores.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWOpportunity.h"
#include "GWUser.h"
#include "Interaction.h"
#include "MCReportGenerator.h"
#include "MCReportWrapper.h"
#include "SqlStore.h"
#include "VolumeData.h"
#include "VolumeWorld.h"
#include "ZVBRClassRegistration.h"
#include "ZVBRDocument.h"
#include "ZVBRDocumentEditViewController.h"
#include "ZVBRActivitySummaryViewController.h"
#include "ZVBRDatePicker.h"
#include "ZVBRDocumentEditLineItemsViewController.h"
#include "ZVBRDocumentSummaryViewController.h"
#include "ZVBRGlobalSummaryViewController.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRObjective.h"
#include "ZVBRObjectiveActivitiesViewController.h"
#include "ZVBRObjectiveDocumentsModel.h"
#include "ZVBRPaymentSummaryViewController.h"
#include "ZVBRUnbilledActivitiesViewController.h"
#include "ZVDayliteBidrell.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

using namespace VolumeBench;

void BM_JobDocumentsTab(benchmark::State &state)
{
    measure(state, [](VolumeWorld &w) {
        ZVBRObjectiveDocumentsModel model;
        model.setDocuments(ZVBRDocument::documentsForOpportunity(w.data.largeJob));
        benchmark::DoNotOptimize(model.rowCount());
    });
}

QDateTime yearStart()
{
    return QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
}

// The first view: the table filled and its first page drawn.
void BM_DocumentSummaryYear(benchmark::State &state)
{
    measure(state, [](VolumeWorld &) {
        ZVBRDocumentSummaryViewController summary(ZVBRDocument::Invoice);
        summary.view()->resize(1000, 600);
        // Shown, as the side bar shows it: what is out of view is not worked out.
        summary.view()->show();
        summary.setTimeframeStartDate(yearStart(), yearStart().addYears(1));
        summary.refreshTableData();
        benchmark::DoNotOptimize(summary.view()->grab());
    });
}

// Every cell of the year's rows, as an export reads them.
void BM_DocumentSummaryYearWhole(benchmark::State &state)
{
    measure(state, [](VolumeWorld &) {
        ZVBRDocumentSummaryViewController summary(ZVBRDocument::Invoice);
        summary.setTimeframeStartDate(yearStart(), yearStart().addYears(1));
        summary.refreshTableData();
        QAbstractItemModel *model = summary.tableView()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column)
                benchmark::DoNotOptimize(model->data(model->index(row, column)));
        }
    });
}

void BM_OpenLargeDocument(benchmark::State &state)
{
    measure(state, [](VolumeWorld &w) {
        auto document = ZVBRDocument::initWithEstimateID(w.data.largeDocument->estimateID());
        auto editor = std::make_shared<ZVBRDocumentEditViewController>(document, std::weak_ptr<ZVBRDialogController>());
        editor->view()->resize(960, 640);
        editor->view()->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(editor->view()->grab());
    });
}

void BM_LargeDocumentPDF(benchmark::State &state)
{
    measure(state, [&state](VolumeWorld &w) {
        auto document = ZVBRDocument::initWithEstimateID(w.data.largeDocument->estimateID());
        const auto wrappers = ZVBRDocument::reportWrappersForDocumentType(document->documentTypeCode());
        if (wrappers.isEmpty()) {
            state.SkipWithError("no template for quotes");
            return;
        }
        auto generator = document->reportGeneratorForReportWrapper(wrappers.first(), {}, std::nullopt);
        QString error;
        if (!generator || !generator->generateReport(&error))
            state.SkipWithError(qPrintable(QStringLiteral("no PDF: %1").arg(error)));
    });
}

// Changing one line of the open 500-line document as the line editor does when it closes:
// the change stored, the lines and totals shown again.
void BM_SaveLargeDocumentLine(benchmark::State &state)
{
    VolumeWorld *w = world(Store(state.range(0)), state);
    if (!w->problem.isEmpty()) {
        state.SkipWithError(qPrintable(w->problem));
        return;
    }
    auto document = ZVBRDocument::initWithEstimateID(w->data.largeDocument->estimateID());
    auto editor = std::make_shared<ZVBRDocumentEditViewController>(document, std::weak_ptr<ZVBRDialogController>());
    editor->view()->resize(960, 640);
    editor->view()->show();
    QApplication::processEvents();
    const auto lines = VolumeData::lineItemsTab(*editor);
    if (!lines || lines->tableData().isEmpty()) {
        state.SkipWithError("the editor shows no lines");
        return;
    }
    const auto line = lines->tableData().at(lines->tableData().size() / 2);
    qint64 units = 1;
    measure(state, [&](VolumeWorld &v) {
        line->setUnits(Decimal(++units % 20 + 1));
        QString error;
        if (!v.context->saveChanges(&error))
            state.SkipWithError(qPrintable(error));
        lines->refreshViewElements();
        benchmark::DoNotOptimize(editor->view()->grab());
    });
}

// A tab of the large job shown, as the object tab host shows it.
template<class Tab>
void showJobTab(benchmark::State &state, int width, int height)
{
    measure(state, [width, height](VolumeWorld &w) {
        auto tab = Tab::initWithBridgingObject(ZVBRObjective::objectiveForObject(w.data.largeJob));
        tab->view()->resize(width, height);
        tab->view()->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(tab->view()->grab());
    });
}

// The job's "Finance" tab: its invoices and their allocations, the balances and the add menu.
void BM_JobFinanceTab(benchmark::State &state)
{
    showJobTab<ZVBRIncomingPaymentSummaryViewController>(state, 1000, 520);
}

// The job's "Activities" tab: every timed activity of the job with its totals.
void BM_JobActivitiesTab(benchmark::State &state)
{
    showJobTab<ZVBRObjectiveActivitiesViewController>(state, 860, 440);
}

// The side bar's "Document Summary" opened, then a year chosen (end first, so that one
// year is read).
void BM_GlobalDocumentSummaryYear(benchmark::State &state)
{
    measure(state, [](VolumeWorld &) {
        ZVBRGlobalSummaryViewController summary;
        summary.view()->resize(1000, 600);
        summary.view()->show();
        QApplication::processEvents();
        summary.endDatePicker()->setDateValue(yearStart().date().addYears(1).addDays(-1));
        summary.endDatePickerDidChange();
        summary.startDatePicker()->setDateValue(yearStart().date());
        summary.startDatePickerDidChange();
        benchmark::DoNotOptimize(summary.view()->grab());
    });
}

// The longest time the window's thread was kept from its events while it lives: a timer due
// every 5 ms that came late by that much.
class StallWatch
{
public:
    StallWatch()
    {
        m_clock.start();
        QObject::connect(&m_ticker, &QTimer::timeout, [this] { tick(); });
        m_ticker.start(5);
    }
    double longestMs()
    {
        tick();
        return m_longestMs;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longestMs = std::max(m_longestMs, (now - m_lastTick) / 1e6 - 5);
        m_lastTick = now;
    }
    QElapsedTimer m_clock;
    QTimer m_ticker;
    qint64 m_lastTick = 0;
    double m_longestMs = 0;
};

// The side bars read on a worker: the event loop runs until what it read is shown.
template<class Screen>
void waitUntilLoaded(Screen &screen)
{
    // The timer wakes the loop at least every 5 ms; the time-limited overload of
    // processEvents never waits, and its spinning took the core from the worker.
    QTimer ticker;
    ticker.start(5);
    while (screen.isLoading())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// The side bar's "Activity Summary" over a year, run while the side bar shows it or while it
// is out of sight; "longest_stall_ms" is the longest the window's thread was kept from its
// events in a run (the largest of the iterations).
void activitySummaryYear(benchmark::State &state, bool shown)
{
    double longestStall = 0;
    measure(state, [shown, &longestStall](VolumeWorld &) {
        ZVBRActivitySummaryViewController summary;
        summary.view()->resize(1000, 600);
        if (shown) {
            summary.view()->show();
            QApplication::processEvents();
        }
        summary.startDatePicker()->setDateValue(yearStart().date());
        summary.endDatePicker()->setDateValue(yearStart().date().addYears(1).addDays(-1));
        StallWatch stalls;
        summary.refreshTableData();
        waitUntilLoaded(summary);
        longestStall = std::max(longestStall, stalls.longestMs());
        benchmark::DoNotOptimize(summary.view()->grab());
    });
    state.counters["longest_stall_ms"] = longestStall;
}

void BM_ActivitySummaryYear(benchmark::State &state)
{
    activitySummaryYear(state, false);
}

void BM_ActivitySummaryYearShown(benchmark::State &state)
{
    activitySummaryYear(state, true);
}

// The side bar's "Unbilled Activities": every job with unbilled time, walked on opening.
void BM_UnbilledActivities(benchmark::State &state)
{
    measure(state, [](VolumeWorld &) {
        ZVBRUnbilledActivitiesViewController unbilled;
        unbilled.view()->resize(800, 600);
        waitUntilLoaded(unbilled);
        benchmark::DoNotOptimize(unbilled.view()->grab());
    });
}

void BM_AgedDebtors(benchmark::State &state)
{
    measure(state, [](VolumeWorld &) { benchmark::DoNotOptimize(ZVBRLocalHelper::agedDebtorsReportData()); });
}

void BM_AgedCreditors(benchmark::State &state)
{
    measure(state, [](VolumeWorld &) { benchmark::DoNotOptimize(ZVBRLocalHelper::agedCreditorsReportData()); });
}

void BM_SalesSummaryYear(benchmark::State &state)
{
    measure(state, [](VolumeWorld &) {
        benchmark::DoNotOptimize(
            ZVBRLocalHelper::salesSummaryDataWithSourceListID(QVariant(), yearStart(), yearStart().addYears(1)));
    });
}

// Every case on SQLite, then every case on PostgreSQL.
} // namespace

int main(int argc, char **argv)
{
    VolumeBench::registerCases({
        {"JobDocumentsTab", BM_JobDocumentsTab},
        {"DocumentSummaryYear", BM_DocumentSummaryYear},
        {"DocumentSummaryYearWhole", BM_DocumentSummaryYearWhole},
        {"OpenLargeDocument", BM_OpenLargeDocument},
        {"SaveLargeDocumentLine", BM_SaveLargeDocumentLine},
        {"LargeDocumentPDF", BM_LargeDocumentPDF},
        {"JobFinanceTab", BM_JobFinanceTab},
        {"JobActivitiesTab", BM_JobActivitiesTab},
        {"GlobalDocumentSummaryYear", BM_GlobalDocumentSummaryYear},
        {"ActivitySummaryYear", BM_ActivitySummaryYear},
        {"ActivitySummaryYearShown", BM_ActivitySummaryYearShown},
        {"UnbilledActivities", BM_UnbilledActivities},
        {"AgedDebtors", BM_AgedDebtors},
        {"AgedCreditors", BM_AgedCreditors},
        {"SalesSummaryYear", BM_SalesSummaryYear},
    });
    return VolumeBench::run(argc, argv);
}
