/*
 * Stock adjustments are kept as connector-map rows tagged with the plug-in's app name and this
 * entity type, with their values held as a JSON dictionary in the row's foreign ID. Queries fetch
 * every tagged row of a context and filter the results in memory. initWithObjectData and
 * readValues turn a row or a dictionary into an object, while objectData and writeToRow go the
 * other way. A save either writes one row at a time (saveChanges) or, in moveStock, stores both
 * sides of a movement together with the product's locked stock levels in one transaction. Each
 * step opens a ZVBRProductServiceContext on the record's own context.
 */
#include "ZVBRStockAdjustment.h"

#include "Clock.h"
#include "DLPObjectContext.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "GWUser.h"
#include "Logging.h"
#include "ReferenceDate.h"
#include "ZVBRCatalogueValues.h"
#include "ZVBRHelper.h"
#include "ZVBRProductService.h"
#include "ZVBRProductServiceContext.h"
#include "ZVBRWarehouse.h"

using ZVBRCatalogue::integerFrom;

namespace {

const QString kConnectorMapEntity = QStringLiteral("ConnectorMap");
// appName is bound to both the foreign app and the foreign database, matching what writeToRow sets
// on a new row; entityType keeps the plug-in's other connector-map rows out.
const QString kRowsQualifier = QStringLiteral(
    "foreignAppName == $appName AND foreignDatabase == $appName AND foreignEntityType == $entityType");

// Keeps the input order. The product is always compared; the warehouse is compared only when
// byWarehouse is set, so with it false every warehouse passes.
QList<std::shared_ptr<ZVBRStockAdjustment>>
filtered(const QList<std::shared_ptr<ZVBRStockAdjustment>> &all, std::optional<qint64> productID,
         std::optional<qint64> warehouseID, bool byWarehouse)
{
    QList<std::shared_ptr<ZVBRStockAdjustment>> result;
    for (const auto &adjustment : all) {
        // This is an optional comparison: two empty IDs compare equal, so an empty productID keeps
        // exactly the adjustments stored without a product.
        if (adjustment->productServiceID() != productID)
            continue;
        if (byWarehouse && adjustment->warehouseID() != warehouseID)
            continue;
        result.append(adjustment);
    }
    return result;
}

} // namespace

// The signed-in context is taken at construction; context() still prefers the row's own context
// once one is attached.
ZVBRStockAdjustment::ZVBRStockAdjustment()
    : m_context(ZVBRHelper::objectContext())
{ }

// The order of preference is the row's context, then the context this object was made with, then
// the signed-in context looked up now. An adjustment loaded from a worker's row is therefore
// written back through that worker's context.
DLPObjectContext *ZVBRStockAdjustment::context() const
{
    if (m_cMap && m_cMap->objectContext())
        return m_cMap->objectContext();
    return m_context ? m_context : ZVBRHelper::objectContext();
}

// A null context falls back to the signed-in one; if that is null too, the result is an empty list
// rather than a query.
QList<std::shared_ptr<ZVBRStockAdjustment>> ZVBRStockAdjustment::allStockAdjustments(DLPObjectContext *context)
{
    if (!context)
        context = ZVBRHelper::objectContext();
    if (!context)
        return {};
    ZVBRProductServiceContext route(context);
    const QVariantMap bindings{
        {QStringLiteral("appName"), ZVBRProductServiceContext::connectorMapAppName()},
        {QStringLiteral("entityType"), QString::fromLatin1(EntityType)},
    };
    QList<std::shared_ptr<ZVBRStockAdjustment>> result;
    for (const auto &row : context->objects<GWConnectorMap>(kConnectorMapEntity, kRowsQualifier, bindings)) {
        // Passing no dictionary makes initWithObjectData read each row's JSON; any row it rejects
        // is left out of the result.
        if (auto adjustment = initWithObjectData(std::nullopt, row))
            result.append(adjustment);
    }
    return result;
}

QList<std::shared_ptr<ZVBRStockAdjustment>>
ZVBRStockAdjustment::stockAdjustmentsForProduct(const std::shared_ptr<ZVBRProductService> &product)
{
    if (!product)
        return {};
    // A product whose ID is not an integer gives an empty ID here, which filtered matches against
    // adjustments stored without a product.
    const auto productID = integerFrom(product->productServiceID());
    return filtered(allStockAdjustments(product->objectContext()), productID, std::nullopt, false);
}

QList<std::shared_ptr<ZVBRStockAdjustment>>
ZVBRStockAdjustment::stockAdjustmentsForProduct(const std::shared_ptr<ZVBRProductService> &product,
                                                const std::shared_ptr<ZVBRWarehouse> &warehouse)
{
    // A warehouse without an ID yields nothing, rather than matching adjustments stored without a
    // warehouse.
    if (!product || !warehouse || !warehouse->warehouseID())
        return {};
    const auto productID = integerFrom(product->productServiceID());
    return filtered(allStockAdjustments(product->objectContext()), productID, warehouse->warehouseID(), true);
}

std::shared_ptr<ZVBRStockAdjustment> ZVBRStockAdjustment::stockAdjustmentWithID(const QVariant &adjustmentID,
                                                                                DLPObjectContext *context)
{
    if (!context)
        context = ZVBRHelper::objectContext();
    ZVBRProductServiceContext route(context);
    std::shared_ptr<GWConnectorMap> row;
    // An ID that is not an integer, or a missing context, skips the lookup and falls through to
    // the bare adjustment.
    if (const auto id = integerFrom(adjustmentID); id && context)
        row = std::dynamic_pointer_cast<GWConnectorMap>(context->objectForEntityNamed(kConnectorMapEntity, *id));
    // A row that exists but belongs to another kind makes initWithObjectData return nullptr, not
    // the bare adjustment.
    if (row)
        return initWithObjectData(std::nullopt, row);
    // No such row: a bare adjustment, with no values, no date and no user.
    auto bare = std::make_shared<ZVBRStockAdjustment>();
    // The bare adjustment keeps the context it was asked for, so a later save writes into that
    // context.
    bare->m_context = context;
    return bare;
}

std::shared_ptr<ZVBRStockAdjustment>
ZVBRStockAdjustment::createStockAdjustmentForProduct(const std::shared_ptr<ZVBRProductService> &product,
                                                     const std::shared_ptr<ZVBRWarehouse> &warehouse,
                                                     qint64 typeCode, const Decimal &quantity,
                                                     const QString &reason)
{
    // The quantity must be positive; the direction of the movement lives in typeCode. For example,
    // −3 is rejected, and a loss of 3 is StockOut with a quantity of 3.
    if (!product || !warehouse || quantity.sign() <= 0)
        return nullptr;
    auto adjustment = newAdjustment(product, warehouse, typeCode, quantity, reason);
    if (!adjustment->saveChanges())
        return nullptr;
    return adjustment;
}

std::shared_ptr<ZVBRStockAdjustment>
ZVBRStockAdjustment::newAdjustment(const std::shared_ptr<ZVBRProductService> &product,
                                   const std::shared_ptr<ZVBRWarehouse> &warehouse, qint64 typeCode,
                                   const Decimal &quantity, const QString &reason)
{
    // product and warehouse are dereferenced unchecked: callers have already made sure both exist.
    ZVBRProductServiceContext route(product->objectContext());
    auto adjustment = std::make_shared<ZVBRStockAdjustment>();
    adjustment->m_context = product->objectContext();
    adjustment->m_productServiceID = integerFrom(product->productServiceID());
    adjustment->m_warehouseID = warehouse->warehouseID();
    adjustment->m_typeCode = typeCode;
    adjustment->m_quantity = quantity;
    adjustment->m_reason = reason;
    // A new adjustment gets the current time and the user of the product's context.
    adjustment->fillMissing();
    return adjustment;
}

bool ZVBRStockAdjustment::lockStockLevels(DLPObjectContext &context, ZVBRProductService &product, QString *error)
{
    // A product with no row, or a row never stored, has nothing to lock, so its current copy
    // counts as stored.
    const auto map = product.connectorMap();
    if (!map || !map->hasPrimaryKey())
        return true;
    // Pending changes to the row are saved first, so the lock and the re-read below act on the
    // stored row.
    if (map->hasChanges() && !context.saveChanges(error))
        return false;
    if (!context.lockObject(map, error))
        return false;
    // The stored stockData replaces the product's copy, so stockQuantityAtWarehouseID reads the
    // figures under the lock.
    product.setStockData(zvbrJSONDictionaryForForeignDatabase(*map).value(QStringLiteral("stockData")).toMap());
    return true;
}

bool ZVBRStockAdjustment::moveStock(const std::shared_ptr<ZVBRProductService> &product,
                                    const std::shared_ptr<ZVBRWarehouse> &from, const std::shared_ptr<ZVBRWarehouse> &to,
                                    const Decimal &quantity, const QString &reason, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    DLPObjectContext *ctx = product ? product->objectContext() : nullptr;
    // Both sides missing, a missing product, or a quantity of 0 or less are all refused before
    // anything is touched.
    if (!ctx || (!from && !to) || quantity.sign() <= 0)
        return fail(QStringLiteral("There is no stock movement to record."));
    ZVBRProductServiceContext route(ctx);

    // Each side: its level moves and its adjustment is written, all pending until the one save.
    QList<std::shared_ptr<ZVBRStockAdjustment>> adjustments;
    // A refused movement takes back only itself: the context puts the product's row back as it
    // was (with what an editor of it holds unsaved) and lets go of the new adjustments; the
    // product's copy is put back with it.
    const auto restoreProduct = product->heldDataRestorer();
    // Another user may have moved this product's stock since it was read: its row is locked
    // and read again, so each level moves from what is stored, and the levels and the
    // adjustments are stored together or not at all.
    QString saveError;
    const bool stored = ctx->performAsOneTransaction([&](QString *failure) {
        if (!lockStockLevels(*ctx, *product, failure))
            return false;
        // The from side is handled first as StockOut, then the to side as StockIn; a missing side
        // is skipped. For example, moving 5 from a level of 12 to a level of 3 leaves 7 and 8,
        // with two adjustments of 5 each.
        for (const auto &[warehouse, typeCode] :
             {std::pair {from, qint64(StockOut)}, std::pair {to, qint64(StockIn)}}) {
            if (!warehouse)
                continue;
            // A warehouse without an ID passes an invalid QVariant as the stock key.
            const QVariant warehouseID = warehouse->warehouseID() ? QVariant(*warehouse->warehouseID()) : QVariant();
            const Decimal level = product->stockQuantityAtWarehouseID(warehouseID);
            product->setStockForWarehouseID(warehouseID, typeCode == StockOut ? level - quantity : level + quantity);
            adjustments.append(newAdjustment(product, warehouse, typeCode, quantity, reason));
            // The row is created inside the transaction, and a failure stops the work before the
            // save.
            if (!adjustments.last()->writeToRow()) {
                if (failure)
                    *failure = QStringLiteral("The stock adjustment could not be written.");
                return false;
            }
        }
        // This single save stores the levels and every new adjustment row together.
        return ctx->saveChanges(failure);
    }, &saveError);
    if (!stored) {
        HLOG(QStringLiteral("error: %1").arg(saveError));
        restoreProduct();
        for (const auto &adjustment : std::as_const(adjustments))
            adjustment->m_cMap.reset();
        return fail(saveError);
    }
    return true;
}

std::shared_ptr<ZVBRStockAdjustment> ZVBRStockAdjustment::initWithObjectData(const std::optional<QVariantMap> &data,
                                                                             const std::shared_ptr<GWConnectorMap> &map)
{
    // The row's kind and app name are checked first, under the row's own context; a mismatch gives
    // nullptr before any object is made.
    if (map) {
        ZVBRProductServiceContext route(map->objectContext());
        if (map->foreignEntityType() != QLatin1String(EntityType)
            || map->foreignAppName() != ZVBRProductServiceContext::connectorMapAppName())
            return nullptr;
    }
    auto adjustment = std::make_shared<ZVBRStockAdjustment>();
    adjustment->m_cMap = map;
    if (map)
        adjustment->m_context = map->objectContext();
    ZVBRProductServiceContext route(adjustment->context());
    // A given dictionary wins over the row's JSON, but the row is still attached and is what a
    // later save writes to.
    const QVariantMap values = data ? *data : (map ? zvbrJSONDictionaryForForeignID(*map) : QVariantMap());
    // An empty dictionary skips fillMissing, which is why the result has no date and no user.
    if (values.isEmpty())
        return adjustment; // bare: no values, no date, no user
    adjustment->readValues(values);
    adjustment->fillMissing();
    return adjustment;
}

void ZVBRStockAdjustment::refreshWithObjectData(const QVariantMap &data)
{
    ZVBRProductServiceContext route(context());
    // Every field is overwritten from the dictionary, with missing IDs becoming empty and a
    // missing quantity becoming 0. Only the date and the user survive when they are absent, and
    // fillMissing then fills any that are still unset.
    readValues(data);
    fillMissing();
}

void ZVBRStockAdjustment::readValues(const QVariantMap &data)
{
    m_productServiceID = integerFrom(data.value(QStringLiteral("productServiceID")));
    m_warehouseID = integerFrom(data.value(QStringLiteral("warehouseID")));
    m_reason = data.value(QStringLiteral("reason")).toString();
    // A missing type code reads as 0, which is StockOut.
    m_typeCode = integerFrom(data.value(QStringLiteral("typeCode"))).value_or(0);
    m_quantity = decimalFromVariant(data.value(QStringLiteral("quantity"))).value_or(Decimal(0));
    const auto seconds = integerFrom(data.value(QStringLiteral("adjustmentDateReference")));
    // A value of 0 and values outside the 32-bit range leave the date unchanged. For example,
    // 3000000000 exceeds 2147483647 and is skipped.
    if (seconds && *seconds != 0 && *seconds >= INT32_MIN && *seconds <= INT32_MAX)
        m_adjustmentDate = ReferenceDate::dateFromWholeSeconds(qint32(*seconds));
    // The user is looked up by key as a User object in this adjustment's context; a key with no
    // such object keeps the current user.
    if (const auto userID = integerFrom(data.value(QStringLiteral("adjustedByUserID")))) {
        if (DLPObjectContext *ctx = context()) {
            if (auto user = std::dynamic_pointer_cast<GWUser>(ctx->objectForEntityNamed(QStringLiteral("User"), *userID)))
                m_adjustedBy = user;
        }
    }
}

void ZVBRStockAdjustment::fillMissing()
{
    // An adjustment without a date takes the current time, and one without a user takes the
    // context's signed-in user.
    if (!m_adjustmentDate.isValid())
        m_adjustmentDate = Clock::current().now();
    if (!m_adjustedBy) {
        if (DLPObjectContext *ctx = context())
            m_adjustedBy = ctx->user();
    }
}

QVariant ZVBRStockAdjustment::adjustmentID() const
{
    return m_cMap ? m_cMap->connectorMapID() : QVariant();
}

QVariantMap ZVBRStockAdjustment::objectData() const
{
    QVariantMap data;
    // Empty IDs are left out of the dictionary, while the type code and quantity are always
    // written.
    if (m_productServiceID)
        data.insert(QStringLiteral("productServiceID"), *m_productServiceID);
    if (m_warehouseID)
        data.insert(QStringLiteral("warehouseID"), *m_warehouseID);
    data.insert(QStringLiteral("typeCode"), m_typeCode);
    data.insert(QStringLiteral("quantity"), toVariant(m_quantity));
    // Only a null reason is omitted; an empty but non-null string is stored.
    if (!m_reason.isNull())
        data.insert(QStringLiteral("reason"), m_reason);
    if (m_adjustmentDate.isValid())
        data.insert(QStringLiteral("adjustmentDateReference"), qint64(ReferenceDate::wholeSecondsFromDate(m_adjustmentDate)));
    std::shared_ptr<GWUser> user = m_adjustedBy;
    // The user falls back to the context's user, but a user is stored only when it has a primary
    // key.
    if (!user) {
        if (DLPObjectContext *ctx = context())
            user = ctx->user();
    }
    if (user && user->hasPrimaryKey())
        data.insert(QStringLiteral("adjustedByUserID"), user->primaryKey());
    return data;
}

bool ZVBRStockAdjustment::saveChanges()
{
    DLPObjectContext *ctx = context();
    // writeToRow creates or fills the row, and the save that follows stores it.
    if (!ctx || !writeToRow())
        return false;
    QString error;
    if (!ctx->saveChanges(&error)) {
        HLOG(QStringLiteral("error: %1").arg(error));
        return false;
    }
    return true;
}

bool ZVBRStockAdjustment::writeToRow()
{
    DLPObjectContext *ctx = context();
    if (!ctx)
        return false;
    ZVBRProductServiceContext route(ctx);
    // A new row is tagged exactly as kRowsQualifier expects, so the queries above find it.
    if (!m_cMap) {
        m_cMap = ctx->create<GWConnectorMap>(kConnectorMapEntity);
        if (!m_cMap)
            return false;
        const QString appName = ZVBRProductServiceContext::connectorMapAppName();
        m_cMap->setForeignAppName(appName);
        m_cMap->setForeignDatabase(appName);
        m_cMap->setForeignEntityType(QString::fromLatin1(EntityType));
    }
    // For example, 10:15:30.750 becomes 10:15:30, the same value a later load reads back.
    if (!m_adjustmentDate.isValid())
        m_adjustmentDate = Clock::current().now();
    // The stored date has whole seconds; the object says what the store says.
    m_adjustmentDate = ReferenceDate::dateFromWholeSeconds(ReferenceDate::wholeSecondsFromDate(m_adjustmentDate));
    return setZvbrJSONDictionaryForForeignID(*m_cMap, objectData());
}

bool ZVBRStockAdjustment::deleteAdjustment()
{
    // Without a row there is nothing stored to delete, so the result is false.
    if (!m_cMap)
        return false;
    DLPObjectContext *ctx = context();
    if (!ctx)
        return false;
    // m_cMap stays attached after the deletion.
    ctx->deleteObject(m_cMap, true);
    QString error;
    if (!ctx->saveChanges(&error)) {
        HLOG(QStringLiteral("error: %1").arg(error));
        return false;
    }
    return true;
}

QVariant ZVBRStockAdjustment::valueForKey(const QString &key) const
{
    // Empty IDs come out as invalid QVariants; any unknown key also yields an invalid QVariant.
    auto optionalID = [](const std::optional<qint64> &id) { return id ? QVariant(*id) : QVariant(); };
    if (key == QLatin1String("productServiceID"))
        return optionalID(m_productServiceID);
    if (key == QLatin1String("warehouseID"))
        return optionalID(m_warehouseID);
    if (key == QLatin1String("typeCode"))
        return m_typeCode;
    if (key == QLatin1String("quantity"))
        return toVariant(m_quantity);
    if (key == QLatin1String("reason"))
        return m_reason;
    if (key == QLatin1String("adjustmentDate"))
        return m_adjustmentDate;
    if (key == QLatin1String("adjustedBy"))
        return KVC::wrap(m_adjustedBy);
    if (key == QLatin1String("cMap"))
        return KVC::wrap(m_cMap);
    if (key == QLatin1String("adjustmentID"))
        return adjustmentID();
    return {};
}
