#pragma once

#include "AttributeDescription.h"
#include "RelationshipDescription.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class DLPObject;

// One entity of the schema: its record class, table, primary key, attributes and
// relationships. The table has the entity's name; the primary-key attribute is an
// Integer attribute like the others (listed first).
class EntityDescription
{
public:
    using Factory = std::function<std::shared_ptr<DLPObject>(const EntityDescription &)>;

    EntityDescription(const QString &name, const QString &className, const QString &primaryKey);

    const QString &name() const { return m_name; }
    const QString &className() const { return m_className; }
    const QString &primaryKey() const { return m_primaryKey; }
    // Records of a linkable entity can be linked to each other (linkObject).
    bool isLinkable() const { return m_linkable; }

    const QList<AttributeDescription> &attributes() const { return m_attributes; }
    const QList<RelationshipDescription> &relationships() const { return m_relationships; }

    // -1 when unknown.
    int attributeIndex(const QString &name) const { return m_attributeIndex.value(name, -1); }
    const AttributeDescription *attribute(const QString &name) const;
    const RelationshipDescription *relationship(const QString &name) const;
    // The to-one relationship whose foreign key is `attributeName`, if any.
    const RelationshipDescription *relationshipForForeignKey(const QString &attributeName) const;

    // Extra indexes (each a list of attribute names); foreign keys are always indexed.
    const QList<QStringList> &indexes() const { return m_indexes; }

    std::shared_ptr<DLPObject> createRecord() const;

    // Building (by the schema only).
    EntityDescription &attr(const QString &name, AttributeType type);
    EntityDescription &text(std::initializer_list<const char *> names);
    EntityDescription &integer(std::initializer_list<const char *> names);
    EntityDescription &decimal(std::initializer_list<const char *> names);
    EntityDescription &boolean(std::initializer_list<const char *> names);
    EntityDescription &date(std::initializer_list<const char *> names);
    // Marks Date attributes already declared as days.
    EntityDescription &day(std::initializer_list<const char *> names);
    // Marks Decimal attributes already declared as amounts in the database's currency.
    EntityDescription &amount(std::initializer_list<const char *> names);
    EntityDescription &data(std::initializer_list<const char *> names);
    EntityDescription &toOne(const QString &name, const QString &destination,
                             const QString &foreignKey, bool unchecked = false);
    EntityDescription &toMany(const QString &name, const QString &destination,
                              const QString &inverse,
                              RelationshipDescription::DeleteRule rule
                              = RelationshipDescription::DeleteRule::Nullify,
                              const QString &denyReason = QString());
    EntityDescription &manyToMany(const QString &name, const QString &destination);
    EntityDescription &linkable(bool value = true);
    EntityDescription &index(const QStringList &attributes);
    EntityDescription &factory(Factory factory);

private:
    QString m_name;
    QString m_className;
    QString m_primaryKey;
    bool m_linkable = false;
    QList<AttributeDescription> m_attributes;
    QList<RelationshipDescription> m_relationships;
    QList<QStringList> m_indexes;
    QHash<QString, int> m_attributeIndex;
    QHash<QString, int> m_relationshipIndex;
    Factory m_factory;
};
