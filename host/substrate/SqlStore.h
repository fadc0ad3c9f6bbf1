#pragma once

#include <QHash>
#include <QSet>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVector>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>
#include <optional>

class EntityDescription;
class EntitySchema;
class QSqlQuery;
class SqlNativeConnection;
struct sqlite3_stmt;

// One connection to the host's database (SQLite through QSQLITE, PostgreSQL through
// QPSQL): creates the tables on first open, checks the schema version, reserves primary
// keys and reads and writes rows. Every statement binds its values; identifiers are
// quoted. What differs between the two databases is kept in the dialect functions of
// SqlStore.cpp.
class SqlStore
{
public:
    enum class Kind { Sqlite, Postgres };

    // A row of an entity: canonical attribute values in attribute order, and the custom
    // values.
    struct Row
    {
        QVector<QVariant> values;
        QVariantMap customValues;
    };

    // Opens (and creates when needed) the database named by the URL (see DLPObjectContext).
    static std::unique_ptr<SqlStore> open(const QString &url, const EntitySchema &schema,
                                          QString *error);
    ~SqlStore();
    SqlStore(const SqlStore &) = delete;
    SqlStore &operator=(const SqlStore &) = delete;

    // Another connection to the same database (for a context in another thread).
    std::unique_ptr<SqlStore> openAnother(QString *error) const;
    // Opens another connection to the same database from plain values taken from a store
    // earlier, so a worker that holds them never reaches back into a store that may be gone.
    // The statement count a store and the stores opened from it share (see setCountsStatements).
    struct StatementCounter
    {
        std::atomic<bool> on {false};
        std::atomic<qint64> count {0};
        std::atomic<qint64> writes {0};
    };
    struct Address
    {
        Kind kind = Kind::Sqlite;
        QString url;
        QString sqliteName;
        const EntitySchema *schema = nullptr;
        std::shared_ptr<StatementCounter> counter;
    };
    Address address() const { return {m_kind, m_url, m_sqliteName, &m_schema, m_counter}; }
    static std::unique_ptr<SqlStore> openAnother(const Address &address, QString *error);

    Kind kind() const { return m_kind; }
    QString url() const { return m_url; }
    const EntitySchema &schema() const { return m_schema; }
    QSqlDatabase database() const;
    int schemaVersion() const { return m_schemaVersion; }
    // The names of the database's indexes.
    std::optional<QSet<QString>> indexNames(QString *error = nullptr) const;

    static QString quote(const QString &identifier);
    // The name of the column holding a record's custom values.
    static QString customValuesColumn();
    // "alias"."column", ... for every attribute and the custom values.
    QString selectList(const EntityDescription &entity, const QString &alias) const;

    // Nested calls open savepoints (see SqlStore.cpp).
    bool beginTransaction(QString *error);
    // On failure the transaction (or the savepoint) is rolled back.
    bool commitTransaction(QString *error);
    void rollbackTransaction();
    bool inTransaction() const { return m_inTransaction; }
    // Savepoints open inside the transaction (0: none, or no transaction).
    int transactionDepth() const { return m_inTransaction ? m_savepoints + 1 : 0; }

    // Reserves `count` consecutive keys of the entity; returns the first. Keys only grow:
    // a key is never handed out twice, also after its record was deleted.
    std::optional<qint64> reserveKeys(const QString &entityName, qint64 count, QString *error);

    // `values` are canonical values in attribute order (the primary key first).
    bool insertRow(const EntityDescription &entity, const QVector<QVariant> &values,
                   const QVariantMap &customValues, QString *error);
    // Many rows of one entity, several to a statement (one round trip per few hundred rows
    // rather than per row on a server).
    bool insertRows(const EntityDescription &entity, const QList<Row> &rows, QString *error);
    // The most rows insertRows writes in one statement, for rows of `columnCount` columns
    // (columns empty in every row are left out).
    static int rowsPerInsert(int columnCount);
    // false when the row is gone (deleted through another connection).
    bool updateRow(const EntityDescription &entity, qint64 key, const QList<int> &attributes,
                   const QVector<QVariant> &values, bool writeCustomValues,
                   const QVariantMap &customValues, QString *error);
    bool deleteRow(const EntityDescription &entity, qint64 key, QString *error);

    // Runs "SELECT <selectList(entity, alias)> <fromWhere>" with bound parameters (column
    // values) and reads the rows; false and *error on failure.
    bool selectRows(const EntityDescription &entity, const QString &alias, const QString &fromWhere,
                    const QVariantList &parameters, QList<Row> *rows, QString *error);
    // The same, handing each row to `take` as it is read (which may move its values away)
    // rather than collecting them first.
    bool selectRows(const EntityDescription &entity, const QString &alias, const QString &fromWhere,
                    const QVariantList &parameters, const std::function<void(Row &)> &take,
                    QString *error);
    // Runs "SELECT <the columns of `attributes`> <fromWhere>" and hands each row's canonical
    // values, in the order of `attributes` (indexes into the entity's attributes), to `take`:
    // a column or two of a whole table, without reading the rest of its rows.
    bool selectColumns(const EntityDescription &entity, const QList<int> &attributes, const QString &alias,
                       const QString &fromWhere, const QVariantList &parameters,
                       const std::function<void(const QVector<QVariant> &values)> &take, QString *error);
    // Reads one row inside the open transaction so that no other connection can change it
    // before the transaction ends: a row lock on PostgreSQL; on SQLite the transaction holds
    // the database's write lock already. *found is false when there is no such row.
    // Inside a transaction: takes a lock named `name` until the transaction ends, for work
    // that must not run twice at once where there is no row yet to lock (find or make a
    // record). SQLite's BEGIN IMMEDIATE has taken the write lock already.
    bool lockName(const QString &name, QString *error);
    bool selectRowForUpdate(const EntityDescription &entity, qint64 key, Row *row, bool *found,
                            QString *error);
    // Runs "SELECT COUNT(*) <fromWhere>".
    std::optional<qint64> count(const QString &fromWhere, const QVariantList &parameters,
                                QString *error);
    // Runs a statement with bound values.
    bool execute(const QString &sql, const QVariantList &parameters, QString *error);

    // Links (both directions are stored, so a lookup reads one side).
    static QString linkTable();
    bool insertLink(const QString &entityA, qint64 keyA, const QString &entityB, qint64 keyB,
                    QString *error);
    bool deleteLink(const QString &entityA, qint64 keyA, const QString &entityB, qint64 keyB,
                    QString *error);
    bool deleteLinksOf(const QString &entity, qint64 key, QString *error);
    // The links from records of `sourceEntity` with the keys to records of `targetEntity`,
    // as (source key, target key) pairs in the order they were made, in one statement.
    bool selectLinkedKeys(const QString &sourceEntity, const QList<qint64> &sourceKeys, const QString &targetEntity,
                          QList<std::pair<qint64, qint64>> *pairs, QString *error);

    // The trash: a copy of each record deleted without skipping it.
    bool addToTrash(const QString &entity, qint64 key, const QDateTime &date,
                    const QVariantMap &record, QString *error);
    qint64 trashCount(const QString &entity, qint64 key);

    // User defaults: property-list text by key.
    std::optional<QByteArray> userDefault(const QString &key, QString *error);
    bool setUserDefault(const QString &key, const QByteArray &value, QString *error);
    // The key's value read inside the open transaction, locked like selectRowForUpdate (a key
    // without a value is locked too: its row is made, empty, for the transaction). nullopt
    // when there is no value; *error is set when the database failed.
    std::optional<QByteArray> userDefaultForUpdate(const QString &key, QString *error);
    bool removeUserDefault(const QString &key, QString *error);
    QStringList userDefaultKeys(QString *error);

    // A test seam, off by default: while on, every statement sent to the database (reads,
    // writes, transaction control) adds one to statementCount(), so a test can show that a
    // screen's cost follows what it shows rather than what the database holds. The stores
    // opened from this one (openAnother: a list's worker) count into the same figure.
    void setCountsStatements(bool on)
    {
        m_counter->on = on;
        m_counter->count = 0;
        m_counter->writes = 0;
    }
    bool countsStatements() const { return m_counter->on; }
    // How many statements that write (locks included) the database has refused over this
    // connection: the object context tells the user of a failed write that this counted.
    quint64 refusedWrites() const { return m_refusedWrites; }
    QString lastRefusedWrite() const { return m_lastRefusedWrite; }
    qint64 statementCount() const { return m_counter->count; }
    void resetStatementCount() { m_counter->count = 0; }
    // Meanwhile, the writes asked of the database, refused or not: each write transaction
    // begun (it takes the write lock), row or link written, key reserved, row locked for a
    // write, user default written. A screen that only shows asks none, so a read-only
    // database refuses it nothing.
    qint64 attemptedWriteCount() const { return m_counter->writes; }

private:
    void noteStatement()
    {
        if (m_counter->on.load(std::memory_order_relaxed))
            m_counter->count.fetch_add(1, std::memory_order_relaxed);
    }
    void noteWrite()
    {
        if (m_counter->on.load(std::memory_order_relaxed))
            m_counter->writes.fetch_add(1, std::memory_order_relaxed);
    }
    // A write the database refused: counted, and noted for the refused-write presenter.
    void noteRefusedWrite(const QString &reason) const;
    SqlStore(Kind kind, const QString &url, const EntitySchema &schema);
    bool connect(QString *error);
    // Opens the connection made by connect() (again), with this program's session settings.
    bool openConnection(QString *error);
    // A PostgreSQL server that went away (stopped and started again, a network cut) leaves the
    // connection closed for good: each use of the store outside a transaction opens it again
    // first when it finds it closed. Inside a transaction it stays closed until the
    // transaction ends, so no later step of it is committed on its own. False, with the
    // reason, when it cannot be opened (the server is still down).
    bool reopenIfLost(QString *error);
    bool connectionLost();
    bool prepareSchema(bool addsMissingIndexes, QString *error);
    bool createSchema(QString *error);
    bool addMissingIndexes(QString *error);
    // A transaction under the schema lock: connections changing the schema at once take turns.
    bool beginSchemaTransaction(QString *error);
    QSqlQuery *prepared(const QString &sql, QString *error);
    bool run(QSqlQuery &query, const QVariantList &parameters, QString *error);
    // query.exec(sql), or exec() of the prepared query when sql is empty, waiting out another
    // connection's lock on the in-memory store as SQLite waits for a file's.
    bool exec(QSqlQuery &query, const QString &sql = QString()) const;
    // ":v0", ":v1"... at least `count` of them.
    const QStringList &placeholderNames(int count);
    bool insertRowsNatively(const EntityDescription &entity, const QList<Row> &rows,
                            const std::vector<int> &written, QString *error);
    // One row of `rows` in COPY text format (PostgreSQL).
    void appendCopyRow(QByteArray &buffer, const EntityDescription &entity, const Row &row,
                       const std::vector<int> &written) const;
    // Prepares and binds the SELECT on the SQLite handle and hands the statement to `read` at
    // each row.
    bool stepNatively(const QString &sql, const QVariantList &parameters,
                      const std::function<void(sqlite3_stmt *statement)> &read, QString *error);
    bool selectRowsNatively(const EntityDescription &entity, const QString &sql, const QVariantList &parameters,
                            const std::function<void(Row &)> &take, QString *error);
    // The same on the PostgreSQL handle; false (nothing sent) when the statement is left to
    // Qt's driver, true with *ok telling how it went otherwise.
    bool selectPostgresRows(const EntityDescription &entity, const QString &sql, const QVariantList &parameters,
                            const std::function<void(Row &)> &take, bool *ok, QString *error);

    Kind m_kind;
    QString m_url;
    const EntitySchema &m_schema;
    QString m_connectionName;
    QString m_sqliteName; // resolved SQLite database name (memory URI or file path)
    bool m_inTransaction = false;
    int m_savepoints = 0;
    int m_schemaVersion = 0;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_statements;
    QHash<QString, QString> m_insertStatements; // by entity, columns and row count
    // Prepared SELECTs by their text, and those being read now (a nested read of the same
    // text gets a statement of its own).
    QHash<QString, std::shared_ptr<QSqlQuery>> m_selects;
    QSet<const QSqlQuery *> m_selectsInUse;
    QStringList m_placeholderNames;
    // The database library's handle, for writing and reading many rows.
    std::unique_ptr<SqlNativeConnection> m_native;
    std::shared_ptr<StatementCounter> m_counter = std::make_shared<StatementCounter>();
    mutable quint64 m_refusedWrites = 0;
    mutable QString m_lastRefusedWrite;
};
