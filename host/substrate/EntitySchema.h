#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

class EntityDescription;
struct RelationshipDescription;

// The host's entities. One definition drives the records, the tables of every database
// kind, the SQL of fetches and the key paths of qualifiers.
class EntitySchema
{
public:
    // Raised when the stored schema changes shape; a database of a higher version is refused.
    static constexpr int Version = 1;

    // The schema of the host's database (built once).
    static const EntitySchema &standard();

    EntitySchema();
    ~EntitySchema();
    EntitySchema(const EntitySchema &) = delete;
    EntitySchema &operator=(const EntitySchema &) = delete;

    const EntityDescription *entity(const QString &name) const;
    QList<const EntityDescription *> entities() const;

    // To-one relationships of any entity that point at `entityName`, with their entity.
    struct Reference
    {
        const EntityDescription *entity;
        const RelationshipDescription *relationship;
    };
    QList<Reference> referencesTo(const QString &entityName) const;

    // The name under which linked records of `entityName` are reached ("contacts" for
    // "Contact"); empty for an entity that cannot be linked.
    QString linkRelationshipName(const QString &entityName) const;

    EntityDescription &add(const QString &name, const QString &className, const QString &primaryKey);
    // Makes every pair of linkable entities reach each other through many-to-many links.
    void finish();

private:
    std::vector<std::unique_ptr<EntityDescription>> m_entities;
    QHash<QString, EntityDescription *> m_byName;
    QHash<QString, QString> m_linkNames;
};
