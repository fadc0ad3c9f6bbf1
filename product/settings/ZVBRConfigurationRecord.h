#pragma once

#include <QList>
#include "ZVBRRefusedSave.h"
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

class ZVBRConfigurationRecordStore;

// Base of the configuration records (taxes, currencies, locations, warehouses, groupings,
// payment methods): a record owns one dictionary, its objectData; every property reads or
// writes one key of it, and nothing reaches the store until saveChanges.
//
// The dictionary is held through a shared pointer: the kinds that work on the stored
// dictionary itself can wrap one that a caller also holds (the caller sees every change);
// the others always wrap a copy of their own.
class ZVBRConfigurationRecord
{
public:
    virtual ~ZVBRConfigurationRecord();

    const QVariantMap &objectData() const { return *m_objectData; }
    QVariant valueForKey(const QString &key) const { return m_objectData->value(key); }
    // An invalid value removes the key.
    void setValueForKey(const QVariant &value, const QString &key);
    // A stored flag: a boolean, a number (zero is false) or "YES"/"NO", "true"/"false";
    // `absent` when missing or anything else.
    static bool boolFromValue(const QVariant &value, bool absent);
    // Writes only these keys over the record as stored now, which the record then holds:
    // what another user changed of it meanwhile stays. A record never saved is saved whole.
    [[nodiscard]] bool saveKeys(const QStringList &keys);

protected:
    ZVBRConfigurationRecord(const ZVBRConfigurationRecordStore &store,
                            std::shared_ptr<QVariantMap> objectData);

    const ZVBRConfigurationRecordStore &store() const { return *m_store; }
    std::shared_ptr<QVariantMap> sharedData() const { return m_objectData; }

    // The record's integer ID under the store's ID key (nullopt when it has none).
    std::optional<qint64> recordID() const;
    void setRecordID(std::optional<qint64> id);
    QString recordKey() const;

    // A string (null when absent); setting a null or empty string removes the key.
    QString stringValue(const QString &key) const;
    void setStringValue(const QString &key, const QString &value);
    // A boolean held as a boolean, a number or "YES"/"true"; `absent` when missing.
    bool boolValue(const QString &key, bool absent) const;
    void setBoolValue(const QString &key, bool value);
    // An integer held as a number or decimal text (fraction cut off); `absent` otherwise.
    qint64 intValue(const QString &key, qint64 absent = 0) const;
    void setIntValue(const QString &key, qint64 value);

    // Writes the record through its store (an ID is given when it has none).
    [[nodiscard]] bool saveRecord();
    // Makes `change` to the record as stored now, which the record then holds (see
    // ZVBRConfigurationRecordStore::updateStored).
    [[nodiscard]] bool updateStoredRecord(const std::function<void(QVariantMap &entry)> &change);
    // Saves the record as a new one unless a stored record passes `matches`, which the record
    // then becomes (its dictionary replaced): one locked step, so that several users making
    // the same record at once make it once. false when the write failed.
    [[nodiscard]] bool saveRecordUnlessStored(const std::function<bool(const QVariantMap &entry)> &matches);
    // A match by exact, case-sensitive name (the "name" key).
    static std::function<bool(const QVariantMap &entry)> namedMatch(const QString &name);

    // Sorted by display order ascending (equal orders by ID, so the order is stable).
    template<class Record> static void sortByDisplayOrder(QList<std::shared_ptr<Record>> &records)
    {
        std::stable_sort(records.begin(), records.end(), [](const auto &a, const auto &b) {
            if (a->displayOrder() != b->displayOrder())
                return a->displayOrder() < b->displayOrder();
            return a->recordID().value_or(-1) < b->recordID().value_or(-1);
        });
    }

    // The active records of a list, in the same order.
    template<class Record>
    static QList<std::shared_ptr<Record>> activeOnly(const QList<std::shared_ptr<Record>> &records)
    {
        QList<std::shared_ptr<Record>> result;
        for (const auto &record : records) {
            if (record->active())
                result.append(record);
        }
        return result;
    }

    // Find or create by exact, case-sensitive name among `all` (sorted by display order):
    // the last match wins; an inactive match is revived only when creating is allowed.
    template<class Record>
    static std::shared_ptr<Record> recordWithName(const QList<std::shared_ptr<Record>> &all,
                                                  const QString &name, bool createIfNecessary)
    {
        if (name.isEmpty())
            return nullptr;
        std::shared_ptr<Record> found;
        for (const auto &record : all) {
            if (record->name() == name)
                found = record;
        }
        if (!found) {
            if (!createIfNecessary)
                return nullptr;
            found = std::make_shared<Record>();
            found->setName(name);
            found->setActive(true);
            // Another user may have made it meanwhile: then that one is taken.
            // Refused, it stays without an ID, and the caller that asked for it tells that.
            if (!found->saveRecordUnlessStored(namedMatch(name)))
                return found;
            if (!found->active()) {
                found->setActive(true);
                if (!found->saveChanges())
                    zvbrTellRefusedSave(QStringLiteral("\"%1\" could not be saved.").arg(name));
            }
            return found;
        }
        if (!found->active()) {
            if (!createIfNecessary)
                return nullptr;
            found->setActive(true);
            if (!found->saveChanges())
                zvbrTellRefusedSave(QStringLiteral("\"%1\" could not be saved.").arg(name));
        }
        return found;
    }

private:
    const ZVBRConfigurationRecordStore *m_store;
    std::shared_ptr<QVariantMap> m_objectData;
};
