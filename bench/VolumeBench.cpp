// Every screen and report over years of a business's records (bench/volume), on SQLite and
// on PostgreSQL. The data set's scale comes from VENDAMO_VOLUME_SCALE (default 5 %: a
// slice that fills in minutes on a busy machine; "100%" for the whole volume). PostgreSQL
// runs against the database named by VENDAMO_BENCH_DATABASE_URL (scripts/postgres start
// prints one), which is emptied first; without one its cases are skipped.
//
// The whole volume takes long to make, so a filled store can be kept between runs: with
// VENDAMO_VOLUME_SQLITE_FILE the SQLite cases run on that file (filled and written when it
// does not exist, reused as it is otherwise), and with VENDAMO_VOLUME_REUSE=1 the PostgreSQL
// database is reused when it holds a fill (the scale is then the fill's, whatever
// VENDAMO_VOLUME_SCALE says).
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
#include <QUrl>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

enum Store { SQLite, PostgreSQL };

// Nothing waits on a person here: an alert is printed and answered with its first button.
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

// One store filled once with the volume, the plug-in signed in over it.
struct VolumeWorld
{
    std::unique_ptr<DLPObjectContext> context;
    std::unique_ptr<ZVDayliteBidrell> plugin;
    VolumeData::World data;
    QString problem;
    double fillSeconds = 0;
};

// One store is filled and signed in at a time (the plug-in is one per process): the cases of
// one store run together, and the world of the other is let go first.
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
    auto &slot = filled;
    VolumeWorld &w = *slot;
    const QString keptFile = store == SQLite ? qEnvironmentVariable("VENDAMO_VOLUME_SQLITE_FILE") : QString();
    const bool reusePostgres = store == PostgreSQL && qEnvironmentVariable("VENDAMO_VOLUME_REUSE") == QLatin1String("1");
    // A new file is filled in memory and then written out whole: a file store would sync each
    // of the fill's many saves to disk.
    const bool keepWhenFilled = !keptFile.isEmpty() && !QFileInfo::exists(keptFile);
    if (!keptFile.isEmpty() && !keepWhenFilled) {
        BenchStores::ensureApplication();
        QString error;
        w.context = DLPObjectContext::open(QStringLiteral("sqlite:") + QFileInfo(keptFile).absoluteFilePath(), &error);
        if (!w.context)
            state.SkipWithError(qPrintable(QStringLiteral("cannot open %1: %2").arg(keptFile, error)));
    } else if (reusePostgres) {
        BenchStores::ensureApplication();
        QString error;
        w.context = DLPObjectContext::open(qEnvironmentVariable("VENDAMO_BENCH_DATABASE_URL").trimmed(), &error);
    } else {
        w.context = BenchStores::openEmpty(store == SQLite ? BenchStores::Store::SQLite : BenchStores::Store::PostgreSQL,
                                           state);
    }
    if (!w.context) {
        w.problem = QStringLiteral("skipped: the store could not be opened (PostgreSQL: set VENDAMO_BENCH_DATABASE_URL)");
        return slot.get();
    }
    QString error;
    // A kept store was filled before when its signed-in user is there.
    const auto users = w.context->objects<GWUser>(QStringLiteral("User"), QStringLiteral("loginName == 'ada'"));
    const bool kept = !users.isEmpty();
    if (kept) {
        w.context->setUser(users.first());
    } else {
        auto contact = w.context->create<GWContact>(QStringLiteral("Contact"));
        contact->setFirstName(QStringLiteral("Ada"));
        auto user = w.context->create<GWUser>(QStringLiteral("User"));
        user->setName(QStringLiteral("Ada Admin"));
        user->setLoginName(QStringLiteral("ada"));
        user->setIsAdmin(true);
        user->setContact(contact);
        w.context->setUser(user);
        w.context->saveChanges();
    }
    zvbrRegisterClasses(BenchStores::pluginBundlePath());
    w.plugin = std::make_unique<ZVDayliteBidrell>();
    w.plugin->setObjectContext(w.context.get());
    const double scale = VolumeData::Volume::scaleFromEnvironment(0.05);
    QElapsedTimer timer;
    timer.start();
    if (kept) {
        if (!VolumeData::locate(*w.context, &w.data, &error)) {
            w.problem = QStringLiteral("the kept store cannot be used: %1").arg(error);
            return slot.get();
        }
    } else if (!VolumeData::fill(*w.context, VolumeData::Volume::scaled(scale), &w.data, &error)) {
        w.problem = QStringLiteral("filling failed: %1").arg(error);
        return slot.get();
    }
    w.fillSeconds = timer.nsecsElapsed() / 1e9;
    if (keepWhenFilled
        && !w.context->store().execute(QStringLiteral("VACUUM INTO ?"), {QFileInfo(keptFile).absoluteFilePath()}, &error)) {
        w.problem = QStringLiteral("the fill could not be kept in %1: %2").arg(keptFile, error);
        return slot.get();
    }
    std::fprintf(stderr,
                 "%s: %s %g: %d documents, %d lines, %lld products, %lld jobs, %d payments and allocations (%d "
                 "retainers), %d activities, %s in %.1f s\n",
                 store == SQLite ? "SQLite" : "PostgreSQL", kept ? "kept fill, scale asked" : "scale", scale,
                 w.data.documentCount, w.data.lineCount, qlonglong(w.data.products.size()),
                 qlonglong(w.data.jobs.size()), w.data.paymentCount, w.data.retainerCount, w.data.activityCount,
                 kept ? "read back" : "filled", w.fillSeconds);
    return slot.get();
}

// Runs `work` once an iteration, counting the statements it sends.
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
        // What a paint held is let go before the next case.
        QCoreApplication::processEvents();
        statements = store.statementCount();
        store.setCountsStatements(false);
    }
    state.counters["statements"] = double(statements);
}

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

// The side bar's "Activity Summary" over a year.
void BM_ActivitySummaryYear(benchmark::State &state)
{
    measure(state, [](VolumeWorld &) {
        ZVBRActivitySummaryViewController summary;
        summary.view()->resize(1000, 600);
        summary.startDatePicker()->setDateValue(yearStart().date());
        summary.endDatePicker()->setDateValue(yearStart().date().addYears(1).addDays(-1));
        summary.refreshTableData();
        benchmark::DoNotOptimize(summary.view()->grab());
    });
}

// The side bar's "Unbilled Activities": every job with unbilled time, walked on opening.
void BM_UnbilledActivities(benchmark::State &state)
{
    measure(state, [](VolumeWorld &) {
        ZVBRUnbilledActivitiesViewController unbilled;
        unbilled.view()->resize(800, 600);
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
void registerCases()
{
    const std::pair<const char *, void (*)(benchmark::State &)> cases[] = {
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
        {"UnbilledActivities", BM_UnbilledActivities},
        {"AgedDebtors", BM_AgedDebtors},
        {"AgedCreditors", BM_AgedCreditors},
        {"SalesSummaryYear", BM_SalesSummaryYear},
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
