/*
 * Shared helpers for the store benchmarks. ensureApplication creates the Qt application object
 * that Qt SQL needs. openEmpty hands out a fresh DLPObjectContext, either on SQLite in memory or
 * on a PostgreSQL database it first wipes. timeWrites runs a prepare step and a write step against
 * such a context and times only the write step. plainInsert and plainRead talk to the Qt SQL
 * driver directly, so their figures can be set beside the context's.
 */
#include "BenchStores.h"

#include "DLPObjectContext.h"
#include "SqlStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <benchmark/benchmark.h>
#include <vector>

namespace BenchStores {

void ensureApplication()
{
    // These are static because QCoreApplication keeps argc and argv for its whole lifetime; locals
    // would dangle after this function returns.
    static int argc = 1;
    static char name[] = "vendamo_bench";
    static char *argv[] = {name, nullptr};
    // The application is created once and never deleted, so every later call finds it already
    // there.
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

QString pluginBundlePath()
{
    // Static, so the temporary folder is made on the first call and lives until the process exits.
    static QTemporaryDir dir;
    const QString bundle = dir.filePath(QStringLiteral("Vendamo.daylite-plugin"));
    if (!QDir(bundle).exists()) {
        QDir().mkpath(bundle);
        // A link rather than a copy, so the bundle reads the source tree's resource files
        // directly. It is made only when the bundle folder did not exist yet.
        QFile::link(QStringLiteral(VENDAMO_SOURCE_DIR "/resources"), QDir(bundle).filePath(QStringLiteral("Resources")));
    }
    return bundle;
}

namespace {

// Empties the PostgreSQL database: the benchmarks need the same empty start on both stores.
bool emptyPostgres(const QString &url)
{
    // A separate named connection leaves the default connection alone.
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
            // Dropping and recreating the public schema removes every table in it. ok is true only
            // when both statements succeed; it stays false when the connection fails to open.
            ok = q.exec(QStringLiteral("DROP SCHEMA public CASCADE")) && q.exec(QStringLiteral("CREATE SCHEMA public"));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

std::unique_ptr<DLPObjectContext> openEmpty(Store store, benchmark::State &state)
{
    ensureApplication();
    // An in-memory SQLite database starts empty on every open, so only PostgreSQL needs wiping.
    QString url = QStringLiteral("sqlite::memory:");
    if (store == Store::PostgreSQL) {
        url = qEnvironmentVariable("VENDAMO_BENCH_DATABASE_URL").trimmed();
        if (url.isEmpty()) {
            state.SkipWithError("skipped: set VENDAMO_BENCH_DATABASE_URL to a PostgreSQL database that may be "
                                "emptied (scripts/postgres start prints one)");
            // The benchmark has been marked skipped, and callers must return without timing
            // anything.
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

void timeWrites(benchmark::State &state, Store store, int rows, const Step &prepare, const Step &write)
{
    ensureApplication();
    // Timing is paused while the database is opened and prepared, and again while the context is
    // destroyed. Only write is measured. Each failure marks the run skipped and returns, which
    // ends the loop.
    for (auto _ : state) {
        state.PauseTiming();
        auto context = openEmpty(store, state);
        if (!context)
            return;
        QString error;
        if (prepare && !prepare(*context, &error)) {
            state.SkipWithError(qPrintable(QStringLiteral("preparing failed: %1").arg(error)));
            return;
        }
        state.ResumeTiming();
        if (!write(*context, &error)) {
            state.SkipWithError(qPrintable(QStringLiteral("writing failed: %1").arg(error)));
            return;
        }
        state.PauseTiming();
        context.reset();
        state.ResumeTiming();
    }
    // Counts rows times iterations per second: 100,000 rows over 3 iterations taking 1.5 s in
    // total reports 200,000 rows/s.
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsIterationInvariantRate);
}

namespace {

// Turns the rows into one value list per column, the shape execBatch binds positionally. For
// example, 3 rows of 2 columns become 2 lists of 3 values. rowValues must return at least
// columnCount values for each row.
bool plainBatch(QSqlDatabase db, const QString &sql, int columnCount, int rowCount,
                const std::function<QVariantList(int)> &rowValues, QString *error)
{
    std::vector<QVariantList> columns;
    columns.resize(static_cast<std::size_t>(columnCount));
    for (int i = 0; i < rowCount; ++i) {
        const QVariantList row = rowValues(i);
        for (int c = 0; c < columnCount; ++c)
            columns[std::size_t(c)].append(row.at(c));
    }
    QSqlQuery query(db);
    if (!query.prepare(sql)) {
        *error = query.lastError().text();
        return false;
    }
    for (const QVariantList &column : columns)
        query.addBindValue(column);
    if (!query.execBatch()) {
        *error = query.lastError().text();
        return false;
    }
    return true;
}

} // namespace

bool plainInsert(QSqlDatabase db, const QString &table, const QStringList &columns, int rowCount, int perStatement,
                 const std::function<QVariantList(int)> &rowValues, QString *error)
{
    const int columnCount = int(columns.size());
    QStringList quoted;
    for (const QString &c : columns)
        quoted << SqlStore::quote(c);
    QStringList names;
    // Names run across all tuples, so with 2 columns the statement reads (:v0,:v1),(:v2,:v3).
    // Tuple r uses names from r*columnCount onwards.
    for (int i = 0; i < perStatement * columnCount; ++i)
        names << (perStatement == 1 ? QStringLiteral("?") : QStringLiteral(":v") + QString::number(i));
    auto sqlFor = [&](int rows) {
        QStringList tuples;
        for (int r = 0; r < rows; ++r)
            tuples << QLatin1Char('(') + names.mid(r * columnCount, columnCount).join(QLatin1Char(',')) + QLatin1Char(')');
        return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
            .arg(SqlStore::quote(table), quoted.join(QLatin1Char(',')), tuples.join(QLatin1Char(',')));
    };
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    // Rolls back after any failure once the transaction has begun. A failed commit returns false
    // without a rollback.
    auto fail = [&] {
        db.rollback();
        return false;
    };
    if (perStatement == 1) {
        if (!plainBatch(db, sqlFor(1), columnCount, rowCount, rowValues, error))
            return fail();
    } else {
        QSqlQuery full(db);
        if (!full.prepare(sqlFor(perStatement))) {
            *error = full.lastError().text();
            return fail();
        }
        // The full statement is prepared once and reused for every full chunk; a short last chunk
        // gets its own statement. With 100,000 rows and 256 per statement, that is 390 full
        // statements plus one of 160 rows.
        for (int first = 0; first < rowCount; first += perStatement) {
            const int rows = std::min(perStatement, rowCount - first);
            QSqlQuery rest(db);
            QSqlQuery *query = &full;
            if (rows != perStatement) {
                if (!rest.prepare(sqlFor(rows))) {
                    *error = rest.lastError().text();
                    return fail();
                }
                query = &rest;
            }
            // Restarts at :v0 for each chunk because every statement's names begin there. Each row
            // must give exactly columnCount values to keep the names aligned.
            int index = 0;
            for (int i = first; i < first + rows; ++i) {
                for (const QVariant &value : rowValues(i))
                    query->bindValue(names.at(index++), value);
            }
            if (!query->exec()) {
                *error = query->lastError().text();
                return fail();
            }
        }
    }
    if (!db.commit()) {
        *error = db.lastError().text();
        return false;
    }
    return true;
}

// The caller prepares and binds the query. Every value is copied out so that fetching each value
// is part of the cost, and DoNotOptimize keeps the copies from being discarded. Returns -1 when
// exec fails.
qint64 plainRead(QSqlQuery &query, int columnCount, QString *error)
{
    if (!query.exec()) {
        *error = query.lastError().text();
        return -1;
    }
    std::vector<std::vector<QVariant>> rows;
    while (query.next()) {
        std::vector<QVariant> row(static_cast<std::size_t>(columnCount));
        for (int i = 0; i < columnCount; ++i)
            row[std::size_t(i)] = query.value(i);
        rows.push_back(std::move(row));
    }
    benchmark::DoNotOptimize(rows);
    return qint64(rows.size());
}

} // namespace BenchStores
