/*
 * Describes one entity and lets the schema build it by chained calls, each returning the same
 * description. Attributes and relationships are kept in lists in the order they are declared. Each
 * list has a name-to-position hash that every append keeps in step, so a lookup by name is one
 * hash probe and returns a pointer into the list. Appending to a QList may move its elements, so a
 * pointer taken before a later append may no longer point into the list.
 */
#include "EntityDescription.h"

#include "DLPObject.h"

// The primary key is declared first, as an Integer attribute, so it is at position 0 in
// attributes() and attributeIndex(primaryKey) is 0.
EntityDescription::EntityDescription(const QString &name, const QString &className,
                                     const QString &primaryKey)
    : m_name(name)
    , m_className(className)
    , m_primaryKey(primaryKey)
{
    attr(primaryKey, AttributeType::Integer);
}

const AttributeDescription *EntityDescription::attribute(const QString &name) const
{
    const int index = attributeIndex(name);
    return index < 0 ? nullptr : &m_attributes.at(index);
}

const RelationshipDescription *EntityDescription::relationship(const QString &name) const
{
    const int index = m_relationshipIndex.value(name, -1);
    return index < 0 ? nullptr : &m_relationships.at(index);
}

// Goes through the attribute's foreignKeyOf, which only toOne sets; a plain attribute or an
// unknown name gives nullptr.
const RelationshipDescription *EntityDescription::relationshipForForeignKey(
    const QString &attributeName) const
{
    const AttributeDescription *a = attribute(attributeName);
    if (!a || a->foreignKeyOf.isEmpty())
        return nullptr;
    return relationship(a->foreignKeyOf);
}

// With a factory set through factory(), the record is that factory's subclass. Without one, it is
// a plain DLPObject built on this description.
std::shared_ptr<DLPObject> EntityDescription::createRecord() const
{
    if (m_factory)
        return m_factory(*this);
    return std::make_shared<DLPObject>(*this);
}

// Each name must be new (asserted). The hash records the position the new element takes: for a
// description with the key and two more attributes, the next one gets 3.
EntityDescription &EntityDescription::attr(const QString &name, AttributeType type)
{
    Q_ASSERT(!m_attributeIndex.contains(name));
    m_attributeIndex.insert(name, int(m_attributes.size()));
    m_attributes.append(AttributeDescription{name, type, QString()});
    return *this;
}

// Defines text(), integer(), decimal(), boolean(), date() and data(). Each passes every listed
// name to attr with one type, in list order, so text({"name", "details"}) appends two Text
// attributes.
#define VENDAMO_ATTR_GROUP(function, type)                                               \
    EntityDescription &EntityDescription::function(std::initializer_list<const char *> names) \
    {                                                                                    \
        for (const char *n : names)                                                      \
            attr(QString::fromLatin1(n), AttributeType::type);                           \
        return *this;                                                                    \
    }
VENDAMO_ATTR_GROUP(text, Text)
VENDAMO_ATTR_GROUP(integer, Integer)
VENDAMO_ATTR_GROUP(decimal, Decimal)
VENDAMO_ATTR_GROUP(boolean, Boolean)
VENDAMO_ATTR_GROUP(date, Date)
VENDAMO_ATTR_GROUP(data, Data)
#undef VENDAMO_ATTR_GROUP

namespace {

// Sets a flag of attributes already declared with that type.
void markAttributes(QList<AttributeDescription> &attributes, const QHash<QString, int> &indexOf,
                    std::initializer_list<const char *> names, AttributeType type,
                    bool AttributeDescription::*flag)
{
    // Each name must already be declared with `type` (asserted). In a build without assertions, an
    // unknown name is skipped and the flag is set only on the names that are found.
    for (const char *n : names) {
        const int index = indexOf.value(QString::fromLatin1(n), -1);
        Q_ASSERT(index >= 0 && attributes.at(index).type == type);
        if (index >= 0)
            attributes[index].*flag = true;
    }
}

} // namespace

// The names must already have been declared by date(), so a day() call goes after its date() call.
EntityDescription &EntityDescription::day(std::initializer_list<const char *> names)
{
    markAttributes(m_attributes, m_attributeIndex, names, AttributeType::Date, &AttributeDescription::day);
    return *this;
}

EntityDescription &EntityDescription::amount(std::initializer_list<const char *> names)
{
    markAttributes(m_attributes, m_attributeIndex, names, AttributeType::Decimal,
                   &AttributeDescription::amount);
    return *this;
}

EntityDescription &EntityDescription::toOne(const QString &name, const QString &destination,
                                            const QString &foreignKey, bool unchecked)
{
    // The foreign key is added as an Integer attribute only when it is not declared yet. A key
    // that is already declared keeps its type.
    if (!m_attributeIndex.contains(foreignKey))
        attr(foreignKey, AttributeType::Integer);
    // Points the key back at this relationship, for relationshipForForeignKey. If two toOne calls
    // share a key, the later name wins.
    m_attributes[attributeIndex(foreignKey)].foreignKeyOf = name;
    RelationshipDescription r;
    r.name = name;
    r.kind = RelationshipDescription::Kind::ToOne;
    r.destination = destination;
    r.foreignKey = foreignKey;
    r.unchecked = unchecked;
    m_relationshipIndex.insert(name, int(m_relationships.size()));
    m_relationships.append(r);
    return *this;
}

// Adds no attribute. The key is on the destination, through the to-one relationship named by
// `inverse` (Contact's "geoAddresses" has the inverse "contact"). `rule` defaults to Nullify, and
// `denyReason` goes with Deny.
EntityDescription &EntityDescription::toMany(const QString &name, const QString &destination,
                                             const QString &inverse,
                                             RelationshipDescription::DeleteRule rule,
                                             const QString &denyReason)
{
    RelationshipDescription r;
    r.name = name;
    r.kind = RelationshipDescription::Kind::ToMany;
    r.destination = destination;
    r.inverse = inverse;
    r.deleteRule = rule;
    r.denyReason = denyReason;
    m_relationshipIndex.insert(name, int(m_relationships.size()));
    m_relationships.append(r);
    return *this;
}

// A name that is already present is left alone. EntitySchema::finish relies on this when it adds
// link and "keywords" sides that the schema may already have declared. toOne and toMany have no
// such check.
EntityDescription &EntityDescription::manyToMany(const QString &name, const QString &destination)
{
    if (m_relationshipIndex.contains(name))
        return *this;
    RelationshipDescription r;
    r.name = name;
    r.kind = RelationshipDescription::Kind::ManyToMany;
    r.destination = destination;
    m_relationshipIndex.insert(name, int(m_relationships.size()));
    m_relationships.append(r);
    return *this;
}

EntityDescription &EntityDescription::linkable(bool value)
{
    m_linkable = value;
    return *this;
}

EntityDescription &EntityDescription::index(const QStringList &attributes)
{
    m_indexes.append(attributes);
    return *this;
}

EntityDescription &EntityDescription::factory(Factory f)
{
    m_factory = std::move(f);
    return *this;
}
