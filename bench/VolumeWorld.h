#pragma once

// What the volume benchmarks share: one store filled with years of records (bench/volume)
// and signed in, a case's statement count, and the program's main. The data set's scale
// comes from VENDAMO_VOLUME_SCALE (default 5 %: a slice that fills in minutes on a busy
// machine; "100%" for the whole volume). PostgreSQL runs against the database named by
// VENDAMO_BENCH_DATABASE_URL (scripts/postgres start prints one), which is emptied first;
// without one its cases are skipped.
//
// The whole volume takes long to make, so a filled store can be kept between runs: with
// VENDAMO_VOLUME_SQLITE_FILE the SQLite cases run on that file (filled and written when it
// does not exist, reused as it is otherwise), and with VENDAMO_VOLUME_REUSE=1 the PostgreSQL
// database is reused when it holds a fill (the scale is then the fill's, whatever
// VENDAMO_VOLUME_SCALE says).

#include "DLPObjectContext.h"
#include "SqlStore.h"
#include "VolumeData.h"
#include "ZVDayliteBidrell.h"

#include <QCoreApplication>
#include <QString>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace VolumeBench {

enum Store { SQLite, PostgreSQL };

// One store filled once with the volume, the plug-in signed in over it.
struct VolumeWorld
{
    std::unique_ptr<DLPObjectContext> context;
    std::unique_ptr<ZVDayliteBidrell> plugin;
    VolumeData::Volume volume;
    VolumeData::World data;
    QString problem;
    double fillSeconds = 0;
};

// The filled world of the store (filled on first use; the other store's is let go first).
VolumeWorld *world(Store store, benchmark::State &state);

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

// Registers each case once a store, as "SQLite/<name>" and "PostgreSQL/<name>".
void registerCases(const std::vector<std::pair<const char *, std::function<void(benchmark::State &)>>> &cases);

// The benchmark program's main: an application, alerts printed, the cases run, the world let go.
int run(int argc, char **argv);

} // namespace VolumeBench
