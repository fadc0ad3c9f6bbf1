#pragma once

#include "DLPObjectContext.h"
#include "SqlStore.h"
#include "TestDatabase.h"

#include <QMap>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

// Every row of every table of the database as a new connection reads it, each row as the text
// of its columns, the rows sorted: two readings are equal when nothing was stored in between,
// whatever the program keeps in its own memory.
inline QMap<QString, QStringList> storedRows(const TestDatabase &db)
{
    QMap<QString, QStringList> tables;
    auto other = db.openAnotherContext();
    if (!other)
        return tables;
    QSqlDatabase database = other->store().database();
    for (const QString &table : database.tables(QSql::Tables)) {
        QStringList rows;
        QSqlQuery query(database);
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT * FROM %1").arg(database.driver()->escapeIdentifier(
                            table, QSqlDriver::TableName)))) {
            rows << QStringLiteral("unreadable: ") + query.lastError().text();
        }
        while (query.next()) {
            const QSqlRecord record = query.record();
            QStringList columns;
            for (int i = 0; i < record.count(); ++i)
                columns << record.fieldName(i) + QLatin1Char('=') + record.value(i).toString();
            rows << columns.join(QLatin1Char('\x1f'));
        }
        rows.sort();
        tables.insert(table, rows);
    }
    return tables;
}

// The tables whose rows differ between two readings, for a failure message.
inline QStringList tablesChanged(const QMap<QString, QStringList> &before,
                                 const QMap<QString, QStringList> &after)
{
    QStringList changed;
    QStringList names = before.keys() + after.keys();
    names.removeDuplicates();
    for (const QString &name : std::as_const(names)) {
        if (before.value(name) != after.value(name))
            changed << name;
    }
    return changed;
}
