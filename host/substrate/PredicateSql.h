#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

class Predicate;

// Compiles the part of a predicate that maps to columns into a parameterised WHERE clause.
// Values are always bound ('?' placeholders), never spliced into the SQL text.

enum class SqlDialect { SQLite, PostgreSQL };

// A key path as the store holds it: the column expression to use in SQL, and the QMetaType id
// of the values the column holds (QMetaType::QString, LongLong, Bool, QDateTime, Double, or
// the Decimal type's id for decimals kept as text).
struct SqlColumn
{
    QString expression; // e.g. t1."foreignEntityType"
    int metaTypeId = 0;
};

// What the compiler needs from the schema.
class SqlKeyPathResolver
{
public:
    virtual ~SqlKeyPathResolver() = default;
    // Maps a key path relative to the fetched entity to a column, adding joins for to-one
    // relationships on the way (they must be LEFT JOINs, so that a missing related record reads
    // as NULL, just as the key path reads as a missing value in memory). nullopt: the key path
    // does not map to SQL.
    virtual std::optional<SqlColumn> resolveKeyPath(const QString &keyPath) = 0;
    // The value to bind when comparing with the column: the store's own representation (for
    // example its text form of dates). It must keep order for the column types where ordering
    // comparisons are compiled (integers, strings, dates). nullopt: do not compile this
    // comparison. The default binds the value unchanged.
    virtual std::optional<QVariant> sqlValue(const SqlColumn &column, const QVariant &value)
    {
        Q_UNUSED(column);
        return value;
    }
};

struct SqlWhere
{
    QString clause;          // parameterised WHERE text with '?' placeholders; empty = no restriction
    QVariantList parameters; // bound values in order
    // false: some part did not map; the clause is then a broader filter and the caller must
    // check every fetched row with the predicate in memory.
    bool complete = true;
    QString error;           // e.g. an unbound variable; clause and parameters are then empty
    bool ok() const { return error.isEmpty(); }
};

SqlWhere compilePredicateToSql(const Predicate &predicate, const QVariantMap &bindings,
                               SqlKeyPathResolver &resolver, SqlDialect dialect);

// One ORDER BY term sorting the column as SortDescriptor sorts in memory (missing values first
// when ascending, strings by code point); nullopt when SQL cannot (decimals kept as text).
std::optional<QString> sqlOrderByTerm(const SqlColumn &column, bool ascending, SqlDialect dialect);
