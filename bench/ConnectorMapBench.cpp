// Connector-map rows are the plug-in's record store: 100,000 rows written in one save,
// then read back by a qualifier on their record kind.

#include "DLPObjectContext.h"
#include "GWConnectorMap.h"

#include <QCoreApplication>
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

void BM_SaveConnectorMapRows(benchmark::State &state)
{
    ensureApplication();
    for (auto _ : state) {
        state.PauseTiming();
        auto context = DLPObjectContext::open(QStringLiteral("sqlite::memory:"));
        state.ResumeTiming();
        addRows(*context);
        if (!context->saveChanges())
            state.SkipWithError("save failed");
        state.PauseTiming();
        context.reset();
        state.ResumeTiming();
    }
    state.counters["rows/s"] = benchmark::Counter(double(RowCount), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SaveConnectorMapRows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FetchConnectorMapRowsByKind(benchmark::State &state)
{
    ensureApplication();
    auto context = DLPObjectContext::open(QStringLiteral("sqlite::memory:"));
    addRows(*context);
    if (!context->saveChanges()) {
        state.SkipWithError("save failed");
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
BENCHMARK(BM_FetchConnectorMapRowsByKind)->Unit(benchmark::kMillisecond);

} // namespace
