/*
 * Turns the key paths of predicates on one entity into quoted SQL column references, and bound
 * values into the form that column stores. resolveKeyPath walks a dotted path from the root alias
 * and follows only to-one relationships. It gives each distinct path prefix one LEFT JOIN and one
 * new alias, and records the join clause and the joined entity as it goes. joins() and
 * joinedEntities() therefore hold everything only after every path of a query has been resolved.
 * sqlValue gives nullopt for a value it cannot express for the column.
 */
#include "EntityKeyPathResolver.h"

#include "AttributeValue.h"
#include "DLPObject.h"
#include "Decimal.h"
#include "EntityDescription.h"
#include "EntitySchema.h"
#include "SqlStore.h"

namespace {

// Sets the meta type stored in SqlColumn, and sqlValue later branches on it. Boolean keeps Bool,
// which sqlValue handles like LongLong. An enum value outside the switch falls back to QString.
int metaTypeFor(AttributeType type)
{
    switch (type) {
    case AttributeType::Text:
        return QMetaType::QString;
    case AttributeType::Integer:
        return QMetaType::LongLong;
    case AttributeType::Decimal:
        return qMetaTypeId<Decimal>();
    case AttributeType::Boolean:
        return QMetaType::Bool;
    case AttributeType::Date:
        return QMetaType::QDateTime;
    case AttributeType::Data:
        return QMetaType::QByteArray;
    }
    return QMetaType::QString;
}

// Bool counts as a number, so true and false can bind to integer columns. A Decimal also counts. A
// string never counts, so "5" is not taken for a numeric column.
bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return value.metaType() == QMetaType::fromType<Decimal>();
    }
}

} // namespace

EntityKeyPathResolver::EntityKeyPathResolver(const EntitySchema &schema,
                                             const EntityDescription &entity,
                                             const QString &rootAlias)
    : m_schema(schema)
    , m_entity(entity)
    , m_rootAlias(rootAlias)
{
}

// Each path prefix gets one alias, so "opportunity.name" and "opportunity.details" share one join.
// The new alias is numbered by the count of existing aliases plus one: the second distinct prefix
// gets t2. The join matches the destination's primary key to the foreign key in the alias it
// starts from.
QString EntityKeyPathResolver::aliasFor(const QString &pathPrefix, const QString &fromAlias,
                                        const RelationshipDescription &r)
{
    auto it = m_aliases.constFind(pathPrefix);
    if (it != m_aliases.constEnd())
        return *it;
    const EntityDescription *destination = m_schema.entity(r.destination);
    const QString alias = QStringLiteral("t%1").arg(m_aliases.size() + 1);
    m_aliases.insert(pathPrefix, alias);
    m_joinedEntities << destination->name();
    m_joins << QStringLiteral("LEFT JOIN %1 %2 ON %2.%3 = %4.%5")
                   .arg(SqlStore::quote(destination->name()), SqlStore::quote(alias),
                        SqlStore::quote(destination->primaryKey()), SqlStore::quote(fromAlias),
                        SqlStore::quote(r.foreignKey));
    return alias;
}

std::optional<SqlColumn> EntityKeyPathResolver::resolveKeyPath(const QString &keyPath)
{
    // Example: on Project, "opportunity.pipelineStage.name" joins Opportunity as t1 from t0, then
    // PipelineStage as t2 from t1, and ends at "t2"."name".
    const QStringList parts = keyPath.split(QLatin1Char('.'));
    const EntityDescription *entity = &m_entity;
    QString alias = m_rootAlias;
    QString prefix;
    for (int i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        const bool last = i == parts.size() - 1;
        if (last) {
            QString column = part;
            // "primaryKeyValue" names the entity's key, whatever that key is called.
            if (part == QLatin1String("primaryKeyValue"))
                column = entity->primaryKey();
            if (const AttributeDescription *a = entity->attribute(column)) {
                return SqlColumn{SqlStore::quote(alias) + QLatin1Char('.') + SqlStore::quote(a->name),
                                 metaTypeFor(a->type)};
            }
            // A to-one relationship compares by its foreign key (records bind as keys).
            const RelationshipDescription *r = entity->relationship(part);
            if (r && r->isToOne()) {
                return SqlColumn{SqlStore::quote(alias) + QLatin1Char('.') + SqlStore::quote(r->foreignKey),
                                 QMetaType::LongLong};
            }
            return std::nullopt;
        }
        const RelationshipDescription *r = entity->relationship(part);
        // Only to-one relationships are walked. A to-many or many-to-many step in the middle of a
        // path makes the whole path unresolvable.
        if (!r || !r->isToOne())
            return std::nullopt;
        const EntityDescription *destination = m_schema.entity(r->destination);
        // "opportunity.opportunityID" is the foreign key itself: no join needed.
        if (i == parts.size() - 2 && parts.last() == destination->primaryKey()) {
            return SqlColumn{SqlStore::quote(alias) + QLatin1Char('.') + SqlStore::quote(r->foreignKey),
                             QMetaType::LongLong};
        }
        // The alias key is the full prefix, so "a.b" and "b" reached by different routes get
        // separate joins.
        prefix = prefix.isEmpty() ? part : prefix + QLatin1Char('.') + part;
        alias = aliasFor(prefix, alias, *r);
        entity = destination;
    }
    return std::nullopt;
}

std::optional<QVariant> EntityKeyPathResolver::sqlValue(const SqlColumn &column, const QVariant &value)
{
    // A missing or null value becomes an empty QVariant, which binds as NULL rather than sending
    // the comparison to memory.
    if (!value.isValid() || value.isNull())
        return QVariant();
    // Converts each element for the same column. One element that cannot be converted rejects the
    // whole list.
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList) {
        QVariantList converted;
        for (const QVariant &element : value.toList()) {
            const auto v = sqlValue(column, element);
            if (!v)
                return std::nullopt;
            converted << *v;
        }
        return converted;
    }
    const int type = column.metaTypeId;
    // Text columns take only strings, with no conversion from numbers.
    if (type == QMetaType::QString) {
        if (value.typeId() == QMetaType::QString)
            return value;
        return std::nullopt;
    }
    // A record binds as its primary key, and a record with no key rejects the value. A number goes
    // through AttributeValue::coerce to its Integer form, and a coerce failure also rejects it.
    if (type == QMetaType::LongLong || type == QMetaType::Bool) {
        if (value.metaType() == QMetaType::fromType<KeyValueCodingPtr>()) {
            const auto object = KVC::unwrap<DLPObject>(value);
            if (!object || !object->hasPrimaryKey())
                return std::nullopt;
            return QVariant::fromValue<qint64>(object->primaryKey());
        }
        if (!isNumber(value))
            return std::nullopt;
        bool ok = false;
        const QVariant n = AttributeValue::coerce(value, AttributeType::Integer, &ok);
        if (!ok)
            return std::nullopt;
        return n;
    }
    if (type == QMetaType::QDateTime) {
        // Takes a QDateTime or a QDate and converts it with AttributeValue::parameterToColumn. A
        // value of any other type is rejected.
        if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate)
            return AttributeValue::parameterToColumn(value);
        return std::nullopt;
    }
    if (type == qMetaTypeId<Decimal>()) {
        // Rejects Bool here even though isNumber accepts it. An accepted value is bound as the
        // Decimal's text, not as a number.
        if (!isNumber(value) || value.typeId() == QMetaType::Bool)
            return std::nullopt;
        bool ok = false;
        const QVariant d = AttributeValue::coerce(value, AttributeType::Decimal, &ok);
        if (!ok)
            return std::nullopt;
        return d.value<Decimal>().toString();
    }
    // Data columns take only byte arrays.
    if (type == QMetaType::QByteArray && value.typeId() == QMetaType::QByteArray)
        return value;
    return std::nullopt;
}
