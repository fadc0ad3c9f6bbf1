#pragma once

// What the store benchmarks share: the application object Qt SQL needs, and a new, empty
// database on either store.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

namespace benchmark {
class State;
}
class DLPObjectContext;
class QSqlQuery;

namespace BenchStores {

enum class Store { SQLite, PostgreSQL };

void ensureApplication();

// A bundle folder over the source tree's resources, as the host would find the plug-in.
QString pluginBundlePath();

// A new, empty database of the store: an SQLite database in memory, or the PostgreSQL
// database named by VENDAMO_BENCH_DATABASE_URL, emptied first (e.g. the URL scripts/postgres
// start prints). nullptr, and the benchmark skipped with a message, when there is none.
std::unique_ptr<DLPObjectContext> openEmpty(Store store, benchmark::State &state);

using Step = std::function<bool(DLPObjectContext &, QString *error)>;
// Times `write` into a new, empty database of the store, once per iteration; `prepare`
// (optional) runs before it untimed. Reports `rows` written per second as "rows/s".
void timeWrites(benchmark::State &state, Store store, int rows, const Step &prepare, const Step &write);

// Writes `rowCount` rows into the table through the Qt driver alone, in one transaction:
// prepared INSERTs of `perStatement` rows bound by name (the driver's fastest way), or with
// `perStatement` 1 a one-row statement run once by execBatch. `rowValues(i)` gives row i's
// values in column order (column names unquoted).
bool plainInsert(QSqlDatabase db, const QString &table, const QStringList &columns, int rowCount, int perStatement,
                 const std::function<QVariantList(int)> &rowValues, QString *error);

// Runs the prepared query and reads every column of every row, value by value, as the
// store's fetch does; the number of rows, or -1 with *error.
qint64 plainRead(QSqlQuery &query, int columnCount, QString *error);

} // namespace BenchStores
