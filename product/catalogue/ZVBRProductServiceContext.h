#pragma once

#include "ZVBRObjectContextScope.h"

#include <QString>
#include <QVariantMap>
#include <optional>

class DLPObject;
class DLPObjectContext;

// How the product, stock and adjustment records reach their object context. Made on the
// stack with the context of the record at hand: when that is not the context the current
// thread already uses, settings, currencies and warehouses are read through it for the
// scope's lifetime, so a record fetched in a worker's own context never reaches into the
// main thread's connection.
class ZVBRProductServiceContext
{
public:
    explicit ZVBRProductServiceContext(DLPObjectContext *context);
    ZVBRProductServiceContext(const ZVBRProductServiceContext &) = delete;
    ZVBRProductServiceContext &operator=(const ZVBRProductServiceContext &) = delete;

    // The foreign application name of the plug-in's connector-map rows ("ZVBR").
    static QString connectorMapAppName();

    // The product-ID map of the context: through the plug-in's five-minute cache on the
    // signed-in context, read directly in any other (a worker must not share that cache).
    static QVariantMap mappingData(DLPObjectContext &context);
    // On a worker's context: reads the stored map now and parses it on another thread, so
    // that its parse overlaps the statements the worker sends next; the first use of the map
    // waits for it. Nothing on the signed-in context or while the context's copy is fresh.
    static void readMappingAhead(DLPObjectContext &context);
    // One product's entry of that map (held entries first): no copy of the whole map, which
    // a run of thousands of products would otherwise pay once a product.
    static QVariant mappingEntry(DLPObjectContext &context, const QString &productKey);
    // One entry set or removed in a read-modify-write of the stored map, so that entries
    // written meanwhile by other users (or hidden by a stale cache) are kept.
    static bool setMappingEntry(DLPObjectContext &context, const QString &productKey, std::optional<qint64> mapID);
    static bool removeMappingEntry(DLPObjectContext &context, const QString &productKey)
    {
        return setMappingEntry(context, productKey, std::nullopt);
    }

    // While one lives on a context, entries set there are held and written in one locked
    // read-modify-write when it ends (or on flush), so a run of new products rewrites the
    // stored map once instead of once a product. mappingData shows the held entries.
    class MappingBatch
    {
    public:
        explicit MappingBatch(DLPObjectContext &context);
        ~MappingBatch();
        MappingBatch(const MappingBatch &) = delete;
        MappingBatch &operator=(const MappingBatch &) = delete;
        // Writes the held entries; false (logged, entries kept for the next try) on failure.
        bool flush();

    private:
        DLPObjectContext &m_context;
    };

    // Saves the context until the record has its key: twice at most. On failure the
    // record's pending insert is dropped, so no half-made record is saved later by
    // another save.
    static bool saveForKey(DLPObjectContext &context, DLPObject &record);
    // A log line, and on the signed-in context the plug-in's error alert.
    static void reportFailure(const QString &message);

private:
    std::optional<ZVBRObjectContextScope> m_scope;
};
