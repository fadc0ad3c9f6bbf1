#pragma once

#include "ZVBRConfigurationRecord.h"
#include "ZVBRConfigurationRecordStore.h"

// A configuration record of a plain list (groupings, payment methods): a name, a display
// order and an active flag, the list stored under one key and numbered 0, 1, 2 … (key
// count). `Record` names the list by its ListDataKey and ListIDKey. Records are never
// deleted, only made inactive, and each works on its own copy of the stored dictionary:
// nothing another object holds changes until this one is saved and re-read.
template<class Record> class ZVBRConfigurationListRecord : public ZVBRConfigurationRecord
{
public:
    // Null when unset; setting an empty name removes it.
    QString name() const { return stringValue(QStringLiteral("name")); }
    void setName(const QString &name) { setStringValue(QStringLiteral("name"), name); }
    qint64 displayOrder() const { return intValue(QStringLiteral("displayOrder"), 0); }
    void setDisplayOrder(qint64 order) { setIntValue(QStringLiteral("displayOrder"), order); }
    bool active() const { return boolValue(QStringLiteral("active"), true); }
    void setActive(bool active) { setBoolValue(QStringLiteral("active"), active); }

    // Gives the record the next ID when it has none and writes it into the store.
    [[nodiscard]] bool saveChanges() { return saveRecord(); }

protected:
    ZVBRConfigurationListRecord()
        : ZVBRConfigurationRecord(listStore(), nullptr)
    { }
    // A record over its own copy of the dictionary.
    explicit ZVBRConfigurationListRecord(const QVariantMap &objectData)
        : ZVBRConfigurationRecord(listStore(), std::make_shared<QVariantMap>(objectData))
    { }

    static const ZVBRConfigurationRecordStore &listStore()
    {
        static const ZVBRConfigurationRecordStore store(
            Record::ListDataKey, Record::ListIDKey,
            ZVBRConfigurationRecordStore::NextIDRule::KeyCount);
        return store;
    }

    // A copy of the stored entry under the ID (a number or its decimal text); an empty
    // record (no name, no ID, active) when none is stored or no ID is given. Never nullptr.
    static std::shared_ptr<Record> listRecordWithID(const QVariant &id)
    {
        return std::make_shared<Record>(
            listStore().entryForKey(ZVBRConfigurationRecordStore::keyForID(id)));
    }
    static qint64 nextListRecordID() { return listStore().nextID(); }
    // One object per stored entry, sorted by display order; empty for an empty store.
    static QList<std::shared_ptr<Record>> allListRecords()
    {
        QList<std::shared_ptr<Record>> records;
        for (const QVariantMap &entry : listStore().entries())
            records.append(std::make_shared<Record>(entry));
        sortByDisplayOrder(records);
        return records;
    }
    static QList<std::shared_ptr<Record>> activeListRecords()
    {
        return activeOnly(allListRecords());
    }
    // Exact, case-sensitive name among all (the last in display order wins). Not found:
    // created (active, saved) when allowed. Found inactive: revived and saved when allowed,
    // else nullptr. nullptr for an empty name.
    static std::shared_ptr<Record> listRecordWithName(const QString &name, bool createIfNecessary)
    {
        return recordWithName(allListRecords(), name, createIfNecessary);
    }
};
