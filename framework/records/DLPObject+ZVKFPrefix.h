#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class DLPObject;
class GWConnectorMap;

// Name prefixes that a plug-in puts in front of a host record's name and takes away again.
// Each prefix is kept in a connector-map row of the record: application name = the
// plug-in's ID, database = the role of the prefix, entity type "ZVKFPrefix", foreign ID =
// the prefix text. At most one row per record, plug-in and role is used (the first found).
// Rows are created, changed and deleted in the record's object context; the caller saves.

inline constexpr char ZVKFPrefixEntityType[] = "ZVKFPrefix";

// The prefix of that role and plug-in; a null text when there is none.
QString zvbrPrefixForRole(const DLPObject &record, const QString &role, const QString &pluginID);
// Renames the record with the new prefix in place of the role's old one, then stores the
// prefix in the role's row. false (nothing changed) for an empty prefix (removal goes
// through zvbrRemovePrefixWithRole) or a record that cannot have connector maps.
bool zvbrSetPrefix(DLPObject &record, const QString &prefix, const QString &role, const QString &pluginID);
// Takes the role's prefix out of the name when the name still contains it, then deletes
// the role's row (also when the name no longer contained the prefix).
void zvbrRemovePrefixWithRole(DLPObject &record, const QString &role, const QString &pluginID);
// Every prefix text of the record, whatever its plug-in and role, in row order.
QStringList zvbrAllPrefixes(const DLPObject &record);
// The name with every prefix text taken out, one after the other.
QString zvbrNameWithoutPrefixes(const DLPObject &record);

std::shared_ptr<GWConnectorMap> zvbrPrefixConnectorMapForRole(const DLPObject &record, const QString &role,
                                                              const QString &pluginID);
// The role's row, created and attached when missing, with the prefix as its foreign ID;
// nullptr for a record that cannot have connector maps.
std::shared_ptr<GWConnectorMap> zvbrCreateOrUpdatePrefixConnectorMapWithPrefix(DLPObject &record,
                                                                               const QString &prefix,
                                                                               const QString &role,
                                                                               const QString &pluginID);
void zvbrRemovePrefixConnectorMapForRole(DLPObject &record, const QString &role, const QString &pluginID);
// The text with the role's old prefix taken out (its first occurrence, when there is an
// old prefix) and the new prefix put in front.
QString zvbrStringByReplacingOldPrefixInString(const DLPObject &record, const QString &text, const QString &prefix,
                                               const QString &role, const QString &pluginID);
// Sets the record's name. An appointment that is saved and has no unsaved changes gets
// its new name written at once, through an update of that record alone (with the value
// bound, never spliced into SQL); otherwise the name waits for the caller's save, as for
// every other record.
void zvbrSetNameWithoutNotifying(DLPObject &record, const QString &name);
