/*
 * Works directly on the sqlite3 or PGconn handle underneath a QSqlDatabase. For SQLite it keeps
 * prepared statements by SQL text, binds values, and steps statements. While stepping, a
 * shared-cache gate lets statements that hit SQLITE_LOCKED retry while other connections to the
 * same named database hold back. For PostgreSQL it streams rows through COPY and runs
 * parameterised SELECTs as named prepared statements. Each value or text bound with SQLITE_STATIC
 * must stay alive and unchanged until its statement is reset or rebound.
 */
#include "SqlNativeConnection.h"

#include <QLocale>
#include <QSqlDriver>
#include <QStringEncoder>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace {

// Statements kept per connection at most; past that a statement is made for one use.
constexpr int MaxKeptStatements = 256;
// Bytes of COPY data gathered before they are sent.
constexpr qsizetype CopyChunk = 1 << 20;

// Qt's driver handle is a QVariant holding a pointer. The type name decides which driver it
// belongs to, so one connection gets a SQLite handle and the other handle stays null.
template<class Handle>
Handle *handleOf(const QSqlDatabase &db, const char *typeName)
{
    if (!db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), typeName) != 0)
        return nullptr;
    return *static_cast<Handle *const *>(handle.constData());
}

} // namespace

SqlNativeConnection::SqlNativeConnection(const QSqlDatabase &db)
    : m_sqlite(handleOf<sqlite3>(db, "sqlite3*"))
    , m_postgres(handleOf<pg_conn>(db, "pg_conn*"))
{
}

SqlNativeConnection::~SqlNativeConnection()
{
    // Only kept statements are finalised here. A statement made for one use is finalised in
    // release().
    for (sqlite3_stmt *statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
}

// ---- SQLite. ----

void SqlNativeConnection::preferMultiThreadMode()
{
    static std::once_flag once;
    // This takes effect only if it runs before SQLite starts, and call_once makes it run once per
    // process.
    std::call_once(once, [] {
        // A library built without locks cannot be switched; one already started refuses
        // (SQLITE_MISUSE) and keeps its mode.
        if (sqlite3_threadsafe() != 0)
            sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
    });
}

QString SqlNativeConnection::sqliteError() const
{
    return m_sqlite ? QString::fromUtf8(sqlite3_errmsg(m_sqlite)).trimmed() : QString();
}

sqlite3_stmt *SqlNativeConnection::statement(const QString &sql, QString *error)
{
    sqlite3_stmt *kept = m_statements.value(sql);
    // A kept statement that is busy is still being read elsewhere, so a nested use of the same SQL
    // gets a fresh one-use statement instead.
    if (kept && !sqlite3_stmt_busy(kept))
        return kept;
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *made = nullptr;
    // A statement is kept only when its SQL has no kept entry and there is room under the cap, so
    // a busy kept statement is never replaced or leaked.
    const bool keep = !kept && m_statements.size() < MaxKeptStatements;
    if (sqlite3_prepare_v3(m_sqlite, text.constData(), int(text.size()), keep ? SQLITE_PREPARE_PERSISTENT : 0,
                           &made, nullptr)
        != SQLITE_OK) {
        if (error)
            *error = sqliteError();
        // On failure, made is null or unusable, and finalising a null statement does nothing in
        // SQLite.
        sqlite3_finalize(made);
        return nullptr;
    }
    if (keep)
        m_statements.insert(sql, made);
    return made;
}

void SqlNativeConnection::release(sqlite3_stmt *statement)
{
    if (!statement)
        return;
    sqlite3_reset(statement);
    const QString sql = QString::fromUtf8(sqlite3_sql(statement));
    // The statement is looked up by its own SQL text. Anything that is not the kept statement for
    // that text was made for one use and is freed here.
    if (m_statements.value(sql) != statement)
        sqlite3_finalize(statement);
}

bool SqlNativeConnection::bind(sqlite3_stmt *statement, int index, const QVariant &value)
{
    // Invalid and null variants are both bound as SQL NULL.
    if (!value.isValid() || value.isNull())
        return sqlite3_bind_null(statement, index) == SQLITE_OK;
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Every integer kind, and Bool as 0 or 1, is bound as a 64-bit integer.
        return sqlite3_bind_int64(statement, index, value.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(statement, index, value.toDouble()) == SQLITE_OK;
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because the local QByteArray is destroyed when
    // this returns.
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return sqlite3_bind_blob64(statement, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                                   SQLITE_TRANSIENT)
               == SQLITE_OK;
    }
    // Any other kind, such as a date, is bound as the UTF-8 text of its toString().
    default: {
        const QByteArray text = value.toString().toUtf8();
        return sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT)
               == SQLITE_OK;
    }
    }
}

bool SqlNativeConnection::bindText(sqlite3_stmt *statement, int index, QStringView text, QByteArray &buffer)
{
    // The database keeps text as UTF-8: Qt's encoder is quicker than SQLite's from UTF-16,
    // and it writes into the buffer's memory of the row before.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    const qsizetype space = encoder.requiredSpace(text.size());
    // The buffer is reallocated when it is too small or shared with another QByteArray. Otherwise
    // the previous row's memory is reused without a copy.
    if (buffer.size() < space || buffer.isDetached() == false)
        buffer = QByteArray(space, Qt::Uninitialized);
    char *end = encoder.appendToBuffer(buffer.data(), text);
    // SQLITE_STATIC makes SQLite read the buffer in place. The caller must keep this buffer
    // untouched, one per bound column, until the statement is reset or rebound.
    return sqlite3_bind_text(statement, index, buffer.constData(), int(end - buffer.constData()), SQLITE_STATIC)
           == SQLITE_OK;
}

bool SqlNativeConnection::bindBlob(sqlite3_stmt *statement, int index, const QByteArray &bytes, QByteArray &buffer)
{
    // The assignment only shares the QByteArray's data. The buffer keeps those bytes alive for the
    // SQLITE_STATIC binding without copying them.
    buffer = bytes;
    return sqlite3_bind_blob64(statement, index, buffer.constData(), sqlite3_uint64(buffer.size()), SQLITE_STATIC)
           == SQLITE_OK;
}

bool SqlNativeConnection::bindInteger(sqlite3_stmt *statement, int index, qint64 value)
{
    return sqlite3_bind_int64(statement, index, value) == SQLITE_OK;
}

bool SqlNativeConnection::bindReal(sqlite3_stmt *statement, int index, double value)
{
    return sqlite3_bind_double(statement, index, value) == SQLITE_OK;
}

bool SqlNativeConnection::bindNull(sqlite3_stmt *statement, int index)
{
    return sqlite3_bind_null(statement, index) == SQLITE_OK;
}

struct SqlNativeConnection::SharedCacheGate
{
    // A single gate is shared by all connections in the process that use the same shared-cache
    // name.
    std::mutex mutex;
    std::condition_variable clear;
    // Number of statements currently inside a lock-wait retry loop on this database.
    int waiting = 0;
    // Number of connections blocked in a LockWait constructor until waiting falls to 0.
    int heldBack = 0;
    // Counts the times `waiting` rose from none: a connection held back in vain during one
    // such spell is not held back again until the next.
    quint64 spell = 0;
};

namespace {

// The gates of the shared databases open in this process, by name.
std::mutex gatesMutex;
std::unordered_map<QString, std::weak_ptr<SqlNativeConnection::SharedCacheGate>> &gates()
{
    // The map holds weak pointers, so a gate disappears with the last connection that uses it.
    static std::unordered_map<QString, std::weak_ptr<SqlNativeConnection::SharedCacheGate>> byName;
    return byName;
}

// How long a statement holds back for another's lock wait at most. It only has to outlast a
// pause of the waiting statement and the statements under way. Past it (a long read holds
// the lock, or one thread uses two connections in turn) it runs anyway, and its connection
// is not held back again while that wait lasts.
constexpr int GateWaitMs = 1000;

// True when the connection holds no lock of the shared cache: no transaction is open and no
// statement is half read.
bool holdsNothing(sqlite3 *db)
{
    // Outside autocommit a transaction is open. A busy statement is half read. In either case the
    // connection may hold table locks that a waiter needs.
    if (!sqlite3_get_autocommit(db))
        return false;
    for (sqlite3_stmt *statement = sqlite3_next_stmt(db, nullptr); statement;
         statement = sqlite3_next_stmt(db, statement)) {
        if (sqlite3_stmt_busy(statement))
            return false;
    }
    return true;
}

} // namespace

void SqlNativeConnection::setSharedCache(const QString &name)
{
    std::lock_guard lock(gatesMutex);
    auto &byName = gates();
    // Expired entries are pruned on every call, so names of closed databases do not accumulate.
    std::erase_if(byName, [](const auto &entry) { return entry.second.expired(); });
    std::weak_ptr<SharedCacheGate> &slot = byName[name];
    m_gate = slot.lock();
    // The first connection for a name creates the gate, and later ones share it.
    if (!m_gate) {
        m_gate = std::make_shared<SharedCacheGate>();
        slot = m_gate;
    }
}

SqlNativeConnection::GateState SqlNativeConnection::sharedCacheGateState(const QString &name)
{
    std::shared_ptr<SharedCacheGate> gate;
    {
        std::lock_guard lock(gatesMutex);
        const auto found = gates().find(name);
        if (found != gates().end())
            gate = found->second.lock();
    }
    if (!gate)
        return {};
    std::lock_guard lock(gate->mutex);
    return {gate->waiting, gate->heldBack};
}

SqlNativeConnection::LockWait::LockWait(const SqlNativeConnection &connection)
    : m_gate(connection.m_sqlite ? connection.m_gate.get() : nullptr)
{
    if (!m_gate)
        return;
    std::unique_lock lock(m_gate->mutex);
    // A connection does not hold back when nobody is waiting, when it already waited in vain
    // during this spell, or when it may hold a lock itself. In the last case, holding back would
    // leave the waiter blocked until the timeout.
    if (m_gate->waiting == 0 || connection.m_heldBackInVain == m_gate->spell || !holdsNothing(connection.m_sqlite))
        return;
    const quint64 spell = m_gate->spell;
    ++m_gate->heldBack;
    // The wait ends early when the last waiter passes and notifies; otherwise it gives up after
    // GateWaitMs.
    const bool clear = m_gate->clear.wait_for(lock, std::chrono::milliseconds(GateWaitMs),
                                              [this] { return m_gate->waiting == 0; });
    --m_gate->heldBack;
    // The spell is recorded, so later steps on this connection during the same spell run without
    // waiting.
    if (!clear)
        connection.m_heldBackInVain = spell;
}

SqlNativeConnection::LockWait::~LockWait()
{
    passed();
}

void SqlNativeConnection::LockWait::passed()
{
    // Only a LockWait that registered as waiting in again() decrements the count. The destructor
    // calls this, so every exit from step releases its count exactly once.
    if (!m_waiting)
        return;
    m_waiting = false;
    {
        std::lock_guard lock(m_gate->mutex);
        --m_gate->waiting;
    }
    // Notifying held-back connections lets them proceed as soon as waiting reaches 0.
    m_gate->clear.notify_all();
}

bool SqlNativeConnection::LockWait::again(int result)
{
    // Only the shared cache's table lock is waited for: on a file SQLite has already waited
    // for the busy timeout, and a lock this connection holds itself never goes away.
    if (!m_gate || (result & 0xff) != SQLITE_LOCKED)
        return false;
    // The first lock failure starts the deadline and registers the statement as waiting. If it is
    // the first waiter, a new spell begins.
    if (m_pauseMs == 0) {
        m_deadline.setRemainingTime(BusyTimeoutMs);
        m_waiting = true;
        std::lock_guard lock(m_gate->mutex);
        if (m_gate->waiting++ == 0)
            ++m_gate->spell;
    } else if (m_deadline.hasExpired()) {
        return false;
    }
    // The pause doubles each time: 0 becomes 1, then 2, 4, 8 and 16 ms, and stays at 16 ms until
    // the deadline.
    m_pauseMs = std::min(std::max(m_pauseMs * 2, 1), 16);
    std::this_thread::sleep_for(std::chrono::milliseconds(m_pauseMs));
    return true;
}

bool SqlNativeConnection::step(sqlite3_stmt *statement, QString *error)
{
    LockWait wait(*this);
    int result;
    do {
        result = sqlite3_step(statement);
        // The statement is reset after every try. Any returned row is discarded, no read stays
        // open, and this call only runs a statement for its effect.
        sqlite3_reset(statement);
    } while (result != SQLITE_DONE && result != SQLITE_ROW && wait.again(result));
    if (result != SQLITE_DONE && result != SQLITE_ROW) {
        if (error)
            *error = sqliteError();
        return false;
    }
    return true;
}

QVariant SqlNativeConnection::column(sqlite3_stmt *statement, int index)
{
    // The value follows each cell's storage class, not any column type, so one column can yield
    // different QVariant kinds on different rows.
    switch (sqlite3_column_type(statement, index)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_column_int64(statement, index));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, index);
    case SQLITE_BLOB: {
        const void *data = sqlite3_column_blob(statement, index);
        return QByteArray(static_cast<const char *>(data), sqlite3_column_bytes(statement, index));
    }
    default: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, index));
        // The byte count is taken after sqlite3_column_text, so it is the length of the UTF-8 form
        // just returned.
        return QString::fromUtf8(text, sqlite3_column_bytes(statement, index));
    }
    }
}

// ---- PostgreSQL. ----

namespace {

// Qt's integer types whose every value a qint64 holds.
bool isSignedInteger(int typeId)
{
    // ULong and ULongLong are left out because their values can exceed a qint64, and Bool is left
    // out so each caller can treat it separately.
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return true;
    default:
        return false;
    }
}

} // namespace

// Appends one value in PostgreSQL's COPY text format, where \N means NULL. The caller adds the tab
// separators and row ends.
void SqlNativeConnection::appendCopyValue(QByteArray &line, const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        line += "\\N";
        return;
    }
    if (isSignedInteger(value.typeId())) {
        line += QByteArray::number(value.toLongLong());
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        // Booleans are written as 1 and 0, which COPY accepts for a boolean column.
        line += value.toBool() ? '1' : '0';
        return;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        line += QByteArray::number(value.toULongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (std::isnan(d))
            line += "NaN";
        else if (std::isinf(d))
            line += d > 0 ? "Infinity" : "-Infinity";
        else
            line += QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        return;
    }
    case QMetaType::QByteArray:
        // bytea's hex input, its backslash doubled for COPY.
        line += "\\\\x";
        line += value.toByteArray().toHex();
        return;
    default:
        break;
    }
    const QByteArray text = value.toString().toUtf8();
    line.reserve(line.size() + text.size());
    // Tabs separate columns and newlines end rows in COPY, so they and the backslash itself are
    // escaped; "a\tb" becomes a, backslash, t, b. Scanning UTF-8 byte by byte is sound because
    // these ASCII bytes never occur inside a multibyte sequence.
    for (const char c : text) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        default:
            line += c;
        }
    }
}

bool SqlNativeConnection::copyIn(const QString &copyStatement, const std::function<bool(QByteArray &)> &writeRows,
                                 QString *error)
{
    auto fail = [&](const QString &text) {
        if (error)
            *error = text.trimmed();
        return false;
    };
    auto resultError = [](PGresult *result) {
        return QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    };
    PGresult *start = PQexec(m_postgres, copyStatement.toUtf8().constData());
    // Anything other than PGRES_COPY_IN means the server did not enter COPY mode. A null result
    // carries no message, so the connection's message is used instead.
    if (PQresultStatus(start) != PGRES_COPY_IN) {
        const QString text = start ? resultError(start) : QString::fromUtf8(PQerrorMessage(m_postgres));
        PQclear(start);
        return fail(text);
    }
    PQclear(start);
    QByteArray buffer;
    // The extra quarter of capacity absorbs the batch that crosses the chunk size, so the buffer
    // rarely reallocates.
    buffer.reserve(CopyChunk + CopyChunk / 4);
    bool sent = true;
    // writeRows appends rows to the buffer and returns false after the last batch. The loop sends
    // at each chunk boundary and at the end, and stops once a send fails.
    for (bool more = true; more && sent;) {
        more = writeRows(buffer);
        if (buffer.size() >= CopyChunk || (!more && !buffer.isEmpty())) {
            sent = PQputCopyData(m_postgres, buffer.constData(), int(buffer.size())) == 1;
            buffer.clear();
        }
    }
    // Ending with an error message aborts the COPY on the server, so rows that were already sent
    // are not committed.
    if (PQputCopyEnd(m_postgres, sent ? nullptr : "the rows could not be sent") != 1)
        return fail(QString::fromUtf8(PQerrorMessage(m_postgres)));
    QString text;
    // Every pending result must be read until the next one is null before the connection accepts
    // another command. The first failing result's message is kept.
    while (PGresult *result = PQgetResult(m_postgres)) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK && text.isEmpty())
            text = resultError(result);
        PQclear(result);
    }
    if (!text.isEmpty())
        return fail(text);
    // If sending failed but the server reported nothing, the connection's own message is returned.
    if (!sent)
        return fail(QString::fromUtf8(PQerrorMessage(m_postgres)));
    return true;
}

namespace {

// "?" marks as "$1", "$2"...; marks inside quoted texts and names stay as they are.
QByteArray numberedParameters(const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    QByteArray out;
    out.reserve(text.size() + 16);
    int number = 0;
    char quote = 0;
    for (const char c : text) {
        // Inside quotes only the matching quote ends the quoted span. A doubled quote closes and
        // reopens it, so "b = '?'" keeps its mark while "a = ?" becomes "a = $1".
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '?') {
            out += '$';
            out += QByteArray::number(++number);
            continue;
        }
        out += c;
    }
    return out;
}

// A value as the text the server reads for a parameter of the type the statement gives it;
// false for a kind that only Qt's driver writes.
bool parameterText(const QVariant &value, QByteArray *text, bool *isNull)
{
    *isNull = !value.isValid() || value.isNull();
    // A null parameter is later passed as a null pointer, which libpq sends as SQL NULL.
    if (*isNull)
        return true;
    if (isSignedInteger(value.typeId())) {
        *text = QByteArray::number(value.toLongLong());
        return true;
    }
    switch (value.typeId()) {
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        *text = QByteArray::number(value.toULongLong());
        return true;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Non-finite doubles make the whole query go to Qt's driver.
        if (!std::isfinite(d))
            return false;
        *text = QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        return true;
    }
    case QMetaType::QString:
        *text = static_cast<const QString *>(value.constData())->toUtf8();
        return true;
    default:
        // Bool, dates, byte arrays and every other kind make the query go to Qt's driver.
        return false;
    }
}

} // namespace

SqlNativeConnection::PostgresRows::PostgresRows(pg_result *result)
    : m_result(result)
{
}

SqlNativeConnection::PostgresRows::~PostgresRows()
{
    // The rows own the PGresult, and each value() pointer stays valid only while this object
    // lives.
    PQclear(m_result);
}

int SqlNativeConnection::PostgresRows::rowCount() const
{
    return PQntuples(m_result);
}

bool SqlNativeConnection::PostgresRows::isNull(int row, int column) const
{
    return PQgetisnull(m_result, row, column) != 0;
}

const char *SqlNativeConnection::PostgresRows::value(int row, int column) const
{
    return PQgetvalue(m_result, row, column);
}

int SqlNativeConnection::PostgresRows::length(int row, int column) const
{
    return PQgetlength(m_result, row, column);
}

SqlNativeConnection::PostgresSelect SqlNativeConnection::select(const QString &sql, const QVariantList &parameters,
                                                                std::unique_ptr<PostgresRows> *rows, QString *error)
{
    // A statement of Qt's still being read holds the connection; Qt finishes it first.
    if (!m_postgres || PQstatus(m_postgres) != CONNECTION_OK)
        return PostgresSelect::LeftToQt;
    const PGTransactionStatusType state = PQtransactionStatus(m_postgres);
    // The transaction status is active or unknown while another command's results are still being
    // read, so the query is left to Qt then.
    if (state != PQTRANS_IDLE && state != PQTRANS_INTRANS && state != PQTRANS_INERROR)
        return PostgresSelect::LeftToQt;
    std::vector<QByteArray> texts(std::size_t(parameters.size()));
    std::vector<const char *> values(std::size_t(parameters.size()));
    for (qsizetype i = 0; i < parameters.size(); ++i) {
        bool isNull = false;
        // All parameters are converted before anything is sent to the server, so LeftToQt leaves
        // the connection untouched.
        if (!parameterText(parameters.at(i), &texts[std::size_t(i)], &isNull))
            return PostgresSelect::LeftToQt;
        // The values point into texts, which stays alive until PQexecPrepared returns.
        values[std::size_t(i)] = isNull ? nullptr : texts[std::size_t(i)].constData();
    }
    auto fail = [&](PGresult *result) {
        if (error)
            *error = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(m_postgres)).trimmed();
        PQclear(result);
        return PostgresSelect::Failed;
    };
    QByteArray name = m_postgresStatements.value(sql);
    if (name.isEmpty()) {
        // Types are left to the server, as for a statement Qt prepares.
        name = "vendamo_select_" + QByteArray::number(++m_postgresStatementSerial);
        // The serial number makes each name unique on this connection, even after an entry is
        // removed from the map.
        PGresult *prepared = PQprepare(m_postgres, name.constData(), numberedParameters(sql).constData(),
                                       int(parameters.size()), nullptr);
        if (PQresultStatus(prepared) != PGRES_COMMAND_OK)
            return fail(prepared);
        PQclear(prepared);
        // Past the cap, every kept statement is deallocated on the server and forgotten before the
        // new one is added.
        if (m_postgresStatements.size() >= MaxKeptStatements) {
            // Qualifier fetches can make any number of texts: the kept ones are let go.
            for (const QByteArray &kept : std::as_const(m_postgresStatements))
                PQclear(PQexec(m_postgres, ("DEALLOCATE " + kept).constData()));
            m_postgresStatements.clear();
        }
        m_postgresStatements.insert(sql, name);
    }
    PGresult *result = PQexecPrepared(m_postgres, name.constData(), int(parameters.size()), values.data(), nullptr,
                                      nullptr, 0);
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        // Prepared again next time, in case the statement went stale (a changed table).
        m_postgresStatements.remove(sql);
        return fail(result);
    }
    *rows = std::make_unique<PostgresRows>(result);
    return PostgresSelect::Done;
}
