// The stock screens and the report pages over years of a business's records (bench/volume,
// stock included), on SQLite and on PostgreSQL. Scale and stores as for the volume
// benchmark: VENDAMO_VOLUME_SCALE (default 5 %), VENDAMO_BENCH_DATABASE_URL for PostgreSQL.
//
// A screen's case opens it as its side-bar host does and lets the event loop run until its
// list has loaded. Besides the whole time it prints "first_view_ms" (the screen open until
// its first rows show), "longest_stall_ms" (the longest time the window's thread did not
// get back to its event loop: what a user feels as a frozen window), "statements" (the
// SQL statements sent, on the window's thread and the worker's) and "first_view_statements"
// (those sent until the first rows showed). A report page's case
// ("Page/...") merges the shipped page as the viewer does, over the whole span of the data,
// on the calling thread; "ViewerPage/..." opens it in the report viewer, which merges on its
// workers, until the web view has loaded it, and prints the window's stall and when the
// engine first painted the page ("first_paint_ms") besides, with the steps between: the merged
// page handed to the web view ("merged_ms"), the engine done parsing it ("parsed_ms") and its
// load event ("load_event_ms"; the engine lays the whole page out after it, before it reports
// the load finished, "first_view_ms"), all in ms from the viewer's opening. Before
// the first viewer case the web engine is started as the program starts it once its window
// is idle; the first case prints what that start kept the window ("engine_start_stall_ms").
// VENDAMO_BENCH_PAGE_FOLDER names a folder to write each merged page to ("<bundle>.html").

#include "BenchStores.h"
#include "DLPObjectContext.h"
#include "GWContact.h"
#include "GWUser.h"
#include "Interaction.h"
#include "MCReportWrapper.h"
#include "MCUserDefaults.h"
#include "MiscMergeEngine.h"
#include "MiscMergeTemplate.h"
#include "KeyValueCoding.h"
#include "SqlStore.h"
#include "VolumeData.h"
#include "VolumeWorld.h"
#include "VolumeStock.h"
#include "WebView.h"
#include "ZVBRActivitySummaryViewController.h"
#include "ZVBRActivityTable.h"
#include "ZVBRClassRegistration.h"
#include "ZVBRDatePicker.h"
#include "ZVBRHelper.h"
#include "ZVBRMergeOperation.h"
#include "ZVBRProductReorderingViewController.h"
#include "ZVBRReportDataProviders.h"
#include "ZVBRReportViewController.h"
#include "ZVBRRetainerPayment.h"
#include "ZVBRSalesPendingStockViewController.h"
#include "ZVBRStockQuantityViewController.h"
#include "ZVBRStockValuationViewController.h"
#include "ZVBRUnbilledActivitiesViewController.h"
#include "ZVDayliteBidrell.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <utility>

namespace {

using namespace VolumeBench;

// Runs the event loop until `done`, noting the longest time the window's thread spent away
// from it (a timer due every 5 ms that came late by that much) and when `shown` first held.
struct ScreenTiming
{
    double firstViewMs = -1;
    double longestStallMs = 0;
    bool finished = false;
};

ScreenTiming runScreen(const std::function<void()> &open, const std::function<bool()> &shown,
                       const std::function<bool()> &done)
{
    ScreenTiming timing;
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        timing.longestStallMs = std::max(timing.longestStallMs, (now - lastTick) / 1e6 - 5);
        lastTick = now;
    });
    ticker.start();
    open();
    timing.longestStallMs = std::max(timing.longestStallMs, clock.nsecsElapsed() / 1e6);
    lastTick = clock.nsecsElapsed();
    QElapsedTimer limit;
    limit.start();
    while (!done() && limit.elapsed() < 600000) {
        if (timing.firstViewMs < 0 && shown())
            timing.firstViewMs = clock.nsecsElapsed() / 1e6;
        // Sleeps until the worker hands something over or the ticker is due: the overload with
        // a time limit never waits, and its spinning took the core from the worker.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    if (timing.firstViewMs < 0)
        timing.firstViewMs = clock.nsecsElapsed() / 1e6;
    timing.finished = done();
    return timing;
}

QString reportsFolder()
{
    return QDir(QStringLiteral(VENDAMO_SOURCE_DIR)).filePath(QStringLiteral("resources/Reports"));
}

template<class Controller>
void screenCase(benchmark::State &state, const std::function<bool(Controller &)> &shown,
                const std::function<bool(Controller &)> &done)
{
    ScreenTiming timing;
    qint64 firstViewStatements = -1;
    measure(state, [&](VolumeWorld &w) {
        std::shared_ptr<Controller> controller;
        firstViewStatements = -1;
        timing = runScreen(
            [&] {
                controller = std::make_shared<Controller>();
                controller->view()->resize(1000, 640);
                controller->view()->show();
            },
            [&] {
                // Each statement is a round trip on a server: those the first rows wait for.
                const bool now = shown(*controller);
                if (now && firstViewStatements < 0)
                    firstViewStatements = w.context->store().statementCount();
                return now;
            },
            [&] { return done(*controller); });
        controller->view()->hide();
    });
    if (!timing.finished)
        state.SkipWithError("the screen did not finish loading in ten minutes");
    state.counters["first_view_ms"] = timing.firstViewMs;
    state.counters["first_view_statements"] = double(firstViewStatements);
    state.counters["longest_stall_ms"] = timing.longestStallMs;
}

void BM_StockQuantities(benchmark::State &state)
{
    screenCase<ZVBRStockQuantityViewController>(
        state, [](auto &c) { return !c.tableData().isEmpty() || !c.isLoading(); }, [](auto &c) { return !c.isLoading(); });
}

void BM_StockValuation(benchmark::State &state)
{
    screenCase<ZVBRStockValuationViewController>(
        state, [](auto &c) { return !c.tableData().isEmpty() || !c.isLoading(); }, [](auto &c) { return !c.isLoading(); });
}

void BM_ReorderQuantities(benchmark::State &state)
{
    screenCase<ZVBRProductReorderingViewController>(
        state, [](auto &c) { return !c.tableData().isEmpty() || !c.isLoading(); }, [](auto &c) { return !c.isLoading(); });
}

void BM_SalesPendingStock(benchmark::State &state)
{
    screenCase<ZVBRSalesPendingStockViewController>(
        state, [](auto &c) { return !c.documents().isEmpty() || !c.isLoading(); }, [](auto &c) { return !c.isLoading(); });
}

// A shipped report bundle, its stored period the whole span of the data; nullptr (the case
// skipped) when it cannot be opened.
std::shared_ptr<MCReportWrapper> shippedReport(benchmark::State &state, VolumeWorld &w, const char *bundle)
{
    const QString path = QDir(reportsFolder()).filePath(QString::fromLatin1(bundle));
    QString error;
    auto wrapper = MCReportWrapper::reportWrapperWithURL(QUrl::fromLocalFile(path), 0, &error);
    if (!wrapper) {
        state.SkipWithError(qPrintable(error));
        return nullptr;
    }
    wrapper->setOriginalPath(path);
    const QDateTime start = w.volume.firstDate.addDays(-1);
    const QDateTime end = w.volume.firstDate.addYears(w.volume.years + 1);
    if (!ZVBRHelper::mcUserDefaults()->setDictionary(
            {{QStringLiteral("timeframeMode"), 4}, {QStringLiteral("startDate"), start},
             {QStringLiteral("endDate"), end}, {QStringLiteral("sourceListID"), 0}},
            QStringLiteral("ZVKFReportDefaults_") + wrapper->uniqueURLName())) {
        state.SkipWithError("the report's period could not be stored");
        return nullptr;
    }
    return wrapper;
}

// What a page is shown for: the retainer page shows the first retainer, the one the large
// job's invoices drew.
QVariantList selectedObjects()
{
    QVariantList selected;
    const auto retainers = ZVBRRetainerPayment::allRetainerPayments();
    if (!retainers.isEmpty())
        selected << KVC::wrap(*std::min_element(retainers.begin(), retainers.end(), [](const auto &a, const auto &b) {
            return a->retainerPaymentID().toLongLong() < b->retainerPaymentID().toLongLong();
        }));
    return selected;
}

// A shipped report page merged as the viewer merges it, its period the whole data set.
void pageCase(benchmark::State &state, const char *bundle)
{
    qint64 length = 0;
    measure(state, [&](VolumeWorld &w) {
        const auto wrapper = shippedReport(state, w, bundle);
        if (!wrapper)
            return;
        const QString path = wrapper->originalPath();
        QFile file(QDir(path).filePath(wrapper->webViewFilenameForAction(wrapper->webViewInitialAction())));
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError(qPrintable(file.errorString()));
            return;
        }
        const QString shared = QDir(reportsFolder()).filePath(QStringLiteral("shared"));
        QVariantMap object{
            {QStringLiteral("action"), wrapper->webViewInitialAction()},
            {QStringLiteral("query"), QVariantMap()},
            {QStringLiteral("baseURL"), QUrl::fromLocalFile(path).toString()},
            {QStringLiteral("resources"), path},
            {QStringLiteral("selectedObjects"), selectedObjects()},
            {QStringLiteral("sharedResourcesURL"), QUrl::fromLocalFile(shared).toString()},
            {QStringLiteral("sharedResourcesPath"), shared},
        };
        zvbrAddReportDataProviders(object, wrapper);
        // The pages' shared parts ("{{> agedBalances}}") come from the report's folder or
        // the shared one, as in the viewer.
        MiscMergeTemplate mergeTemplate;
        mergeTemplate.setStartDelimiter(QStringLiteral("{{"), QStringLiteral("}}"));
        mergeTemplate.setPartialLoader(ZVBRMergeOperation::partialLoaderForMergeObject(object));
        if (!mergeTemplate.parseString(QString::fromUtf8(file.readAll()))) {
            state.SkipWithError(qPrintable(mergeTemplate.errorString()));
            return;
        }
        MiscMergeEngine engine(&mergeTemplate);
        const QString page = engine.executeWithObject(object);
        length = page.size();
        if (!engine.errorString().isEmpty())
            state.SkipWithError(qPrintable(engine.errorString()));
        // The page itself, to compare its bytes before and after a change.
        if (const QString folder = qEnvironmentVariable("VENDAMO_BENCH_PAGE_FOLDER"); !folder.isEmpty()) {
            QFile out(QDir(folder).filePath(QString::fromLatin1(bundle) + QStringLiteral(".html")));
            if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                out.write(page.toUtf8());
        }
    });
    state.counters["page_kB"] = double(length) / 1024;
}

// The program starts the web engine once its main window is up and idle; so do the viewer
// cases, before the first of them. Answers how long that start kept the window thread (0
// when it had been started before).
double warmUpWebEngine()
{
    static bool started = false;
    if (std::exchange(started, true))
        return 0;
    bool warm = false;
    const ScreenTiming timing = runScreen([&] { WebView::warmUpEngine([&warm] { warm = true; }); },
                                          [&] { return warm; }, [&] { return warm; });
    return timing.longestStallMs;
}

// When the web engine first painted the page's content, in ms from `since` (ms since the
// epoch): what the user waits for before seeing the report, which for a long page can come
// well after its load has finished. -1 when the engine did not tell within 30 s.
double firstContentfulPaintMs(WebView &view, qint64 since)
{
    QElapsedTimer limit;
    limit.start();
    while (limit.elapsed() < 30000) {
        bool answered = false;
        double paintedAt = -1;
        view.evaluateScript(QStringLiteral("(function () {"
                                           " var p = performance.getEntriesByName('first-contentful-paint')[0];"
                                           " return p ? performance.timeOrigin + p.startTime : -1; })()"),
                            [&](const QVariant &value) {
                                paintedAt = value.toDouble();
                                answered = true;
                            });
        while (!answered && limit.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        if (paintedAt > 0)
            return paintedAt - double(since);
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < 20)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return -1;
}

// When the shown document finished parsing and its load event, in ms from `since` (ms since
// the epoch); -1 each when the engine did not tell.
std::pair<double, double> parsedAndLoadEventMs(WebView &view, qint64 since)
{
    bool answered = false;
    std::pair<double, double> times {-1, -1};
    view.evaluateScript(QStringLiteral("(function () {"
                                       " var n = performance.getEntriesByType('navigation')[0];"
                                       " return n ? [performance.timeOrigin + n.domContentLoadedEventEnd,"
                                       " performance.timeOrigin + n.loadEventEnd] : []; })()"),
                        [&](const QVariant &value) {
                            const QVariantList list = value.toList();
                            if (list.size() == 2) {
                                times.first = list.at(0).toDouble() - double(since);
                                times.second = list.at(1).toDouble() - double(since);
                            }
                            answered = true;
                        });
    QElapsedTimer limit;
    limit.start();
    while (!answered && limit.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return times;
}

// The same page opened in the report viewer, as the reports side bar opens it: the viewer
// merges it on its workers and loads the result into its web view. "first_view_ms" is the
// page in the web view; "longest_stall_ms" what the window thread was kept from its events.
void viewerPageCase(benchmark::State &state, const char *bundle)
{
    ScreenTiming timing;
    qint64 length = 0;
    double engineStartStall = 0;
    double firstPaint = -1;
    double mergedAt = -1;
    std::pair<double, double> parsedAndLoadEvent {-1, -1};
    measure(state, [&](VolumeWorld &w) {
        const auto wrapper = shippedReport(state, w, bundle);
        if (!wrapper)
            return;
        const QVariantList selected = selectedObjects();
        engineStartStall = std::max(engineStartStall, warmUpWebEngine());
        std::shared_ptr<ZVBRReportViewController> viewer;
        bool loaded = false;
        bool shown = false;
        const qint64 openedAt = QDateTime::currentMSecsSinceEpoch();
        timing = runScreen(
            [&] {
                viewer = std::make_shared<ZVBRReportViewController>();
                viewer->view()->resize(1000, 640);
                viewer->view()->show();
                QObject::connect(viewer.get(), &ZVBRReportViewController::pageLoaded, [&loaded, &mergedAt, openedAt] {
                    loaded = true;
                    mergedAt = double(QDateTime::currentMSecsSinceEpoch() - openedAt);
                });
                // The page counts as shown once the web view has it whole, so that what the
                // engine does with it is measured here and not in the next case.
                QObject::connect(viewer->webView(), &WebView::loadFinished, [&loaded, &shown] {
                    if (loaded)
                        shown = true;
                });
                viewer->setSelectedObjects(selected);
                viewer->setReportWrappers({wrapper});
                viewer->loadCurrentReportWithInitialAction();
            },
            [&] { return shown; }, [&] { return shown; });
        length = viewer->mergedString().size();
        firstPaint = firstContentfulPaintMs(*viewer->webView(), openedAt);
        parsedAndLoadEvent = parsedAndLoadEventMs(*viewer->webView(), openedAt);
        viewer->waitForMergeOperations();
        viewer->view()->hide();
    });
    if (!timing.finished)
        state.SkipWithError("the page did not load in ten minutes");
    state.counters["first_view_ms"] = timing.firstViewMs;
    state.counters["longest_stall_ms"] = timing.longestStallMs;
    state.counters["page_kB"] = double(length) / 1024;
    if (firstPaint >= 0)
        state.counters["first_paint_ms"] = firstPaint;
    state.counters["merged_ms"] = mergedAt;
    if (parsedAndLoadEvent.first >= 0)
        state.counters["parsed_ms"] = parsedAndLoadEvent.first;
    if (parsedAndLoadEvent.second >= 0)
        state.counters["load_event_ms"] = parsedAndLoadEvent.second;
    if (engineStartStall > 0)
        state.counters["engine_start_stall_ms"] = engineStartStall;
}

// Whether a list has been painted with rows in it: a first view counts from the first rows
// on screen, not from their reaching the model.
class RowsPainted : public QObject
{
public:
    explicit RowsPainted(QAbstractItemView *view)
        : m_view(view)
    {
        view->viewport()->installEventFilter(this);
    }
    bool painted() const { return m_painted; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_view->model() && m_view->model()->rowCount() > 0)
            m_painted = true;
        return false;
    }

private:
    QAbstractItemView *m_view;
    bool m_painted = false;
};

// The side bar's "Activity Summary" run over a year of the data.
void BM_ActivitySummaryYear(benchmark::State &state)
{
    ScreenTiming timing;
    measure(state, [&](VolumeWorld &w) {
        std::shared_ptr<ZVBRActivitySummaryViewController> summary;
        std::unique_ptr<RowsPainted> rows;
        const QDate start = w.volume.firstDate.toLocalTime().date();
        timing = runScreen(
            [&] {
                summary = std::make_shared<ZVBRActivitySummaryViewController>();
                summary->view()->resize(1000, 640);
                summary->view()->show();
                rows = std::make_unique<RowsPainted>(summary->tableView());
                summary->startDatePicker()->setDateValue(start);
                summary->endDatePicker()->setDateValue(start.addYears(1).addDays(-1));
                summary->runReportButton()->click();
            },
            [&] { return rows->painted() || (!summary->isLoading() && summary->activityTable()->rows().isEmpty()); },
            [&] { return !summary->isLoading(); });
        rows.reset();
        summary->view()->hide();
    });
    if (!timing.finished)
        state.SkipWithError("the screen did not finish loading in ten minutes");
    state.counters["first_view_ms"] = timing.firstViewMs;
    state.counters["longest_stall_ms"] = timing.longestStallMs;
}

void BM_UnbilledActivities(benchmark::State &state)
{
    ScreenTiming timing;
    measure(state, [&](VolumeWorld &) {
        std::shared_ptr<ZVBRUnbilledActivitiesViewController> unbilled;
        std::unique_ptr<RowsPainted> rows;
        timing = runScreen(
            [&] {
                unbilled = std::make_shared<ZVBRUnbilledActivitiesViewController>();
                unbilled->view()->resize(1000, 640);
                unbilled->view()->show();
                rows = std::make_unique<RowsPainted>(unbilled->tableView());
            },
            [&] { return rows->painted() || (!unbilled->isLoading() && unbilled->tableData().isEmpty()); },
            [&] { return !unbilled->isLoading(); });
        rows.reset();
        unbilled->view()->hide();
    });
    if (!timing.finished)
        state.SkipWithError("the screen did not finish loading in ten minutes");
    state.counters["first_view_ms"] = timing.firstViewMs;
    state.counters["longest_stall_ms"] = timing.longestStallMs;
}

} // namespace

int main(int argc, char **argv)
{
    VolumeBench::registerCases({
        {"StockQuantities", BM_StockQuantities},
        {"StockValuation", BM_StockValuation},
        {"ReorderQuantities", BM_ReorderQuantities},
        {"SalesPendingStock", BM_SalesPendingStock},
        {"Page/AgedDebtors", [](benchmark::State &s) { pageCase(s, "Aged Debtors.zvwreport"); }},
        {"Page/AgedCreditors", [](benchmark::State &s) { pageCase(s, "Aged Creditors.zvwreport"); }},
        {"Page/SalesSummary", [](benchmark::State &s) { pageCase(s, "Sales Summary.zvwreport"); }},
        {"Page/ProjectStatus", [](benchmark::State &s) { pageCase(s, "Project Status.zvwreport"); }},
        {"Page/WonQuoteLines", [](benchmark::State &s) { pageCase(s, "Won Quote Lines.zvwreport"); }},
        {"Page/SupplierOrderLinesDue", [](benchmark::State &s) { pageCase(s, "Supplier Order Lines Due.zvwreport"); }},
        {"Page/RetainerPayment", [](benchmark::State &s) { pageCase(s, "Retainer Payment.zvwreport"); }},
        {"ViewerPage/AgedDebtors", [](benchmark::State &s) { viewerPageCase(s, "Aged Debtors.zvwreport"); }},
        {"ViewerPage/AgedCreditors", [](benchmark::State &s) { viewerPageCase(s, "Aged Creditors.zvwreport"); }},
        {"ViewerPage/SalesSummary", [](benchmark::State &s) { viewerPageCase(s, "Sales Summary.zvwreport"); }},
        {"ViewerPage/ProjectStatus", [](benchmark::State &s) { viewerPageCase(s, "Project Status.zvwreport"); }},
        {"ViewerPage/WonQuoteLines", [](benchmark::State &s) { viewerPageCase(s, "Won Quote Lines.zvwreport"); }},
        {"ViewerPage/SupplierOrderLinesDue",
         [](benchmark::State &s) { viewerPageCase(s, "Supplier Order Lines Due.zvwreport"); }},
        {"ViewerPage/RetainerPayment", [](benchmark::State &s) { viewerPageCase(s, "Retainer Payment.zvwreport"); }},
        {"ActivitySummaryYear", BM_ActivitySummaryYear},
        {"UnbilledActivities", BM_UnbilledActivities},
    });
    // The report viewer's web engine refuses its sandbox when run as root.
    if (qgetenv("QTWEBENGINE_DISABLE_SANDBOX").isEmpty())
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // As the program does before its application: report pages link to these, and a long
    // page reaches the web engine in parts under a scheme of its own.
    WebView::registerURLSchemes({QStringLiteral("zvwreport"), QStringLiteral("daylite")});
    return VolumeBench::run(argc, argv);
}
