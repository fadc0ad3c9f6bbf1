// The stock screens and the report pages over years of a business's records (bench/volume,
// stock included), on SQLite and on PostgreSQL. Scale and stores as for the volume
// benchmark: VENDAMO_VOLUME_SCALE (default 5 %), VENDAMO_BENCH_DATABASE_URL for PostgreSQL.
//
// A screen's case opens it as its side-bar host does and lets the event loop run until its
// list has loaded. Besides the whole time it prints "first_view_ms" (the screen open until
// its first rows show), "longest_stall_ms" (the longest time the window's thread did not
// get back to its event loop: what a user feels as a frozen window) and "statements" (the
// SQL statements sent, on the window's thread and the worker's). A report page's case
// merges the shipped page as the viewer does, over the whole span of the data.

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
#include "VolumeStock.h"
#include "ZVBRClassRegistration.h"
#include "ZVBRHelper.h"
#include "ZVBRProductReorderingViewController.h"
#include "ZVBRReportDataProviders.h"
#include "ZVBRRetainerPayment.h"
#include "ZVBRSalesPendingStockViewController.h"
#include "ZVBRStockQuantityViewController.h"
#include "ZVBRStockValuationViewController.h"
#include "ZVDayliteBidrell.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

enum Store { SQLite, PostgreSQL };

class PrintedInteraction : public Interaction
{
public:
    AlertAnswer runAlert(const Alert &alert) override
    {
        std::fprintf(stderr, "alert: %s %s\n", qPrintable(alert.messageText), qPrintable(alert.informativeText));
        AlertAnswer answer;
        answer.button = FirstButton;
        return answer;
    }
    std::optional<QStringList> runOpenPanel(const OpenPanel &) override { return std::nullopt; }
    std::optional<QString> runSavePanel(const SavePanel &) override { return std::nullopt; }
    bool openUrl(const QUrl &) override { return true; }
};

struct VolumeWorld
{
    std::unique_ptr<DLPObjectContext> context;
    std::unique_ptr<ZVDayliteBidrell> plugin;
    VolumeData::Volume volume;
    VolumeData::World data;
    QString problem;
};

std::unique_ptr<VolumeWorld> filled;
Store filledStore = SQLite;

void releaseWorld()
{
    if (filled && filled->plugin)
        filled->plugin->setObjectContext(nullptr);
    filled.reset();
}

VolumeWorld *world(Store store, benchmark::State &state)
{
    if (filled && filledStore == store)
        return filled.get();
    releaseWorld();
    filledStore = store;
    filled = std::make_unique<VolumeWorld>();
    VolumeWorld &w = *filled;
    w.context = BenchStores::openEmpty(store == SQLite ? BenchStores::Store::SQLite : BenchStores::Store::PostgreSQL,
                                       state);
    if (!w.context) {
        w.problem = QStringLiteral("skipped: the store could not be opened (PostgreSQL: set VENDAMO_BENCH_DATABASE_URL)");
        return &w;
    }
    auto contact = w.context->create<GWContact>(QStringLiteral("Contact"));
    contact->setFirstName(QStringLiteral("Ada"));
    auto user = w.context->create<GWUser>(QStringLiteral("User"));
    user->setName(QStringLiteral("Ada Admin"));
    user->setLoginName(QStringLiteral("ada"));
    user->setIsAdmin(true);
    user->setContact(contact);
    w.context->setUser(user);
    w.context->saveChanges();
    zvbrRegisterClasses(BenchStores::pluginBundlePath());
    w.plugin = std::make_unique<ZVDayliteBidrell>();
    w.plugin->setObjectContext(w.context.get());
    const double scale = VolumeData::Volume::scaleFromEnvironment(0.05);
    w.volume = VolumeData::Volume::scaled(scale);
    QElapsedTimer timer;
    timer.start();
    QString error;
    if (!VolumeData::fill(*w.context, w.volume, &w.data, &error)) {
        w.problem = QStringLiteral("filling failed: %1").arg(error);
        return &w;
    }
    std::fprintf(stderr, "%s: scale %g: %d documents, %d lines, %lld products, %lld jobs, filled in %.1f s\n",
                 store == SQLite ? "SQLite" : "PostgreSQL", scale, w.data.documentCount, w.data.lineCount,
                 qlonglong(w.data.products.size()), qlonglong(w.data.jobs.size()), timer.nsecsElapsed() / 1e9);
    return &w;
}

// Counts the statements of one run of `work`.
template<class Work>
void measure(benchmark::State &state, Work &&work)
{
    VolumeWorld *w = world(Store(state.range(0)), state);
    if (!w->problem.isEmpty()) {
        state.SkipWithError(qPrintable(w->problem));
        return;
    }
    SqlStore &store = w->context->store();
    qint64 statements = 0;
    for (auto _ : state) {
        store.setCountsStatements(true);
        work(*w);
        QCoreApplication::processEvents();
        statements = store.statementCount();
        store.setCountsStatements(false);
    }
    state.counters["statements"] = double(statements);
}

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
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    if (timing.firstViewMs < 0)
        timing.firstViewMs = clock.nsecsElapsed() / 1e6;
    timing.finished = done();
    return timing;
}

template<class Controller>
void screenCase(benchmark::State &state, const std::function<bool(Controller &)> &shown,
                const std::function<bool(Controller &)> &done)
{
    ScreenTiming timing;
    measure(state, [&](VolumeWorld &) {
        std::shared_ptr<Controller> controller;
        timing = runScreen(
            [&] {
                controller = std::make_shared<Controller>();
                controller->view()->resize(1000, 640);
                controller->view()->show();
            },
            [&] { return shown(*controller); }, [&] { return done(*controller); });
        controller->view()->hide();
    });
    if (!timing.finished)
        state.SkipWithError("the screen did not finish loading in ten minutes");
    state.counters["first_view_ms"] = timing.firstViewMs;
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

// A shipped report page merged as the viewer merges it, its period the whole data set.
void pageCase(benchmark::State &state, const char *bundle)
{
    qint64 length = 0;
    measure(state, [&](VolumeWorld &w) {
        const QString folder = QDir(QStringLiteral(VENDAMO_SOURCE_DIR)).filePath(QStringLiteral("resources/Reports"));
        const QString path = QDir(folder).filePath(QString::fromLatin1(bundle));
        QString error;
        auto wrapper = MCReportWrapper::reportWrapperWithURL(QUrl::fromLocalFile(path), 0, &error);
        if (!wrapper) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        wrapper->setOriginalPath(path);
        const QDateTime start = w.volume.firstDate.addDays(-1);
        const QDateTime end = w.volume.firstDate.addYears(w.volume.years + 1);
        ZVBRHelper::mcUserDefaults()->setDictionary(
            {{QStringLiteral("timeframeMode"), 4}, {QStringLiteral("startDate"), start},
             {QStringLiteral("endDate"), end}, {QStringLiteral("sourceListID"), 0}},
            QStringLiteral("ZVKFReportDefaults_") + wrapper->uniqueURLName());
        QFile file(QDir(path).filePath(wrapper->webViewFilenameForAction(wrapper->webViewInitialAction())));
        if (!file.open(QIODevice::ReadOnly)) {
            state.SkipWithError(qPrintable(file.errorString()));
            return;
        }
        MiscMergeTemplate mergeTemplate;
        mergeTemplate.setStartDelimiter(QStringLiteral("{{"), QStringLiteral("}}"));
        if (!mergeTemplate.parseString(QString::fromUtf8(file.readAll()))) {
            state.SkipWithError(qPrintable(mergeTemplate.errorString()));
            return;
        }
        // The retainer page shows the first retainer: the one the large job's invoices drew.
        QVariantList selected;
        const auto retainers = ZVBRRetainerPayment::allRetainerPayments();
        if (!retainers.isEmpty())
            selected << KVC::wrap(*std::min_element(retainers.begin(), retainers.end(), [](const auto &a, const auto &b) {
                return a->retainerPaymentID().toLongLong() < b->retainerPaymentID().toLongLong();
            }));
        const QString shared = QDir(folder).filePath(QStringLiteral("shared"));
        QVariantMap object{
            {QStringLiteral("action"), wrapper->webViewInitialAction()},
            {QStringLiteral("query"), QVariantMap()},
            {QStringLiteral("baseURL"), QUrl::fromLocalFile(path).toString()},
            {QStringLiteral("resources"), path},
            {QStringLiteral("selectedObjects"), selected},
            {QStringLiteral("sharedResourcesURL"), QUrl::fromLocalFile(shared).toString()},
            {QStringLiteral("sharedResourcesPath"), shared},
        };
        zvbrAddReportDataProviders(object, wrapper);
        MiscMergeEngine engine(&mergeTemplate);
        length = engine.executeWithObject(object).size();
        if (!engine.errorString().isEmpty())
            state.SkipWithError(qPrintable(engine.errorString()));
    });
    state.counters["page_kB"] = double(length) / 1024;
}

void registerCases()
{
    const std::pair<const char *, std::function<void(benchmark::State &)>> cases[] = {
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
    };
    for (const Store store : {SQLite, PostgreSQL}) {
        for (const auto &[name, function] : cases) {
            benchmark::RegisterBenchmark((std::string(store == SQLite ? "SQLite/" : "PostgreSQL/") + name).c_str(),
                                         function)
                ->Arg(store)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->UseRealTime();
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::Australia));
    PrintedInteraction interaction;
    Interaction::setCurrent(&interaction);
    registerCases();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    releaseWorld();
    Interaction::setCurrent(nullptr);
    return 0;
}
