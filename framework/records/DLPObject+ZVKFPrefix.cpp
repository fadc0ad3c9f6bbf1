#include "DLPObject+ZVKFPrefix.h"

#include "DLPObjectContext.h"
#include "EntityDescription.h"
#include "GWConnectorMap.h"
#include "GWTimeblock.h"
#include "Logging.h"

namespace {

const QString NameKey = QStringLiteral("name");

QString nameOf(const DLPObject &record)
{
    return record.valueForKey(NameKey).toString();
}

// The text without the first occurrence of `part` (unchanged when it has none).
QString withoutFirst(const QString &text, const QString &part)
{
    if (part.isEmpty())
        return text;
    const qsizetype at = text.indexOf(part);
    if (at < 0)
        return text;
    QString result = text;
    result.remove(at, part.size());
    return result;
}

} // namespace

std::shared_ptr<GWConnectorMap> zvbrPrefixConnectorMapForRole(const DLPObject &record, const QString &role,
                                                              const QString &pluginID)
{
    const auto rows = GWConnectorMap::getConnectorMapsFromArray(record.connectorMaps(), pluginID, role,
                                                                QString::fromLatin1(ZVKFPrefixEntityType));
    return rows.isEmpty() ? nullptr : rows.first();
}

QString zvbrPrefixForRole(const DLPObject &record, const QString &role, const QString &pluginID)
{
    const auto row = zvbrPrefixConnectorMapForRole(record, role, pluginID);
    return row ? row->foreignID() : QString();
}

std::shared_ptr<GWConnectorMap> zvbrCreateOrUpdatePrefixConnectorMapWithPrefix(DLPObject &record,
                                                                               const QString &prefix,
                                                                               const QString &role,
                                                                               const QString &pluginID)
{
    auto row = zvbrPrefixConnectorMapForRole(record, role, pluginID);
    if (!row) {
        row = record.createAndAddToConnectorMaps();
        if (!row)
            return nullptr;
        row->setForeignAppName(pluginID);
        row->setForeignDatabase(role);
        row->setForeignEntityType(QString::fromLatin1(ZVKFPrefixEntityType));
    }
    row->setForeignID(prefix);
    return row;
}

void zvbrRemovePrefixConnectorMapForRole(DLPObject &record, const QString &role, const QString &pluginID)
{
    if (auto row = zvbrPrefixConnectorMapForRole(record, role, pluginID))
        record.removeFromConnectorMaps(row);
}

QString zvbrStringByReplacingOldPrefixInString(const DLPObject &record, const QString &text, const QString &prefix,
                                               const QString &role, const QString &pluginID)
{
    const QString oldPrefix = zvbrPrefixForRole(record, role, pluginID);
    return prefix + withoutFirst(text, oldPrefix);
}

bool zvbrSetPrefix(DLPObject &record, const QString &prefix, const QString &role, const QString &pluginID)
{
    if (prefix.isEmpty())
        return false;
    if (!record.objectContext() || !record.entity().relationship(QStringLiteral("connectorMaps")))
        return false;
    zvbrSetNameWithoutNotifying(record,
                                zvbrStringByReplacingOldPrefixInString(record, nameOf(record), prefix, role, pluginID));
    return zvbrCreateOrUpdatePrefixConnectorMapWithPrefix(record, prefix, role, pluginID) != nullptr;
}

void zvbrRemovePrefixWithRole(DLPObject &record, const QString &role, const QString &pluginID)
{
    const QString prefix = zvbrPrefixForRole(record, role, pluginID);
    const QString name = nameOf(record);
    if (!prefix.isEmpty() && name.contains(prefix))
        zvbrSetNameWithoutNotifying(record, withoutFirst(name, prefix));
    zvbrRemovePrefixConnectorMapForRole(record, role, pluginID);
}

QStringList zvbrAllPrefixes(const DLPObject &record)
{
    QStringList prefixes;
    const auto rows = GWConnectorMap::getConnectorMapsFromArray(record.connectorMaps(), QString(), QString(),
                                                                QString::fromLatin1(ZVKFPrefixEntityType));
    for (const auto &row : rows)
        prefixes << row->foreignID();
    return prefixes;
}

QString zvbrNameWithoutPrefixes(const DLPObject &record)
{
    QString name = nameOf(record);
    for (const QString &prefix : zvbrAllPrefixes(record))
        name = withoutFirst(name, prefix);
    return name;
}

void zvbrSetNameWithoutNotifying(DLPObject &record, const QString &name)
{
    DLPObjectContext *context = record.objectContext();
    if (dynamic_cast<GWTimeblock *>(&record) && context && record.hasPrimaryKey() && !record.hasChanges()) {
        QString error;
        const bool written = context->updateObjectAtomically(
            record.shared_from_this(),
            [&name](DLPObject &stored) { return stored.setValueForKey(name, NameKey); }, &error);
        if (!written && !error.isEmpty())
            HLOG(QStringLiteral("err = %1").arg(error));
        return;
    }
    record.setValueForKey(name, NameKey);
}
