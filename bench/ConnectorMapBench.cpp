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
#include "BenchStores.h"
#include "DLPObjectContext.h"
#include "EntityDescription.h"
#include "EntitySchema.h"
#include "GWConnectorMap.h"
#include "SqlStore.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <functional>

namespace {

using BenchStores::Store;
using BenchStores::ensureApplication;
using BenchStores::openEmpty;
using BenchStores::timeWrites;

constexpr int RowCount = 100000;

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

void BM_SaveConnectorMapRows(benchmark::State &state, Store store)
{
    timeWrites(state, store, RowCount, {}, [](DLPObjectContext &context, QString *error) {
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
const QStringList plainColumns {QStringLiteral("connectorMapID"), QStringLiteral("foreignAppName"),
                                QStringLiteral("foreignDatabase"), QStringLiteral("foreignEntityType"),
                                QStringLiteral("foreignID"), QStringLiteral("createDate"), QStringLiteral("modifyDate")};

bool plainInsert(QSqlDatabase db, int perStatement, QString *error)
{
    const QVariant app = QStringLiteral("ZVBR");
    const QVariant now = AttributeValue::secondsSinceReferenceDate(QDateTime::currentDateTimeUtc());
    return BenchStores::plainInsert(db, QStringLiteral("ConnectorMap"), plainColumns, RowCount, perStatement,
                                    [&](int i) -> QVariantList {
                                        return {qint64(i + 1), app, app, QString::fromLatin1(kindOf(i)),
                                                foreignIDOf(i), now, now};
                                    },
                                    error);
}

void BM_PlainSaveConnectorMapRows(benchmark::State &state, Store store)
{
    const int perStatement = int(state.range(0));
    timeWrites(state, store, RowCount, {}, [perStatement](DLPObjectContext &context, QString *error) {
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
        fetched = BenchStores::plainRead(query, columns, &error);
        if (fetched < 0) {
            state.SkipWithError(qPrintable(error));
            return;
        }
    }
    reportFetched(state, fetched);
}
BENCHMARK_CAPTURE(BM_PlainFetchConnectorMapRowsByKind, sqlite, Store::SQLite)
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PlainFetchConnectorMapRowsByKind, postgresql, Store::PostgreSQL)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
