#include "PredicateSql.h"

#include "Predicate.h"

SqlWhere compilePredicateToSql(const Predicate &, const QVariantMap &, SqlKeyPathResolver &, SqlDialect)
{
    SqlWhere where;
    where.complete = false; // no restriction yet: every row is re-checked in memory
    return where;
}
