#pragma once

#include "DLPObjectContext.h"
#include "FileSizeLimit.h"
#include "SqlStore.h"
#include "TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <optional>

// While it lives, the database refuses every write this program sends, as a full disk does:
// a store in a file (SQLite) may not grow past one byte, and on PostgreSQL the program's
// session turns read-only, as does every connection opened meanwhile (an action that stores
// over a connection of its own). Reads go on. A connection opened before (a second user) is
// not touched. An SQLite store must be in a file (see reopenSampleInAFile).
class RefusingStore
{
public:
    explicit RefusingStore(DLPObjectContext &context)
        : m_database(context.store().database())
    {
        if (TestDatabase::usesPostgres()) {
            QSqlQuery query(m_database);
            const QString readOnly = QStringLiteral("SET default_transaction_read_only = on");
            m_active = query.exec(databaseDefault(readOnly))
                       && query.exec(QStringLiteral(
                           "SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
            if (!m_active)
                m_reason = query.lastError().text();
        } else {
            m_limit.emplace(1);
            m_active = m_limit->isActive();
            if (!m_active)
                m_reason = QStringLiteral("no file-size limit can be set here");
        }
    }
    ~RefusingStore()
    {
        if (TestDatabase::usesPostgres() && m_active) {
            QSqlQuery query(m_database);
            query.exec(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE"));
            query.exec(databaseDefault(QStringLiteral("RESET default_transaction_read_only")));
        }
    }
    RefusingStore(const RefusingStore &) = delete;
    RefusingStore &operator=(const RefusingStore &) = delete;

    bool isActive() const { return m_active; }
    QString reason() const { return m_reason; }

private:
    // For the connections opened later to this test process's own database.
    static QString databaseDefault(const QString &setting)
    {
        return QStringLiteral("DO $$ BEGIN EXECUTE format('ALTER DATABASE %I %1', "
                              "current_database()); END $$")
            .arg(setting);
    }

    QSqlDatabase m_database;
    std::optional<FileSizeLimit> m_limit;
    bool m_active = false;
    QString m_reason;
};
