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
// session turns read-only. Reads go on. Another connection (a second user) is not touched.
// An SQLite store must be in a file (see reopenSampleInAFile).
class RefusingStore
{
public:
    explicit RefusingStore(DLPObjectContext &context)
        : m_database(context.store().database())
    {
        if (TestDatabase::usesPostgres()) {
            QSqlQuery query(m_database);
            m_active = query.exec(
                QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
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
        }
    }
    RefusingStore(const RefusingStore &) = delete;
    RefusingStore &operator=(const RefusingStore &) = delete;

    bool isActive() const { return m_active; }
    QString reason() const { return m_reason; }

private:
    QSqlDatabase m_database;
    std::optional<FileSizeLimit> m_limit;
    bool m_active = false;
    QString m_reason;
};
