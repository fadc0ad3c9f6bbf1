#pragma once

#include "PredicateSql.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <set>

class Predicate;

// A few records as the store would hand them out (QVariantMaps, to-one relationships as
// nested maps), and the same records in an in-memory SQLite database, so that evaluating a
// predicate and fetching with its SQL can be compared. With the tests' PostgreSQL database
// (TestDatabase) the records go there instead, kept as the store keeps them (booleans as
// 0 and 1, dates as seconds since 2001), and the SQL is compiled for PostgreSQL.
class PredicateFixture
{
public:
    PredicateFixture();
    ~PredicateFixture();

    static QDateTime day(int dayOfJanuary); // 2024-01-dd 09:00 UTC
    static double referenceSeconds(const QDateTime &date);

    const QVariantList &objects() const { return m_objects; }

    // Ids of the objects the predicate matches, evaluated in memory; nullopt on an error.
    std::optional<std::set<qint64>> evaluate(const Predicate &predicate, const QVariantMap &bindings,
                                             QString *error = nullptr) const;

    struct SqlOutcome
    {
        std::set<qint64> fetched; // rows the WHERE clause returned
        std::set<qint64> matched; // after the in-memory check when the clause was incomplete
        SqlWhere where;
        QString error;
    };
    SqlDialect dialect() const { return m_dialect; }

    // Compiles for the fixture's database, fetches, and re-checks in memory when the clause
    // is incomplete.
    SqlOutcome fetch(const Predicate &predicate, const QVariantMap &bindings) const;

    // Ids ordered by SQL (nullopt when the descriptors do not map).
    std::optional<QList<qint64>> fetchOrdered(const QList<class SortDescriptor> &descriptors) const;

private:
    SqlDialect m_dialect = SqlDialect::SQLite;
    QString m_connection;
    QVariantList m_objects;
};

// Maps the fixture's key paths to columns of "item" and of the tables of its to-one
// relationships, recording the LEFT JOINs it needs.
class FixtureResolver : public SqlKeyPathResolver
{
public:
    explicit FixtureResolver(SqlDialect dialect = SqlDialect::SQLite)
        : m_dialect(dialect)
    {}
    std::optional<SqlColumn> resolveKeyPath(const QString &keyPath) override;
    std::optional<QVariant> sqlValue(const SqlColumn &column, const QVariant &value) override;
    QString joins() const;

private:
    SqlDialect m_dialect;
    std::set<QString> m_relations;
};
