// Connector-map rows are the plug-in's record store: 100,000 rows written in one save,
// then read back by a qualifier on their record kind, on both stores side by side: an
// SQLite database in memory and the PostgreSQL database named by VENDAMO_BENCH_DATABASE_URL
// (emptied first; e.g. the URL scripts/postgres start prints). Without it the PostgreSQL
// runs are skipped with a message.

#include "DLPObjectContext.h"
#include "GWConnectorMap.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrl>
#include <benchmark/benchmark.h>

namespace {

constexpr int RowCount = 100000;

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "vendamo_bench";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

enum class Store { SQLite, PostgreSQL };

// Empties the PostgreSQL database: the benchmark needs the same empty start on both stores.
bool emptyPostgres(const QString &url)
{
    const QString name = QStringLiteral("vendamo-bench-reset");
    bool ok = false;
    {
        const QUrl u(url);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(u.host().isEmpty() ? QStringLiteral("localhost") : u.host());
        if (u.port() > 0)
            db.setPort(u.port());
        db.setUserName(u.userName());
        db.setPassword(u.password());
        db.setDatabaseName(u.path().mid(1));
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SET client_min_messages = WARNING"));
            ok = q.exec(QStringLiteral("DROP SCHEMA public CASCADE")) && q.exec(QStringLiteral("CREATE SCHEMA public"));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// A new, empty database of the store; nullptr (and the benchmark skipped) when there is none.
std::unique_ptr<DLPObjectContext> openEmpty(Store store, benchmark::State &state)
{
    QString url = QStringLiteral("sqlite::memory:");
    if (store == Store::PostgreSQL) {
        url = qEnvironmentVariable("VENDAMO_BENCH_DATABASE_URL").trimmed();
        if (url.isEmpty()) {
            state.SkipWithError("skipped: set VENDAMO_BENCH_DATABASE_URL to a PostgreSQL database that may be "
                                "emptied (scripts/postgres start prints one)");
            return nullptr;
        }
        if (!emptyPostgres(url)) {
            state.SkipWithError(qPrintable(QStringLiteral("cannot empty %1").arg(url)));
            return nullptr;
        }
    }
    QString error;
    auto context = DLPObjectContext::open(url, &error);
    if (!context)
        state.SkipWithError(qPrintable(QStringLiteral("cannot open %1: %2").arg(url, error)));
    return context;
}

// Four kinds of rows, so that a fetch by kind reads a quarter of them.
const char *kindOf(int i)
{
    static const char *kinds[] = {"ZVBRPayment", "ZVBRPaymentAllocation", "ZVBRStockAdjustment",
                                  "TimedActivity"};
    return kinds[i % 4];
}

void addRows(DLPObjectContext &context)
{
    for (int i = 0; i < RowCount; ++i) {
        auto row = context.create<GWConnectorMap>(QStringLiteral("ConnectorMap"));
        row->setForeignAppName(QStringLiteral("ZVBR"));
        row->setForeignDatabase(QStringLiteral("ZVBR"));
        row->setForeignEntityType(QString::fromLatin1(kindOf(i)));
        row->setForeignID(QStringLiteral("{\"amount\":%1,\"currencyCode\":\"AUD\",\"comments\":\"row %2\"}")
                              .arg(i * 7 % 1000)
                              .arg(i));
    }
}

void BM_SaveConnectorMapRows(benchmark::State &state, Store store)
{
    ensureApplication();
    for (auto _ : state) {
        state.PauseTiming();
        auto context = openEmpty(store, state);
        if (!context)
            return;
        state.ResumeTiming();
        addRows(*context);
        QString error;
        if (!context->saveChanges(&error)) {
            state.SkipWithError(qPrintable(QStringLiteral("save failed: %1").arg(error)));
            return;
        }
        state.PauseTiming();
        context.reset();
        state.ResumeTiming();
    }
    state.counters["rows/s"] = benchmark::Counter(double(RowCount), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK_CAPTURE(BM_SaveConnectorMapRows, sqlite, Store::SQLite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_SaveConnectorMapRows, postgresql, Store::PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FetchConnectorMapRowsByKind(benchmark::State &state, Store store)
{
    ensureApplication();
    auto context = openEmpty(store, state);
    if (!context)
        return;
    addRows(*context);
    QString error;
    if (!context->saveChanges(&error)) {
        state.SkipWithError(qPrintable(QStringLiteral("save failed: %1").arg(error)));
        return;
    }
    qint64 fetched = 0;
    for (auto _ : state) {
        const auto rows = context->objectsForEntityNamed(
            QStringLiteral("ConnectorMap"), QStringLiteral("foreignEntityType == $type"),
            {{QStringLiteral("type"), QStringLiteral("ZVBRStockAdjustment")}});
        fetched = rows.size();
        benchmark::DoNotOptimize(rows);
    }
    if (fetched != RowCount / 4)
        state.SkipWithError("wrong number of rows fetched");
    state.counters["rows/s"] = benchmark::Counter(double(fetched), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK_CAPTURE(BM_FetchConnectorMapRowsByKind, sqlite, Store::SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FetchConnectorMapRowsByKind, postgresql, Store::PostgreSQL)->Unit(benchmark::kMillisecond);

} // namespace
