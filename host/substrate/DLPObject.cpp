/*
 * A record of one entity, holding attribute values in the entity's attribute order with the
 * primary key kept apart. Each setter calls willChange() first, so the owning context can keep the
 * prior state and learn of a stored record's first change. To-one links to unsaved records wait in
 * m_pendingTargets until those records get keys. Relationships and fetches go through the context.
 * valueForKey and setValueForKey resolve a key through attributes, relationships, a subclass hook,
 * built-in names, a shared category registry and custom values.
 */
#include "DLPObject.h"

#include "AttributeValue.h"
#include "CalendarDay.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "EntityDescription.h"
#include "EntitySchema.h"
#include "GWConnectorMap.h"

#include <QReadWriteLock>
#include <algorithm>

// Every value starts invalid, meaning none; the vector's size must stay the entity's attribute
// count, since the entity supplies the indexes.
DLPObject::DLPObject(const EntityDescription &entity)
    : m_entity(&entity)
    , m_values(entity.attributes().size())
{
}

void DLPObject::markChanged(int index)
{
    // Made at the first change: most records (fetched ones) never change.
    if (m_changed.isEmpty())
        m_changed.resize(m_entity->attributes().size());
    m_changed.setBit(index);
}

// Returns false for an unknown attribute or an empty merge; a record not yet stored takes no merge
// but still returns true. For a stored record, the attribute is marked changed even if its value
// is unchanged.
bool DLPObject::mergeAttributeOnSave(const QString &attribute, SaveMerge merge)
{
    const int index = m_entity->attributeIndex(attribute);
    if (index < 0 || !merge)
        return false;
    if (m_state != State::Persistent)
        return true; // nothing stored to merge with: the record's own value is written
    willChange();
    markChanged(index);
    m_saveMerges.emplace_back(index, std::move(merge));
    return true;
}

DLPObject::~DLPObject()
{
    if (m_context)
        m_context->recordDestroyed(*this);
}

QString DLPObject::entityName() const
{
    return m_entity->name();
}

QVariant DLPObject::primaryKeyValue() const
{
    return hasPrimaryKey() ? QVariant::fromValue<qint64>(m_primaryKey) : QVariant();
}

// E.g. entity "Invoice" with key 42 gives "Invoice-42"; empty while unsaved.
QString DLPObject::stringReferenceIdentifier() const
{
    if (!hasPrimaryKey())
        return QString();
    return m_entity->name() + QLatin1Char('-') + QString::number(m_primaryKey);
}

bool DLPObject::isInserted() const
{
    return m_state == State::Inserted;
}

bool DLPObject::isDeleted() const
{
    return m_state == State::Deleted;
}

// A new record counts as changed until it is saved, and a stored one after its first willChange();
// custom values are tracked apart in m_customChanged.
bool DLPObject::hasChanges() const
{
    return m_state == State::Inserted || m_updated;
}

// The primary key comes from m_primaryKey, not from the value vector; an unknown attribute reads
// as none.
QVariant DLPObject::storedValue(const QString &attribute) const
{
    if (attribute == m_entity->primaryKey())
        return primaryKeyValue();
    const int index = m_entity->attributeIndex(attribute);
    if (index < 0)
        return QVariant();
    if (!m_values.at(index).isValid()) {
        // A foreign key whose destination is still unsaved reads as its key once it has one.
        const auto *r = m_entity->relationshipForForeignKey(attribute);
        if (r) {
            const DLPObjectPtr target = m_pendingTargets.value(r->name);
            if (target)
                return target->primaryKeyValue();
        }
    }
    return m_values.at(index);
}

bool DLPObject::setStoredValue(const QString &attribute, const QVariant &value)
{
    return assignStoredValue(attribute, value, false);
}

// Stores the value while keeping earlier merges, then queues merge; an empty merge refuses the
// write before anything changes.
bool DLPObject::setStoredValue(const QString &attribute, const QVariant &value, SaveMerge merge)
{
    if (!merge || !assignStoredValue(attribute, value, true))
        return false;
    return mergeAttributeOnSave(attribute, std::move(merge));
}

bool DLPObject::hasSaveMerge(int index) const
{
    return std::any_of(m_saveMerges.cbegin(), m_saveMerges.cend(),
                       [index](const auto &entry) { return entry.first == index; });
}

// With keepMerges false, a write over an attribute that has queued merges adds one more merge that
// yields the written value; with true, the queue is left as it is.
bool DLPObject::assignStoredValue(const QString &attribute, const QVariant &value, bool keepMerges)
{
    const int index = m_entity->attributeIndex(attribute);
    if (index <= 0) // unknown, or the primary key (always the first attribute)
        return false;
    const AttributeDescription &description = m_entity->attributes().at(index);
    bool ok = true;
    QVariant canonical = AttributeValue::coerce(value, description.type, &ok);
    if (!ok)
        return false;
    // A day attribute keeps the day, never the moment a screen or "now" handed it: the moment's
    // day here is another day in zones far from this one.
    if (description.day && canonical.isValid())
        canonical = CalendarDay::storedDay(canonical.toDateTime());
    const auto *r = description.foreignKeyOf.isEmpty() ? nullptr : m_entity->relationship(description.foreignKeyOf);
    // A pending destination leaves the foreign key invalid, so writing none over it would look
    // unchanged; hadPending forces the write so the pending link is dropped.
    const bool hadPending = r && m_pendingTargets.contains(r->name);
    const QVariant &current = m_values.at(index);
    // An equal value returns true with no willChange, no change mark and no notification.
    if (!hadPending && current.isValid() == canonical.isValid()
        && (!current.isValid() || current == canonical))
        return true;
    willChange();
    if (hadPending)
        m_pendingTargets.remove(r->name);
    m_values[index] = canonical;
    markChanged(index);
    // The merges start from the row as stored at the save: without this the value just
    // written (a whole dictionary over one changed key) would be rebuilt from that and lost.
    if (!keepMerges && hasSaveMerge(index))
        m_saveMerges.emplace_back(index, [canonical](const QVariant &) { return canonical; });
    didChangeAttribute(attribute);
    return true;
}

QString DLPObject::textValue(const QString &attribute) const
{
    return storedValue(attribute).toString();
}

qint64 DLPObject::integerValue(const QString &attribute, qint64 fallback) const
{
    const QVariant v = storedValue(attribute);
    // fallback applies only when the attribute has no value: with fallback -1, an empty attribute
    // gives -1 but a stored 0 gives 0.
    return v.isValid() ? v.toLongLong() : fallback;
}

Decimal DLPObject::decimalValue(const QString &attribute) const
{
    const QVariant v = storedValue(attribute);
    return v.isValid() ? v.value<Decimal>() : Decimal();
}

bool DLPObject::boolValue(const QString &attribute) const
{
    return storedValue(attribute).toBool();
}

QDateTime DLPObject::dateValue(const QString &attribute) const
{
    return storedValue(attribute).toDateTime();
}

QByteArray DLPObject::dataValue(const QString &attribute) const
{
    return storedValue(attribute).toByteArray();
}

const RelationshipDescription *DLPObject::relationshipNamed(const QString &name) const
{
    return m_entity->relationship(name);
}

// A pending, unsaved destination wins over the foreign key and reads as none once deleted;
// otherwise the context resolves the key, and a record without a context has no destination.
DLPObjectPtr DLPObject::toOneObject(const QString &relationship) const
{
    const RelationshipDescription *r = relationshipNamed(relationship);
    if (!r || !r->isToOne())
        return nullptr;
    const DLPObjectPtr pending = m_pendingTargets.value(r->name);
    if (pending)
        return pending->isDeleted() ? nullptr : pending;
    if (!m_context)
        return nullptr;
    return m_context->resolveToOne(*this, *r);
}

// Compares without fetching: by identity for a pending destination, by key otherwise; an unsaved
// target that is not pending here never matches.
bool DLPObject::pointsTo(const QString &relationship, const DLPObject &target) const
{
    const RelationshipDescription *r = relationshipNamed(relationship);
    if (!r || !r->isToOne())
        return false;
    const auto pending = m_pendingTargets.constFind(r->name);
    if (pending != m_pendingTargets.constEnd())
        return pending->get() == &target;
    if (!target.hasPrimaryKey())
        return false;
    const QVariant key = m_values.at(m_entity->attributeIndex(r->foreignKey));
    return key.isValid() && key.toLongLong() == target.primaryKey();
}

bool DLPObject::setToOneObject(const QString &relationship, const DLPObjectPtr &object)
{
    const RelationshipDescription *r = relationshipNamed(relationship);
    if (!r || !r->isToOne())
        return false;
    // The destination must be of the relationship's entity and live in the same context.
    if (object && (object->entityName() != r->destination || object->m_context != m_context))
        return false;
    // Clearing or setting a key goes through setStoredValue, whose forced write also drops any
    // pending destination.
    if (!object)
        return setStoredValue(r->foreignKey, QVariant());
    if (object->hasPrimaryKey())
        return setStoredValue(r->foreignKey, object->primaryKeyValue());
    // The destination is unsaved: remember it; the save writes its key.
    if (m_pendingTargets.value(r->name) == object)
        return true;
    // Remembering an unsaved destination bypasses coerce and didChangeAttribute: the key is set to
    // none and marked changed directly.
    willChange();
    const int index = m_entity->attributeIndex(r->foreignKey);
    m_values[index] = QVariant();
    markChanged(index);
    m_pendingTargets.insert(r->name, object);
    return true;
}

QList<DLPObjectPtr> DLPObject::toManyObjects(const QString &relationship) const
{
    const RelationshipDescription *r = relationshipNamed(relationship);
    if (!r || r->isToOne() || !m_context)
        return {};
    // Many-to-many relationships are read through the context's links, other to-many ones through
    // fetchToMany; without a context there are no results.
    if (r->isManyToMany())
        return m_context->fetchLinked(*this, *r);
    return m_context->fetchToMany(*this, *r);
}

bool DLPObject::addObjectToRelationship(const QString &relationship, const DLPObjectPtr &object)
{
    const RelationshipDescription *r = relationshipNamed(relationship);
    if (!r || r->isToOne() || !object || !m_context)
        return false;
    // A many-to-many link is made by the context without an entity check here; a one-to-many link
    // is set from the other end, by pointing the object's inverse at this record.
    if (r->isManyToMany())
        return m_context->linkObject(selfPtr(), object);
    if (object->entityName() != r->destination)
        return false;
    return object->setToOneObject(r->inverse, selfPtr());
}

bool DLPObject::removeObjectFromRelationship(const QString &relationship,
                                             const DLPObjectPtr &object)
{
    const RelationshipDescription *r = relationshipNamed(relationship);
    if (!r || r->isToOne() || !object || !m_context)
        return false;
    if (r->isManyToMany())
        return m_context->unlinkObject(selfPtr(), object);
    if (object->entityName() != r->destination)
        return false;
    // Only an object that currently points at this record is unlinked; one that belongs elsewhere
    // is left untouched and the call fails.
    if (object->toOneObject(r->inverse).get() != this)
        return false;
    return object->setToOneObject(r->inverse, nullptr);
}

QList<DLPObjectPtr> DLPObject::linkedObjects() const
{
    QList<DLPObjectPtr> all;
    if (!m_context)
        return all;
    // Gathers linked records over every many-to-many relationship whose destination entity is
    // linkable.
    for (const RelationshipDescription &r : m_entity->relationships()) {
        if (r.isManyToMany() && m_context->schema().entity(r.destination)->isLinkable())
            all += m_context->fetchLinked(*this, r);
    }
    return all;
}

void DLPObject::setCustomValueForKey(const QVariant &value, const QString &key)
{
    // An invalid value removes the key; removing a key that is absent changes nothing and calls no
    // willChange.
    if (!value.isValid() && !m_customValues.contains(key))
        return;
    willChange();
    if (value.isValid())
        m_customValues.insert(key, value);
    else
        m_customValues.remove(key);
    m_customChanged = true;
}

QList<std::shared_ptr<GWConnectorMap>> DLPObject::connectorMaps() const
{
    return toMany<GWConnectorMap>(QStringLiteral("connectorMaps"));
}

std::shared_ptr<GWConnectorMap> DLPObject::createAndAddToConnectorMaps()
{
    const RelationshipDescription *r = relationshipNamed(QStringLiteral("connectorMaps"));
    if (!r || !m_context)
        return nullptr;
    auto map = m_context->create<GWConnectorMap>(QStringLiteral("ConnectorMap"));
    if (!map)
        return nullptr;
    // The new map links back through the inverse relationship, as a pending link while this record
    // is unsaved.
    map->setToOneObject(r->inverse, selfPtr());
    return map;
}

void DLPObject::removeFromConnectorMaps(const std::shared_ptr<GWConnectorMap> &map)
{
    const RelationshipDescription *r = relationshipNamed(QStringLiteral("connectorMaps"));
    // A map that belongs to another record, or none, is left alone.
    if (!r || !map || !m_context || map->toOneObject(r->inverse).get() != this)
        return;
    map->setToOneObject(r->inverse, nullptr);
    m_context->deleteObject(map, true);
}

namespace {

// One owner's handlers for an entity; either the getter or the setter may be empty.
struct CategoryKeys
{
    QString owner;
    DLPObject::CategoryGetter getter;
    DLPObject::CategorySetter setter;
};

// Shared by the whole process and keyed by entity name; lookups may run together, while
// registration takes the lock exclusively.
struct CategoryRegistry
{
    QReadWriteLock lock;
    QHash<QString, QList<CategoryKeys>> byEntity;
};

CategoryRegistry &categoryRegistry()
{
    static CategoryRegistry registry;
    return registry;
}

// Returns a copy, so the lock is released before any handler runs and a handler may register or
// unregister without blocking on it.
QList<CategoryKeys> categoryKeysFor(const QString &entityName)
{
    CategoryRegistry &registry = categoryRegistry();
    QReadLocker locker(&registry.lock);
    return registry.byEntity.value(entityName);
}

// Asks handlers in registration order, and the first to set *handled answers. *handled is reset
// before each call, so a handler that leaves it unset counts as declining: owner B is asked only
// if A declined.
QVariant categoryValueForKey(const DLPObject &record, const QString &key, bool *handled)
{
    for (const CategoryKeys &keys : categoryKeysFor(record.entityName())) {
        *handled = false;
        if (!keys.getter)
            continue;
        const QVariant value = keys.getter(record, key, handled);
        if (*handled)
            return value;
    }
    *handled = false;
    return {};
}

// Same order and rule as for getters; the result is the answering setter's own result.
bool setCategoryValueForKey(DLPObject &record, const QVariant &value, const QString &key, bool *handled)
{
    for (const CategoryKeys &keys : categoryKeysFor(record.entityName())) {
        *handled = false;
        if (!keys.setter)
            continue;
        const bool ok = keys.setter(record, value, key, handled);
        if (*handled)
            return ok;
    }
    *handled = false;
    return false;
}

} // namespace

// Registering an owner again replaces its earlier handlers and moves it to the end of the order.
void DLPObject::registerCategoryKeys(const QString &entityName, const QString &owner, CategoryGetter getter,
                                     CategorySetter setter)
{
    CategoryRegistry &registry = categoryRegistry();
    QWriteLocker locker(&registry.lock);
    QList<CategoryKeys> &list = registry.byEntity[entityName];
    list.removeIf([&](const CategoryKeys &keys) { return keys.owner == owner; });
    list.append({owner, std::move(getter), std::move(setter)});
}

void DLPObject::unregisterCategoryKeys(const QString &entityName, const QString &owner)
{
    CategoryRegistry &registry = categoryRegistry();
    QWriteLocker locker(&registry.lock);
    registry.byEntity[entityName].removeIf([&](const CategoryKeys &keys) { return keys.owner == owner; });
}

// Resolves a key in a fixed order: the primary key's name or "primaryKeyValue", then an attribute,
// a relationship, the subclass hook, the built-in names, the category handlers and custom values.
// A to-one relationship returns a wrapped record and a to-many one a list of them. An unknown key
// gives none. The hook runs before the built-in names, so a subclass can answer "entityName"
// itself.
QVariant DLPObject::valueForKey(const QString &key) const
{
    if (key == m_entity->primaryKey() || key == QLatin1String("primaryKeyValue"))
        return primaryKeyValue();
    if (m_entity->attributeIndex(key) >= 0)
        return storedValue(key);
    if (const RelationshipDescription *r = relationshipNamed(key)) {
        if (r->isToOne())
            return KVC::wrap(toOneObject(key));
        QVariantList list;
        for (const DLPObjectPtr &o : toManyObjects(key))
            list.append(KVC::wrap(o));
        return list;
    }
    bool handled = false;
    const QVariant derived = derivedValueForKey(key, &handled);
    if (handled)
        return derived;
    if (key == QLatin1String("entityName"))
        return entityName();
    if (key == QLatin1String("stringReferenceIdentifier"))
        return stringReferenceIdentifier();
    const QVariant added = categoryValueForKey(*this, key, &handled);
    if (handled)
        return added;
    return m_customValues.value(key);
}

// Mirrors valueForKey, except that custom values are not a fallback: an unclaimed key, or a
// to-many one, returns false. The primary key is an attribute here, so it reaches
// assignStoredValue, which refuses it.
bool DLPObject::setValueForKey(const QVariant &value, const QString &key)
{
    if (m_entity->attributeIndex(key) >= 0)
        return setStoredValue(key, value);
    if (const RelationshipDescription *r = relationshipNamed(key)) {
        if (!r->isToOne())
            return false;
        if (!value.isValid() || value.isNull())
            return setToOneObject(key, nullptr);
        // A value that does not unwrap to a record fails rather than clearing the link.
        const auto object = KVC::unwrap<DLPObject>(value);
        return object && setToOneObject(key, object);
    }
    bool handled = false;
    const bool ok = setDerivedValueForKey(value, key, &handled);
    if (handled)
        return ok;
    const bool added = setCategoryValueForKey(*this, value, key, &handled);
    return handled && added;
}

// By default nothing is derived; an override sets *handled to answer a key.
QVariant DLPObject::derivedValueForKey(const QString &, bool *handled) const
{
    *handled = false;
    return QVariant();
}

bool DLPObject::setDerivedValueForKey(const QVariant &, const QString &, bool *handled)
{
    *handled = false;
    return false;
}

// Takes the context's now, or the current UTC time without a context; the date attributes are set
// only if the entity has them.
void DLPObject::setupInitialValues()
{
    const QDateTime now = m_context ? m_context->now() : QDateTime::currentDateTimeUtc();
    if (m_entity->attributeIndex(QStringLiteral("createDate")) >= 0)
        setStoredValue(QStringLiteral("createDate"), now);
    if (m_entity->attributeIndex(QStringLiteral("modifyDate")) >= 0)
        setStoredValue(QStringLiteral("modifyDate"), now);
    // Flags start off rather than empty, so that "flag == 0" finds them.
    for (const AttributeDescription &a : m_entity->attributes()) {
        if (a.type == AttributeType::Boolean)
            setStoredValue(a.name, false);
    }
}

// Must run before each change. The context keeps the record's state before the action on every
// call, but hears of the change only once for a stored record, since m_updated then stays set. A
// record in any other state never sets m_updated.
void DLPObject::willChange()
{
    if (m_context)
        m_context->keepStateBeforeAction(*this);
    if (m_context && m_state == State::Persistent && !m_updated)
        m_context->recordWillChange(*this);
    if (m_state == State::Persistent)
        m_updated = true;
}
