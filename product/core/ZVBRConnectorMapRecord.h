#pragma once

#include "KeyValueCoding.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

class DLPObject;
class DLPObjectContext;
class GWConnectorMap;

// A record the host has no entity for, kept as one JSON dictionary in the foreign-ID text of
// a standalone connector-map row: foreign application name and foreign database are the
// plug-in's connector-map application name, foreign entity type names the kind of record.
// The wrapper holds its own copy of the dictionary; saveChanges writes the keys changed since
// it was read over the row as stored then, so of two wrappers over one row changing different
// keys both keep their change, and of a key both changed the last save wins.
class ZVBRConnectorMapRecord : public KeyValueCoding
{
public:
    ~ZVBRConnectorMapRecord() override;

    // The row; nullptr until the first save.
    std::shared_ptr<GWConnectorMap> cMap() const { return m_cMap; }
    QString foreignEntityType() const { return m_entityType; }
    const QVariantMap &objectData() const { return m_objectData; }
    // Replaces the dictionary by the row's current JSON (when there is a row).
    void refreshObjectData();
    // Inside an action of the row's context: locks the row until the action ends (other users'
    // locks and saves of it wait) and reads the dictionary afresh, keeping the wrapper's own
    // unsaved changes over it, so what is worked out from it next is what is stored now. false
    // with the error when the record has no saved row or another user deleted it.
    bool lockRow(QString *error = nullptr);

    // Creates the row when there is none, writes the dictionary into it and saves the row's
    // object context. false when the dictionary cannot be written or the save fails (the
    // changes then stay pending in the context). Kinds with rules of their own refuse here.
    [[nodiscard]] virtual bool saveChanges();

    // The row's primary key. A record without a saved row is saved first, and once more when
    // the first save gives no key; an invalid QVariant when it still has none. A save refused
    // before any row was made is not repeated.
    QVariant recordID();

    QVariant valueForKey(const QString &key) const override;

    // What became of a change allowed only while the record is free (a payment not allocated,
    // a retainer not drawn on), judged on the row as stored now: made; held, because another
    // user took the record meanwhile; or refused by the database (a full disk), in which case
    // the record reads as stored again.
    enum class GuardedChange { Changed, Held, Refused };

    // The plug-in's connector-map application name; empty without a plug-in.
    static QString foreignAppName();
    // The rows among `rows` of this application, database and entity type, in their order.
    static QList<std::shared_ptr<GWConnectorMap>>
    rowsOfEntityType(const QList<std::shared_ptr<GWConnectorMap>> &rows, const QString &entityType);
    // Every row of the entity type in the signed-in database, in the host's fetch order.
    static QList<std::shared_ptr<GWConnectorMap>> allRowsOfEntityType(const QString &entityType);
    // The row with that primary key when it is a row of the entity type; nullptr otherwise.
    static std::shared_ptr<GWConnectorMap> rowWithID(const QVariant &id, const QString &entityType);
    static bool isRowOfEntityType(const GWConnectorMap *row, const QString &entityType);

    // The context records are fetched from and created in: the row's when there is one,
    // else the signed-in one.
    DLPObjectContext *objectContext() const;

protected:
    ZVBRConnectorMapRecord(const QString &entityType, const QVariantMap &objectData,
                           const std::shared_ptr<GWConnectorMap> &row);

    QVariant value(const QString &key) const { return m_objectData.value(key); }
    // An invalid value removes the key; nothing is saved.
    void setValue(const QString &key, const QVariant &value);
    // Sets the key (or removes it for an invalid value) and saves.
    bool setValueAndSave(const QString &key, const QVariant &value);

    // A stored number as an integer; `absent` when missing or not a number.
    qint64 intValue(const QString &key, qint64 absent = 0) const;
    // A list of numbers (IDs) in stored order; other entries are skipped.
    QList<qint64> idList(const QString &key) const;
    void setIDList(const QString &key, const QList<qint64> &ids);
    // Adds and removes IDs of a list that several users change at once (a payment's
    // allocations): the wrapper's other changes are written first, then the edit is made now
    // and again at the save over the list as stored then, so what other users added or
    // removed meanwhile stays. Saves the context; false when that fails.
    bool editIDListAndSave(const QString &key, const QList<qint64> &added, const QList<qint64> &removed);

    // Saves the context the records live in; a failure is logged.
    static bool saveContext(DLPObjectContext *context);

private:
    bool ensureRow();

    QString m_entityType;
    QVariantMap m_objectData;
    // The dictionary as last read or written: what m_objectData changed since is this
    // wrapper's own change.
    QVariantMap m_baseData;
    std::shared_ptr<GWConnectorMap> m_cMap;
};
