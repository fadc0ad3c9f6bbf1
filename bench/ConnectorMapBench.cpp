// Connector-map rows are the plug-in's record store: 100,000 rows written in one save,
// then read back by a qualifier on their record kind, on both stores side by side: an
// SQLite database in memory and the PostgreSQL database named by VENDAMO_BENCH_DATABASE_URL
// (emptied first; e.g. the URL scripts/postgres start prints). Without it the PostgreSQL
// runs are skipped with a message.
//
// The "plain" runs write and read the same rows into the same table through the same Qt
// driver without the object context (multi-row prepared INSERTs in one transaction, a
// forward-only SELECT read by column index): the best the driver does, so that the cost of
// the context and the store shows as the gap between the two.
//
// Rates are over wall-clock time: on PostgreSQL most of the work is the server's, which the
// benchmark process's CPU time does not see.

#include "AttributeValue.h"
#include "DLPObjectContext.h"
#include "EntityDescription.h"
#include "EntitySchema.h"
#include "GWConnectorMap.h"
#include "SqlStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <functional>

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

QString foreignIDOf(int i)
{
    return QStringLiteral("{\"amount\":%1,\"currencyCode\":\"AUD\",\"comments\":\"row %2\"}")
        .arg(i * 7 % 1000)
        .arg(i);
}

void addRows(DLPObjectContext &context)
{
    for (int i = 0; i < RowCount; ++i) {
        auto row = context.create<GWConnectorMap>(QStringLiteral("ConnectorMap"));
        row->setForeignAppName(QStringLiteral("ZVBR"));
        row->setForeignDatabase(QStringLiteral("ZVBR"));
        row->setForeignEntityType(QString::fromLatin1(kindOf(i)));
        row->setForeignID(foreignIDOf(i));
    }
}

// Times `write` of the rows into a new, empty database of the store, once per iteration.
void timeWrites(benchmark::State &state, Store store,
                const std::function<bool(DLPObjectContext &, QString *)> &write)
{
    ensureApplication();
    for (auto _ : state) {
        state.PauseTiming();
        auto context = openEmpty(store, state);
        if (!context)
            return;
        state.ResumeTiming();
        QString error;
        if (!write(*context, &error)) {
            state.SkipWithError(qPrintable(QStringLiteral("writing failed: %1").arg(error)));
            return;
        }
        state.PauseTiming();
        context.reset();
        state.ResumeTiming();
    }
    state.counters["rows/s"] = benchmark::Counter(double(RowCount), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SaveConnectorMapRows(benchmark::State &state, Store store)
{
    timeWrites(state, store, [](DLPObjectContext &context, QString *error) {
        addRows(context);
        return context.saveChanges(error);
    });
}
BENCHMARK_CAPTURE(BM_SaveConnectorMapRows, sqlite, Store::SQLite)
    ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(BM_SaveConnectorMapRows, postgresql, Store::PostgreSQL)
    ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Every fetch reads the rows of one of the four kinds.
void reportFetched(benchmark::State &state, qint64 fetched)
{
    if (fetched != RowCount / 4)
        state.SkipWithError("wrong number of rows fetched");
    state.counters["rows/s"] = benchmark::Counter(double(fetched), benchmark::Counter::kIsIterationInvariantRate);
}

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
    reportFetched(state, fetched);
}
BENCHMARK_CAPTURE(BM_FetchConnectorMapRowsByKind, sqlite, Store::SQLite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FetchConnectorMapRowsByKind, postgresql, Store::PostgreSQL)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The same rows through the driver alone. ----

// The columns a new connector-map row has values in (the others stay empty).
const char *const plainColumns[] = {"connectorMapID", "foreignAppName", "foreignDatabase",
                                    "foreignEntityType", "foreignID", "createDate", "modifyDate"};
constexpr int PlainColumnCount = int(std::size(plainColumns));

// Writes the rows with prepared INSERTs of `perStatement` rows each, in one transaction.
bool plainInsert(QSqlDatabase db, int perStatement, QString *error)
{
    QStringList columns;
    for (const char *c : plainColumns)
        columns << SqlStore::quote(QString::fromLatin1(c));
    // Bound by name, which the driver does faster than by position.
    QStringList names;
    for (int i = 0; i < perStatement * PlainColumnCount; ++i)
        names << QStringLiteral(":v") + QString::number(i);
    auto sqlFor = [&](int rows) {
        QStringList tuples;
        for (int r = 0; r < rows; ++r)
            tuples << QLatin1Char('(') + names.mid(r * PlainColumnCount, PlainColumnCount).join(QLatin1Char(','))
                          + QLatin1Char(')');
        return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
            .arg(SqlStore::quote(QStringLiteral("ConnectorMap")), columns.join(QLatin1Char(',')),
                 tuples.join(QLatin1Char(',')));
    };
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    QSqlQuery full(db);
    if (!full.prepare(sqlFor(perStatement))) {
        *error = full.lastError().text();
        return false;
    }
    const QVariant app = QStringLiteral("ZVBR");
    const QVariant now = AttributeValue::secondsSinceReferenceDate(QDateTime::currentDateTimeUtc());
    for (int first = 0; first < RowCount; first += perStatement) {
        const int rows = std::min(perStatement, RowCount - first);
        QSqlQuery rest(db);
        QSqlQuery *query = &full;
        if (rows != perStatement) {
            if (!rest.prepare(sqlFor(rows))) {
                *error = rest.lastError().text();
                return false;
            }
            query = &rest;
        }
        int index = 0;
        for (int i = first; i < first + rows; ++i) {
            query->bindValue(names.at(index++), qint64(i + 1));
            query->bindValue(names.at(index++), app);
            query->bindValue(names.at(index++), app);
            query->bindValue(names.at(index++), QString::fromLatin1(kindOf(i)));
            query->bindValue(names.at(index++), foreignIDOf(i));
            query->bindValue(names.at(index++), now);
            query->bindValue(names.at(index++), now);
        }
        if (!query->exec()) {
            *error = query->lastError().text();
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        *error = db.lastError().text();
        return false;
    }
    return true;
}

void BM_PlainSaveConnectorMapRows(benchmark::State &state, Store store)
{
    const int perStatement = int(state.range(0));
    timeWrites(state, store, [perStatement](DLPObjectContext &context, QString *error) {
        return plainInsert(context.store().database(), perStatement, error);
    });
}
BENCHMARK_CAPTURE(BM_PlainSaveConnectorMapRows, sqlite, Store::SQLite)
    ->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(64)->Arg(256)->UseRealTime();
BENCHMARK_CAPTURE(BM_PlainSaveConnectorMapRows, postgresql, Store::PostgreSQL)
    ->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(64)->Arg(256)->UseRealTime();

// Reads every column of a quarter of the rows, value by value, as the store's fetch does.
void BM_PlainFetchConnectorMapRowsByKind(benchmark::State &state, Store store)
{
    ensureApplication();
    auto context = openEmpty(store, state);
    if (!context)
        return;
    QString error;
    if (!plainInsert(context->store().database(), 256, &error)) {
        state.SkipWithError(qPrintable(QStringLiteral("insert failed: %1").arg(error)));
        return;
    }
    const EntityDescription &entity = *context->schema().entity(QStringLiteral("ConnectorMap"));
    const QString alias = QStringLiteral("t0");
    const QString sql = QStringLiteral("SELECT %1 FROM %2 %3 WHERE %3.%4 = ? ORDER BY %3.%5")
                            .arg(context->store().selectList(entity, alias), SqlStore::quote(entity.name()),
                                 SqlStore::quote(alias), SqlStore::quote(QStringLiteral("foreignEntityType")),
                                 SqlStore::quote(entity.primaryKey()));
    const int columns = int(entity.attributes().size()) + 1;
    qint64 fetched = 0;
    for (auto _ : state) {
        QSqlQuery query(context->store().database());
        query.setForwardOnly(true);
        query.prepare(sql);
        query.bindValue(0, QStringLiteral("ZVBRStockAdjustment"));
        if (!query.exec()) {
            state.SkipWithError(qPrintable(query.lastError().text()));
            return;
        }
        std::vector<std::vector<QVariant>> rows;
        while (query.next()) {
            std::vector<QVariant> row(columns);
            for (int i = 0; i < columns; ++i)
                row[i] = query.value(i);
            rows.push_back(std::move(row));
        }
        fetched = qint64(rows.size());
        benchmark::DoNotOptimize(rows);
    }
    reportFetched(state, fetched);
}
BENCHMARK_CAPTURE(BM_PlainFetchConnectorMapRowsByKind, sqlite, Store::SQLite)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PlainFetchConnectorMapRowsByKind, postgresql, Store::PostgreSQL)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
