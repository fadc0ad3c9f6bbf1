#pragma once

#include "KeyValueCoding.h"

#include <QBitArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

class Decimal;
class DLPObjectContext;
class EntityDescription;
class GWConnectorMap;

class DLPObject;
using DLPObjectPtr = std::shared_ptr<DLPObject>;

// One host record. Records live in an object context, which keeps one object per stored
// record; they are always held by std::shared_ptr and answer key-value access by
// attribute and relationship name, then by derived keys of the record class, then by
// the record's custom values (extra values by key, such as a task's "iotbManHourSeconds").
class DLPObject : public KeyValueCoding, public std::enable_shared_from_this<DLPObject>
{
public:
    explicit DLPObject(const EntityDescription &entity);
    ~DLPObject() override;
    DLPObject(const DLPObject &) = delete;
    DLPObject &operator=(const DLPObject &) = delete;

    const EntityDescription &entity() const { return *m_entity; }
    QString entityName() const;
    // The context the record belongs to; nullptr once that context is gone.
    DLPObjectContext *objectContext() const { return m_context; }

    // The primary key: assigned by the first save that stores the record, never reused.
    bool hasPrimaryKey() const { return m_primaryKey > 0; }
    qint64 primaryKey() const { return m_primaryKey; }
    // The key as a number, or an invalid QVariant while the record has none.
    QVariant primaryKeyValue() const;
    // "<Entity>-<key>", e.g. "Category-12"; empty while the record has no key.
    QString stringReferenceIdentifier() const;

    bool isInserted() const; // inserted and not saved yet
    bool isDeleted() const;  // deleted in its context (saved or not)
    bool hasChanges() const; // inserted, updated or deleted, not saved yet

    // Stored attributes by name (canonical values, see AttributeValue).
    QVariant storedValue(const QString &attribute) const;
    // false for an unknown attribute, the primary key, or a value of the wrong kind.
    bool setStoredValue(const QString &attribute, const QVariant &value);

    QString textValue(const QString &attribute) const;
    qint64 integerValue(const QString &attribute, qint64 fallback = 0) const;
    Decimal decimalValue(const QString &attribute) const; // 0 when none
    bool boolValue(const QString &attribute) const;
    QDateTime dateValue(const QString &attribute) const;
    QByteArray dataValue(const QString &attribute) const;

    // Relationships by name. To-one and to-many fetch through the context, so they see the
    // context's unsaved changes; many-to-many relationships are the record's links.
    DLPObjectPtr toOneObject(const QString &relationship) const;
    bool setToOneObject(const QString &relationship, const DLPObjectPtr &object);
    QList<DLPObjectPtr> toManyObjects(const QString &relationship) const;
    // To-many: makes this record the object's owner (its to-one points here).
    // Many-to-many: links the two records.
    bool addObjectToRelationship(const QString &relationship, const DLPObjectPtr &object);
    // To-many: the object's to-one is cleared. Many-to-many: the link is removed.
    bool removeObjectFromRelationship(const QString &relationship, const DLPObjectPtr &object);

    // Whether the to-one relationship points at `target` (by key, or at the unsaved object).
    bool pointsTo(const QString &relationship, const DLPObject &target) const;

    template<class T>
    std::shared_ptr<T> toOne(const QString &relationship) const
    {
        return std::dynamic_pointer_cast<T>(toOneObject(relationship));
    }
    template<class T>
    QList<std::shared_ptr<T>> toMany(const QString &relationship) const
    {
        QList<std::shared_ptr<T>> list;
        for (const DLPObjectPtr &o : toManyObjects(relationship)) {
            if (auto t = std::dynamic_pointer_cast<T>(o))
                list.append(t);
        }
        return list;
    }

    // Every record linked to this one (of all linkable entities), in link order per entity.
    QList<DLPObjectPtr> linkedObjects() const;

    // Extra values by key, kept with the record (property-list values).
    QVariant customValueForKey(const QString &key) const { return m_customValues.value(key); }
    // An invalid value removes the key.
    void setCustomValueForKey(const QVariant &value, const QString &key);
    QVariantMap customValues() const { return m_customValues; }

    // For a value several users change in parts (keys of a JSON text): at the next save the
    // attribute is written as `merge` makes it from the value stored at that moment, read
    // under the row's lock, instead of from this record's copy, so that parts another user
    // saved meanwhile stay. Merges given before one save apply in the order given; a failed
    // save keeps them, a successful save or a revert drops them. A record not saved yet
    // writes its own value. false for an unknown attribute.
    // A plain write of the attribute after merges were given (setStoredValue) is written as
    // it stands, over what the merges make: a write that succeeds is never dropped by them.
    using SaveMerge = std::function<QVariant(const QVariant &stored)>;
    bool mergeAttributeOnSave(const QString &attribute, SaveMerge merge);
    // Sets the value now, and at the next save writes the attribute as `merge` makes it from
    // the value stored then (as mergeAttributeOnSave): for a value changed in parts, shown
    // at once and saved over what other users stored meanwhile.
    bool setStoredValue(const QString &attribute, const QVariant &value, SaveMerge merge);

    // Connector-map rows of this record (for entities that have them; empty otherwise).
    QList<std::shared_ptr<GWConnectorMap>> connectorMaps() const;
    // A new row (inserted, initial values set up) owned by this record; nullptr for an
    // entity without connector maps.
    std::shared_ptr<GWConnectorMap> createAndAddToConnectorMaps();
    // Detaches the row from this record and deletes it (rows live only with their owner).
    void removeFromConnectorMaps(const std::shared_ptr<GWConnectorMap> &map);

    // Key-value access. valueForKey: attribute, relationship (records as KeyValueCodingPtr,
    // to-many as a list of them), derived key, "primaryKeyValue", "entityName",
    // "stringReferenceIdentifier", then the custom values. setValueForKey writes
    // attributes, to-one relationships and the derived keys a record class accepts; other
    // keys are refused (custom values go through setCustomValueForKey).
    QVariant valueForKey(const QString &key) const override;
    bool setValueForKey(const QVariant &value, const QString &key) override;

    // Keys that code outside the host adds to the records of an entity, as a category adds
    // methods to a class: asked after the record's own and derived keys, before its custom
    // values. Each handler sets *handled for the keys it answers. One getter and one setter
    // per owner and entity; registering again replaces them. Safe to read from any thread.
    using CategoryGetter = std::function<QVariant(const DLPObject &record, const QString &key, bool *handled)>;
    using CategorySetter
        = std::function<bool(DLPObject &record, const QVariant &value, const QString &key, bool *handled)>;
    static void registerCategoryKeys(const QString &entityName, const QString &owner, CategoryGetter getter,
                                     CategorySetter setter = {});
    static void unregisterCategoryKeys(const QString &entityName, const QString &owner);

protected:
    // Keys computed by the record class; *handled stays false for keys it does not know.
    virtual QVariant derivedValueForKey(const QString &key, bool *handled) const;
    virtual bool setDerivedValueForKey(const QVariant &value, const QString &key, bool *handled);
    // The initial values of a new record (see host/README.md); the base sets the
    // creation and modification dates.
    virtual void setupInitialValues();
    // Called after a stored attribute was changed through setStoredValue (not on loading).
    virtual void didChangeAttribute(const QString &attribute) { Q_UNUSED(attribute); }

    // Records of the same context, for derived values.
    DLPObjectPtr selfPtr() const { return std::const_pointer_cast<DLPObject>(shared_from_this()); }

private:
    friend class DLPObjectContext;

    enum class State { Transient, Inserted, Persistent, Deleted };

    void willChange();
    void markChanged(int index);
    bool hasSaveMerge(int index) const;
    // setStoredValue(); with `keepMerges` false, a value written over merges of the attribute
    // given before replaces what they make at the save.
    bool assignStoredValue(const QString &attribute, const QVariant &value, bool keepMerges);
    const struct RelationshipDescription *relationshipNamed(const QString &name) const;

    const EntityDescription *m_entity;
    DLPObjectContext *m_context = nullptr;
    State m_state = State::Transient;
    qint64 m_primaryKey = 0;
    quint64 m_insertSerial = 0;
    bool m_updated = false;
    bool m_customChanged = false;
    QVector<QVariant> m_values;
    QBitArray m_changed; // empty until a value changes
    QVariantMap m_customValues;
    // To-one relationships whose destination has no key yet, by relationship name.
    QHash<QString, DLPObjectPtr> m_pendingTargets;
    // mergeAttributeOnSave(), by attribute index, in the order given.
    std::vector<std::pair<int, SaveMerge>> m_saveMerges;
};
