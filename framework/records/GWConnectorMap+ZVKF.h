#pragma once

#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>

class GWConnectorMap;

// A connector-map row as a record store: one JSON dictionary written as text into the row's
// foreign-ID field (layout A) or foreign-database field (layout B).
//
// Reading never fails: an empty field, text that is not JSON (logged) or JSON that is not a
// dictionary reads as an empty dictionary. Writing returns whether the field was written; on
// a serialisation error the field keeps its old text and the error is logged.

QVariantMap zvbrJSONDictionaryForForeignID(const GWConnectorMap &map);
bool setZvbrJSONDictionaryForForeignID(GWConnectorMap &map, const QVariantMap &dictionary);

// For a dictionary several users edit at once: the keys that differ between `base` (the
// dictionary as last read) and `mine` (as edited since) are written over the row's dictionary
// now, and again at the row's next save over the dictionary as stored then (read under the
// row's lock), so that keys other users saved meanwhile stay; of a key both changed, the
// later save wins. Returns the dictionary the row holds now; nullopt (logged, nothing
// written) on a serialisation error.
std::optional<QVariantMap> zvbrMergeChangedKeysIntoForeignID(GWConnectorMap &map, const QVariantMap &base,
                                                             const QVariantMap &mine);
// The same for a dictionary kept in the foreign-database field.
std::optional<QVariantMap> zvbrMergeChangedKeysIntoForeignDatabase(GWConnectorMap &map, const QVariantMap &base,
                                                                   const QVariantMap &mine);
// For a change inside one key (an ID added to a list): `edit` changes the dictionary now and
// again, at the row's next save, the dictionary as stored then, so that what other users put
// into the same key meanwhile stays. Returns the dictionary now.
std::optional<QVariantMap> zvbrEditForeignIDOnSave(GWConnectorMap &map,
                                                   const std::function<void(QVariantMap &dictionary)> &edit);
std::optional<QVariantMap> zvbrEditForeignDatabaseOnSave(GWConnectorMap &map,
                                                         const std::function<void(QVariantMap &dictionary)> &edit);

// For a key stored on its own, now: `edit` changes the dictionary as stored now (read under
// the row's lock) and that field alone is written and committed at once, while the row's and
// the object context's other unsaved changes stay pending; the row's own dictionary takes
// the same edit. Returns the dictionary as stored now; nullopt (logged) when it cannot be
// written. A row not saved yet only takes the edit, for its insert.
std::optional<QVariantMap>
zvbrEditForeignIDNow(GWConnectorMap &map, const std::function<void(QVariantMap &dictionary)> &edit);
std::optional<QVariantMap>
zvbrEditForeignDatabaseNow(GWConnectorMap &map,
                           const std::function<void(QVariantMap &dictionary)> &edit);
// A default stored on first read: the value the stored dictionary holds under `key` when
// `isSet` accepts it, else `value`, stored there first as above. Invalid when the row cannot
// be written.
QVariant zvbrKeepForeignIDValueNow(GWConnectorMap &map, const QString &key, const QVariant &value,
                                   const std::function<bool(const QVariant &stored)> &isSet);
QVariant zvbrKeepForeignDatabaseValueNow(GWConnectorMap &map, const QString &key,
                                         const QVariant &value,
                                         const std::function<bool(const QVariant &stored)> &isSet);

QVariantMap zvbrJSONDictionaryForForeignDatabase(const GWConnectorMap &map);
bool setZvbrJSONDictionaryForForeignDatabase(GWConnectorMap &map, const QVariantMap &dictionary);

// The archive variant: one value archived (as a property list) and base64-encoded into the
// foreign-database field. An empty or undecodable field gives an invalid QVariant.
QVariant zvbrNSCodingForeignDatabase(const GWConnectorMap &map);
bool setZvbrNSCodingForeignDatabase(GWConnectorMap &map, const QVariant &value);

// The text-level rules, shared with anything else that keeps a dictionary as JSON text.
QVariantMap zvbrJSONDictionaryFromText(const QString &text);
// nullopt-like: returns false and leaves *text alone on a serialisation error.
bool zvbrJSONTextFromDictionary(const QVariantMap &dictionary, QString *text);
