#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;
struct pg_result;

// The database library's own handle under a Qt SQL connection, for the store's bulk work:
// Qt's drivers hold every value of a row in a QVariant, name every bound value and, on
// PostgreSQL, send bound values as literals of an EXECUTE, which costs more than the
// database's own work on rows by the hundred thousand. The handle is the same connection
// (the same transaction, locks and busy timeout); everything else stays with Qt.
class SqlNativeConnection
{
public:
    // nullptr handles when the driver is not the expected one (the callers then use Qt).
    explicit SqlNativeConnection(const QSqlDatabase &db);
    ~SqlNativeConnection(); // finalizes the statements: destroy before closing the connection
    SqlNativeConnection(const SqlNativeConnection &) = delete;
    SqlNativeConnection &operator=(const SqlNativeConnection &) = delete;

    sqlite3 *sqlite() const { return m_sqlite; }
    pg_conn *postgres() const { return m_postgres; }

    // ---- SQLite. ----

    // Asks SQLite, once a process and before it starts, for its multi-thread mode: no lock
    // around each call on a connection, which a fetch makes several of a value. Every
    // connection here is used by the one thread that opened it (Qt's rule for its
    // connections), which is all that mode needs. Once SQLite has started (a connection
    // opened elsewhere first) the mode stays as it is.
    static void preferMultiThreadMode();

    // A statement prepared once and kept (nullptr and *error on failure). A statement that
    // is still being read (a nested use) is not handed out again: a fresh one is made,
    // which the caller finalizes with release().
    sqlite3_stmt *statement(const QString &sql, QString *error);
    void release(sqlite3_stmt *statement);
    // Binds the value (1-based index) as Qt's driver would: null, integer, real, text or blob.
    static bool bind(sqlite3_stmt *statement, int index, const QVariant &value);
    // Typed binds. Text and bytes are bound from `buffer`, which the caller keeps unchanged
    // until the statement has run.
    static bool bindText(sqlite3_stmt *statement, int index, QStringView text, QByteArray &buffer);
    static bool bindBlob(sqlite3_stmt *statement, int index, const QByteArray &bytes, QByteArray &buffer);
    static bool bindInteger(sqlite3_stmt *statement, int index, qint64 value);
    static bool bindReal(sqlite3_stmt *statement, int index, double value);
    static bool bindNull(sqlite3_stmt *statement, int index);
    // How long a connection waits for another's lock before it reports it. Minutes, not
    // seconds: another user's long write (an import) on a busy machine holds the database for
    // longer than a few seconds, and a save that gave up then left the user's work unsaved.
    static constexpr int BusyTimeoutMs = 3 * 60 * 1000;

    // The in-memory store's connections share one cache. There SQLite answers a statement on
    // a table another connection is reading or writing with SQLITE_LOCKED at once, where a
    // file's lock is waited for (the busy timeout). On such a connection a statement stopped
    // that way is run again after a short pause, for as long as the busy timeout. `name` is
    // the shared database's name: its connections take turns through one gate (LockWait).
    void setSharedCache(const QString &name);
    // Statements of the shared database `name` waiting for a lock now, and statements held
    // back for them (a test's view).
    struct GateState
    {
        int waiting = 0;
        int heldBack = 0;
    };
    static GateState sharedCacheGateState(const QString &name);
    struct SharedCacheGate;
    // Made before a statement's first run. A connection that holds nothing (no transaction,
    // no statement under way) waits while a statement of another connection waits for a
    // lock: readers that follow each other without a gap would otherwise keep a writer's
    // table lock from ever being free when it looks again.
    class LockWait
    {
    public:
        explicit LockWait(const SqlNativeConnection &connection);
        ~LockWait();
        LockWait(const LockWait &) = delete;
        LockWait &operator=(const LockWait &) = delete;
        // True, after a pause, when a statement that ended with `result` (an SQLite result
        // code) is to be run again. The caller has reset the statement.
        bool again(int result);
        // The statement got past the locks: the others need not wait for it any longer.
        void passed();

    private:
        SharedCacheGate *m_gate = nullptr;
        bool m_waiting = false;
        int m_pauseMs = 0;
        QDeadlineTimer m_deadline;
    };

    // Runs a statement that returns no rows and resets it.
    bool step(sqlite3_stmt *statement, QString *error);
    // The column as Qt's driver reads it (qint64, double, QString, QByteArray; invalid for NULL).
    static QVariant column(sqlite3_stmt *statement, int index);
    QString sqliteError() const;

    // ---- PostgreSQL. ----

    // COPY <table> (<columns>) FROM STDIN with rows given by `writeRows`, which appends
    // text-format lines to the buffer it is handed and returns false when it is done; the
    // buffer is sent whenever it grows large.
    bool copyIn(const QString &copyStatement, const std::function<bool(QByteArray &)> &writeRows,
                QString *error);
    // Appends a value in COPY text format (\N for null).
    static void appendCopyValue(QByteArray &line, const QVariant &value);

    // The rows of one statement, all of them at once, each value as the server's text. Qt's
    // driver reads a forward-only query a row at a time, which copies a result object a row,
    // and makes a QVariant of every value before the store converts it again.
    class PostgresRows
    {
    public:
        explicit PostgresRows(pg_result *result);
        ~PostgresRows();
        PostgresRows(const PostgresRows &) = delete;
        PostgresRows &operator=(const PostgresRows &) = delete;
        int rowCount() const;
        bool isNull(int row, int column) const;
        // The value's text (UTF-8) and its length in bytes.
        const char *value(int row, int column) const;
        int length(int row, int column) const;

    private:
        pg_result *m_result;
    };
    enum class PostgresSelect { Done, Failed, LeftToQt };
    // Runs a SELECT whose parameters are "?" marks as a statement prepared once on this
    // connection (later runs send only the values). LeftToQt, with nothing sent, when a value
    // is of a kind only Qt's driver writes (bytes, dates...) or the connection is still busy
    // with a statement of Qt's: the caller then runs it through Qt.
    PostgresSelect select(const QString &sql, const QVariantList &parameters, std::unique_ptr<PostgresRows> *rows,
                          QString *error);

private:
    sqlite3 *m_sqlite = nullptr;
    pg_conn *m_postgres = nullptr;
    QHash<QString, sqlite3_stmt *> m_statements;
    // PostgreSQL statements prepared on the connection, by their text: their names.
    QHash<QString, QByteArray> m_postgresStatements;
    int m_postgresStatementSerial = 0;
    std::shared_ptr<SharedCacheGate> m_gate;
    // The gate's spell in which this connection was held back in vain (0: none).
    mutable quint64 m_heldBackInVain = 0;
};
