#pragma once

#include "PredicateSql.h"

#include <QHash>
#include <QStringList>

class EntityDescription;
class EntitySchema;

// Maps key paths of a fetched entity to columns: attributes to their columns, to-one
// relationships to their foreign keys, and paths through to-one relationships to columns
// of LEFT JOINed tables ("opportunity.name" → t1."name"). Bound values are turned into the
// stored form of the column (dates as seconds, decimals as canonical text, booleans 0/1,
// records as their key); a value of another kind leaves the comparison to memory.
class EntityKeyPathResolver : public SqlKeyPathResolver
{
public:
    EntityKeyPathResolver(const EntitySchema &schema, const EntityDescription &entity,
                          const QString &rootAlias = QStringLiteral("t0"));

    std::optional<SqlColumn> resolveKeyPath(const QString &keyPath) override;
    std::optional<QVariant> sqlValue(const SqlColumn &column, const QVariant &value) override;

    // The LEFT JOIN clauses the resolved paths need, in order.
    QString joins() const { return m_joins.join(QLatin1Char(' ')); }
    // The entities those joins read.
    QStringList joinedEntities() const { return m_joinedEntities; }

private:
    QString aliasFor(const QString &pathPrefix, const QString &fromAlias,
                     const struct RelationshipDescription &r);

    const EntitySchema &m_schema;
    const EntityDescription &m_entity;
    QString m_rootAlias;
    QHash<QString, QString> m_aliases; // key-path prefix → alias
    QStringList m_joins;
    QStringList m_joinedEntities;
};
