/*
 * Keeps the plug-in's per-estimate data as a JSON dictionary in the foreign ID of one of the
 * estimate's connector-map rows, matched by the plug-in's app name (as both foreign app and
 * database) and the document entity type. zvbrObjectData reads that row without creating one. When
 * the row holds nothing, it moves a per-estimate user-defaults entry into the row through
 * setZvbrObjectData, which finds or creates the row, merges the data in and saves the object
 * context. Line-item data is one key of that dictionary, always read and written whole. The line
 * helpers either sort the host lines by the plug-in's order or go through a freshly built
 * document.
 */
#include "GWEstimate+ZVBR.h"

#include "DLPObjectContext.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "GWEstimate.h"
#include "GWLineItem.h"
#include "Logging.h"
#include "MCUserDefaults.h"
#include "ZVBRDocument.h"
#include "ZVBRHelper.h"
#include "ZVBRLineItem.h"
#include "ZVBRPlugin.h"

#include <algorithm>

namespace {

const QString LineItemDataKey = QStringLiteral("lineItemData");

// Falls back to "ZVBR" when no shared plugin exists, so the row can still be matched and named.
QString appName()
{
    ZVBRPlugin *plugin = ZVBRPlugin::sharedPlugin();
    return plugin ? plugin->connectorMapForeignAppName() : QStringLiteral("ZVBR");
}

// The plug-in helper's defaults win; the estimate's object context is only the fallback, and with
// neither the caller gets null.
MCUserDefaults *userDefaults(const GWEstimate &estimate)
{
    if (MCUserDefaults *defaults = ZVBRHelper::mcUserDefaults())
        return defaults;
    return estimate.objectContext() ? &estimate.objectContext()->userDefaults() : nullptr;
}

} // namespace

std::shared_ptr<ZVBRDocument> zvbrDocument(const std::shared_ptr<GWEstimate> &estimate)
{
    return ZVBRDocument::initWithEstimate(estimate);
}

std::shared_ptr<GWConnectorMap> zvbrConnectorMap(GWEstimate &estimate)
{
    const QString name = appName();
    const QString type = QString::fromLatin1(ZVBRDocument::ConnectorMapEntityType);
    // Several rows can match; reading and writing both take the last one, so zvbrObjectData and
    // setZvbrObjectData work on the same row.
    const auto rows = GWConnectorMap::getConnectorMapsFromArray(estimate.connectorMaps(), name, name, type);
    if (!rows.isEmpty())
        return rows.last();
    // The new row is only added to the estimate here; setZvbrObjectData is what saves it.
    auto row = estimate.createAndAddToConnectorMaps();
    if (!row)
        return nullptr;
    row->setForeignAppName(name);
    row->setForeignDatabase(name);
    row->setForeignEntityType(type);
    return row;
}

QVariantMap zvbrObjectData(GWEstimate &estimate)
{
    // Read from the row there is: reading makes none.
    const QString name = appName();
    const auto rows = GWConnectorMap::getConnectorMapsFromArray(
        estimate.connectorMaps(), name, name, QString::fromLatin1(ZVBRDocument::ConnectorMapEntityType));
    const QVariantMap stored = rows.isEmpty() ? QVariantMap() : zvbrJSONDictionaryForForeignID(*rows.last());
    if (!stored.isEmpty())
        return stored;
    MCUserDefaults *defaults = userDefaults(estimate);
    // Legacy entries are keyed by the estimate ID written as a decimal integer, e.g. ID 42 under
    // "42"; an estimate without a valid ID has no legacy entry.
    const QVariant key = estimate.estimateID();
    if (!defaults || !key.isValid())
        return {};
    const QVariantMap legacy = defaults->dictionaryForKey(QString::fromLatin1(ZVBREstimateDataDefaultsKey))
                                   .value(QString::number(key.toLongLong()))
                                   .toMap();
    if (legacy.isEmpty())
        return {};
    // The legacy dictionary is returned whether or not this write succeeds.
    setZvbrObjectData(estimate, legacy);
    return legacy;
}

bool setZvbrObjectData(GWEstimate &estimate, const std::optional<QVariantMap> &data)
{
    auto row = zvbrConnectorMap(estimate);
    if (!row)
        return false;
    // Clearing always counts as written; only a failed merge or a failed save makes the result
    // false.
    bool written = true;
    if (data) {
        // Only what differs from the data as this context holds it is written, over the row
        // as stored at the save, after the keys a document wrapper changed and has not saved
        // yet: neither write drops the other, nor another user's keys saved meanwhile.
        written
            = zvbrMergeChangedKeysIntoForeignID(*row, zvbrJSONDictionaryForForeignID(*row), *data)
                  .has_value();
    } else {
        // After clearing, a read finds the row empty and falls back to the legacy entry again when
        // one exists.
        row->setForeignID(QString());
    }
    DLPObjectContext *context = estimate.objectContext();
    QString error;
    // The save runs even when the merge failed, so any other pending changes in the context are
    // committed too.
    if (!context || !context->saveChanges(&error)) {
        HLOG(QStringLiteral("error: %1").arg(error));
        return false;
    }
    return written;
}

QVariantMap zvbrLineItemData(GWEstimate &estimate)
{
    // A missing key or a value that is not a map gives an empty map.
    return zvbrObjectData(estimate).value(LineItemDataKey).toMap();
}

bool setZvbrLineItemData(GWEstimate &estimate, const QVariantMap &lineItemData)
{
    // Read-modify-write of the whole dictionary keeps its other top-level keys; the read may
    // itself migrate legacy data first.
    QVariantMap data = zvbrObjectData(estimate);
    data.insert(LineItemDataKey, lineItemData);
    return setZvbrObjectData(estimate, data);
}

QList<std::shared_ptr<GWLineItem>> zvbrLineItems(const GWEstimate &estimate)
{
    // Lines whose wrapper cannot be made sort as order 0; the stable sort keeps host order among
    // equal orders, e.g. orders 3, 0, 3, 1 give the second, fourth, first and third lines.
    QList<std::pair<qint64, std::shared_ptr<GWLineItem>>> ordered;
    for (const auto &line : estimate.lineItems()) {
        auto wrapper = ZVBRLineItem::initWithLineItem(line);
        ordered.append({wrapper ? wrapper->lineItemOrder() : 0, line});
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<std::shared_ptr<GWLineItem>> lines;
    for (const auto &entry : ordered)
        lines.append(entry.second);
    return lines;
}

QList<std::shared_ptr<ZVBRLineItem>> zvbrExtendedLineItems(const std::shared_ptr<GWEstimate> &estimate)
{
    auto document = ZVBRDocument::initWithEstimate(estimate);
    return document ? document->lineItems() : QList<std::shared_ptr<ZVBRLineItem>>();
}

QVariantList zvbrLineItemsByProductGrouping(const std::shared_ptr<GWEstimate> &estimate)
{
    auto document = ZVBRDocument::initWithEstimate(estimate);
    return document ? document->lineItemsByProductGrouping() : QVariantList();
}
