// The object context and its SQL store at the size of a large catalogue: 100,000 new
// products saved in one save, then all of them fetched back as records, on both stores: an
// SQLite database in memory and the PostgreSQL database named by VENDAMO_BENCH_DATABASE_URL
// (see BenchStores.h; without it the PostgreSQL runs are skipped with a message).
// VENDAMO_BENCH_PERCENT (1-100) scales the row count down for a quick look or a profile.
//   - StoreSave: saveChanges() of records made beforehand (untimed);
//   - StoreCreateAndSave: making the records, setting their values and saving them;
//   - StoreFetch: every product as a record, none of them held before.
// The "Plain" runs write and read the same columns of the same table through the same Qt
// driver alone: prepared statements in one transaction (one row a statement run by
// execBatch, or many rows a statement), and a forward-only SELECT read value by value. The
// gap between the two is the cost of the context and the store.

#include "AttributeValue.h"
#include "BenchStores.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "EntityDescription.h"
#include "EntitySchema.h"
#include "GWProductService.h"
#include "SqlStore.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

namespace {

using BenchStores::Store;
using BenchStores::openEmpty;
using BenchStores::timeWrites;

int scaled(int count)
{
    bool ok = false;
    const int percent = qEnvironmentVariableIntValue("VENDAMO_BENCH_PERCENT", &ok);
    return ok && percent > 0 && percent < 100 ? std::max(1, count * percent / 100) : count;
}
const int RowCount = scaled(100000);

QString nameOf(int i)
{
    return QStringLiteral("Product %1").arg(i);
}
QString codeOf(int i)
{
    return QStringLiteral("P-%1").arg(i);
}
Decimal costOf(int i)
{
    return Decimal(10 + i % 90);
}

// New products with a name, a code and a cost besides their initial values.
void addProducts(DLPObjectContext &context)
{
    for (int i = 0; i < RowCount; ++i) {
        auto product = context.create<GWProductService>(QStringLiteral("ProductService"));
        product->setName(nameOf(i));
        product->setIdCode(codeOf(i));
        product->setCostOfGoods(costOf(i));
    }
}

bool addAndSave(DLPObjectContext &context, QString *error)
{
    addProducts(context);
    return context.saveChanges(error);
}

void BM_StoreSave(benchmark::State &state, Store store)
{
    timeWrites(
        state, store, RowCount,
        [](DLPObjectContext &context, QString *) {
            addProducts(context);
            return true;
        },
        [](DLPObjectContext &context, QString *error) { return context.saveChanges(error); });
}
BENCHMARK_CAPTURE(BM_StoreSave, sqlite, Store::SQLite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(BM_StoreSave, postgresql, Store::PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_StoreCreateAndSave(benchmark::State &state, Store store)
{
    timeWrites(state, store, RowCount, {}, addAndSave);
}
BENCHMARK_CAPTURE(BM_StoreCreateAndSave, sqlite, Store::SQLite)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(BM_StoreCreateAndSave, postgresql, Store::PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void reportFetched(benchmark::State &state, qint64 fetched)
{
    if (fetched != RowCount)
        state.SkipWithError(qPrintable(QStringLiteral("fetched %1 rows of %2").arg(fetched).arg(RowCount)));
    state.counters["rows/s"] = benchmark::Counter(double(fetched), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_StoreFetch(benchmark::State &state, Store store)
{
    auto context = openEmpty(store, state);
    if (!context)
        return;
    QString error;
    if (!addAndSave(*context, &error)) {
        state.SkipWithError(qPrintable(QStringLiteral("save failed: %1").arg(error)));
        return;
    }
    qint64 fetched = 0;
    for (auto _ : state) {
        // The records go with the list, so each fetch makes them anew.
        const auto records = context->objectsForEntityNamed(QStringLiteral("ProductService"));
        fetched = records.size();
        benchmark::DoNotOptimize(records);
    }
    reportFetched(state, fetched);
}
BENCHMARK_CAPTURE(BM_StoreFetch, sqlite, Store::SQLite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_StoreFetch, postgresql, Store::PostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- The same rows through the driver alone. ----

// The columns a new product of addProducts() has values in (the others stay empty).
const QStringList plainColumns {QStringLiteral("productServiceID"), QStringLiteral("name"), QStringLiteral("idCode"),
                                QStringLiteral("typeCode"), QStringLiteral("units"), QStringLiteral("costOfGoods"),
                                QStringLiteral("profit"), QStringLiteral("active"), QStringLiteral("createDate"),
                                QStringLiteral("modifyDate")};

// The values the store writes for those columns.
bool plainInsert(QSqlDatabase db, int perStatement, QString *error)
{
    const QVariant now = AttributeValue::secondsSinceReferenceDate(QDateTime::currentDateTimeUtc());
    return BenchStores::plainInsert(db, QStringLiteral("ProductService"), plainColumns, RowCount, perStatement,
                                    [&](int i) -> QVariantList {
                                        return {qint64(i + 1), nameOf(i), codeOf(i), qint64(GWProductService::Product),
                                                QStringLiteral("1"), costOf(i).toString(), QStringLiteral("0"),
                                                qint64(1), now, now};
                                    },
                                    error);
}

// Arg: rows a statement (1: one-row statement run by execBatch).
void BM_PlainSave(benchmark::State &state, Store store)
{
    const int perStatement = int(state.range(0));
    timeWrites(state, store, RowCount, {}, [perStatement](DLPObjectContext &context, QString *error) {
        return plainInsert(context.store().database(), perStatement, error);
    });
}
BENCHMARK_CAPTURE(BM_PlainSave, sqlite, Store::SQLite)
    ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime()->Arg(1)->Arg(256);
BENCHMARK_CAPTURE(BM_PlainSave, postgresql, Store::PostgreSQL)
    ->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime()->Arg(1)->Arg(256);

// Every column of every row, value by value, as the store's fetch reads them.
void BM_PlainFetch(benchmark::State &state, Store store)
{
    auto context = openEmpty(store, state);
    if (!context)
        return;
    QString error;
    if (!plainInsert(context->store().database(), 256, &error)) {
        state.SkipWithError(qPrintable(QStringLiteral("insert failed: %1").arg(error)));
        return;
    }
    const EntityDescription &entity = *context->schema().entity(QStringLiteral("ProductService"));
    const QString alias = QStringLiteral("t0");
    const QString sql = QStringLiteral("SELECT %1 FROM %2 %3 ORDER BY %3.%4")
                            .arg(context->store().selectList(entity, alias), SqlStore::quote(entity.name()),
                                 SqlStore::quote(alias), SqlStore::quote(entity.primaryKey()));
    const int columns = int(entity.attributes().size()) + 1;
    qint64 fetched = 0;
    for (auto _ : state) {
        QSqlQuery query(context->store().database());
        query.setForwardOnly(true);
        query.prepare(sql);
        fetched = BenchStores::plainRead(query, columns, &error);
        if (fetched < 0) {
            state.SkipWithError(qPrintable(error));
            return;
        }
    }
    reportFetched(state, fetched);
}
BENCHMARK_CAPTURE(BM_PlainFetch, sqlite, Store::SQLite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_PlainFetch, postgresql, Store::PostgreSQL)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
