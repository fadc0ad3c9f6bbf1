/*
 * Stocktakes are records in a configuration record store under StocktakeDataKey, keyed by
 * "stocktakeID", with each new ID one above the highest. Each record holds a warehouse ID, dates
 * as whole seconds, the ID of the user who finalised it, and a sheet mapping each product to its
 * snapshot level and counted quantity. A new stocktake snapshots every inventoried product's stock
 * at its warehouse, and counts are then set per product. Finalising books each counted difference
 * as a stock adjustment and moves the product's level. Every write goes through the store's
 * guarded save with m_baseData as the base; a successful write updates the shared data and
 * m_baseData to the record written.
 */
#include "ZVBRStocktake.h"

#include "Clock.h"
#include "DLPObjectContext.h"
#include "GWUser.h"
#include "Logging.h"
#include "ReferenceDate.h"
#include "ZVBRCatalogueValues.h"
#include "ZVBRConfigurationRecordStore.h"
#include "ZVBRHelper.h"
#include "ZVBRProductService.h"
#include "ZVBRStockAdjustment.h"
#include "ZVBRWarehouse.h"

#include <algorithm>

using ZVBRCatalogue::integerFrom;

namespace {

const QString WarehouseIDKey = QStringLiteral("warehouseID");
const QString CreateDateKey = QStringLiteral("createDate");
const QString FinalisedDateKey = QStringLiteral("finalisedDate");
const QString FinalisedByKey = QStringLiteral("finalisedByUserID");
const QString SheetKey = QStringLiteral("stocktakeData");
const QString ProductIDKey = QStringLiteral("productServiceID");
const QString SnapshotKey = QStringLiteral("snapshot");
const QString CountedKey = QStringLiteral("counted");

// The store is a function-local static, built once on first use and shared by every stocktake.
const ZVBRConfigurationRecordStore &stocktakeStore()
{
    static const ZVBRConfigurationRecordStore store(ZVBRStocktake::StocktakeDataKey, "stocktakeID",
                                                    ZVBRConfigurationRecordStore::NextIDRule::HighestPlusOne);
    return store;
}

// A missing value, a non-integer, or a value outside the 32-bit range gives an invalid date; a
// stored 0 reads as a valid date.
QDateTime dateFrom(const QVariant &value)
{
    const auto seconds = integerFrom(value);
    if (!seconds || *seconds < INT32_MIN || *seconds > INT32_MAX)
        return {};
    return ReferenceDate::dateFromWholeSeconds(qint32(*seconds));
}

qint64 wholeSecondsNow()
{
    return ReferenceDate::wholeSecondsFromDate(Clock::current().now());
}

// A saved stocktake may change only while it is stored and active, and a new one (when asked)
// only while its warehouse has no active one: the guard reads the rows as stored now, under the write's
// lock, never the copy a screen opened earlier.
ZVBRConfigurationRecordStore::Guard changeGuard(bool isNew, std::optional<qint64> warehouseID)
{
    return [isNew, warehouseID](const QVariantMap *stored, const QVariantMap &dictionary) -> QString {
        if (isNew) {
            // A new stocktake without a warehouse is never refused by this check.
            if (!warehouseID)
                return {};
            // Every stored stocktake is checked, and any other stocktake at the same warehouse
            // that has no valid finalised date refuses the new one.
            for (const QVariant &entry : dictionary) {
                const QVariantMap other = entry.toMap();
                if (integerFrom(other.value(WarehouseIDKey)) == warehouseID
                    && !dateFrom(other.value(FinalisedDateKey)).isValid())
                    return QString::fromLatin1(ZVBRStocktake::ActiveStocktakeExistsReason);
            }
            return {};
        }
        // An existing stocktake no longer in the store is refused as deleted.
        if (!stored)
            return QString::fromLatin1(ZVBRStocktake::DeletedSinceOpenedReason);
        if (dateFrom(stored->value(FinalisedDateKey)).isValid())
            return QString::fromLatin1(ZVBRStocktake::FinalisedSinceOpenedReason);
        return {};
    };
}

// The text is written only when the caller passed somewhere to put it.
void tell(QString *reason, const QString &text)
{
    if (reason)
        *reason = text;
}

} // namespace

// A new stocktake has no data and an empty base; it has no record key until it is first saved.
ZVBRStocktake::ZVBRStocktake()
    : ZVBRConfigurationRecord(stocktakeStore(), nullptr)
{ }

// The data as loaded becomes the base that the guarded save compares the stored record against.
ZVBRStocktake::ZVBRStocktake(std::shared_ptr<QVariantMap> objectData)
    : ZVBRConfigurationRecord(stocktakeStore(), std::move(objectData))
    , m_baseData(this->objectData())
{ }

qint64 ZVBRStocktake::nextStocktakeID()
{
    return stocktakeStore().nextID();
}

std::shared_ptr<ZVBRStocktake> ZVBRStocktake::stocktakeWithStocktakeID(const QVariant &stocktakeID)
{
    // This always returns an object, never nullptr.
    return std::make_shared<ZVBRStocktake>(std::make_shared<QVariantMap>(
        stocktakeStore().entryForKey(ZVBRConfigurationRecordStore::keyForID(stocktakeID))));
}

QList<std::shared_ptr<ZVBRStocktake>> ZVBRStocktake::allStocktakes()
{
    QList<std::shared_ptr<ZVBRStocktake>> result;
    for (const QVariantMap &entry : stocktakeStore().entries())
        result.append(std::make_shared<ZVBRStocktake>(std::make_shared<QVariantMap>(entry)));
    // Stocktakes without a valid create date sort first, then earlier dates come before later
    // ones. Equal dates fall back to the ID, with a missing ID counted as −1 so it goes first. The
    // stable sort keeps the store's order for full ties.
    std::stable_sort(result.begin(), result.end(), [](const auto &a, const auto &b) {
        const QDateTime da = a->createDate(), db = b->createDate();
        if (da != db)
            return !da.isValid() || (db.isValid() && da < db);
        return a->stocktakeID().value_or(-1) < b->stocktakeID().value_or(-1);
    });
    return result;
}

QList<std::shared_ptr<ZVBRStocktake>> ZVBRStocktake::activeStocktakes()
{
    QList<std::shared_ptr<ZVBRStocktake>> result;
    for (const auto &stocktake : allStocktakes()) {
        if (stocktake->active())
            result.append(stocktake);
    }
    return result;
}

std::shared_ptr<ZVBRStocktake> ZVBRStocktake::activeStocktakeForWarehouseID(const QVariant &warehouseID)
{
    // An empty or non-integer warehouse ID finds nothing.
    const auto wanted = integerFrom(warehouseID);
    if (!wanted)
        return nullptr;
    for (const auto &stocktake : activeStocktakes()) {
        // The first active stocktake in the sort order is returned, that is, the earliest created.
        if (stocktake->warehouseID() == wanted)
            return stocktake;
    }
    return nullptr;
}

// The result is not saved; its sheet's snapshot is the stock as it stands at this call.
std::shared_ptr<ZVBRStocktake> ZVBRStocktake::createNewStocktakeForWarehouseID(const QVariant &warehouseID)
{
    auto stocktake = std::make_shared<ZVBRStocktake>();
    stocktake->setWarehouseID(integerFrom(warehouseID));
    stocktake->setCreateDate(Clock::current().now());
    stocktake->createInitialStocktakeData();
    return stocktake;
}

std::optional<qint64> ZVBRStocktake::warehouseID() const
{
    return integerFrom(valueForKey(WarehouseIDKey));
}

void ZVBRStocktake::setWarehouseID(std::optional<qint64> id)
{
    // An empty ID is stored as an invalid QVariant, which warehouseID reads back as empty.
    setValueForKey(id ? QVariant(*id) : QVariant(), WarehouseIDKey);
}

std::shared_ptr<ZVBRWarehouse> ZVBRStocktake::warehouse() const
{
    const auto id = warehouseID();
    return ZVBRWarehouse::warehouseWithID(id ? QVariant(*id) : QVariant());
}

QDateTime ZVBRStocktake::createDate() const
{
    return dateFrom(valueForKey(CreateDateKey));
}

void ZVBRStocktake::setCreateDate(const QDateTime &date)
{
    // An invalid date is stored as an invalid QVariant, which dateFrom reads back as invalid.
    setValueForKey(date.isValid() ? QVariant(qint64(ReferenceDate::wholeSecondsFromDate(date))) : QVariant(),
                   CreateDateKey);
}

QDateTime ZVBRStocktake::finalisedDate() const
{
    return dateFrom(valueForKey(FinalisedDateKey));
}

std::optional<qint64> ZVBRStocktake::finalisedByUserID() const
{
    return integerFrom(valueForKey(FinalisedByKey));
}

QVariantMap ZVBRStocktake::stocktakeData() const
{
    return valueForKey(SheetKey).toMap();
}

void ZVBRStocktake::setStocktakeData(const QVariantMap &data)
{
    setValueForKey(data, SheetKey);
}

void ZVBRStocktake::setCountedQuantity(const QVariant &productServiceID, const std::optional<Decimal> &counted)
{
    // A product ID that is not an integer leaves the sheet unchanged.
    const auto id = integerFrom(productServiceID);
    if (!id)
        return;
    QVariantMap sheet = stocktakeData();
    // The product's existing entry, including its snapshot, is kept; only the count changes.
    QVariantMap entry = sheet.value(QString::number(*id)).toMap();
    entry.insert(ProductIDKey, *id);
    // A missing count removes the key, so finalisation skips that product.
    if (counted)
        entry.insert(CountedKey, toVariant(*counted));
    else
        entry.remove(CountedKey);
    sheet.insert(QString::number(*id), entry);
    setStocktakeData(sheet);
}

void ZVBRStocktake::createInitialStocktakeData()
{
    // The snapshot is merged into the existing sheet: snapshots are overwritten, while counts
    // already entered are kept.
    QVariantMap sheet = stocktakeData();
    const auto warehouse = warehouseID();
    const QVariant warehouseKey = warehouse ? QVariant(*warehouse) : QVariant();
    for (const auto &product : ZVBRProductService::allProductServices()) {
        // Products that are not inventoried get no sheet entry.
        if (!product->isInventoried())
            continue;
        const QString key = product->productServiceID().toString();
        QVariantMap entry = sheet.value(key).toMap();
        entry.insert(SnapshotKey, toVariant(product->stockQuantityAtWarehouseID(warehouseKey)));
        entry.insert(ProductIDKey, product->productServiceID());
        sheet.insert(key, entry);
    }
    setStocktakeData(sheet);
}

bool ZVBRStocktake::saveChanges(QString *reason, bool onlyWhileItsWarehouseHasNone)
{
    // Once the stocktake has been deleted through this object, every later save is refused.
    if (m_deleted) {
        tell(reason, QString::fromLatin1(DeletedSinceOpenedReason));
        return false;
    }
    if (!createDate().isValid())
        setCreateDate(Clock::current().now());
    QVariantMap record = objectData();
    const auto result = store().saveChangesGuarded(
        record, m_baseData,
        changeGuard(recordKey().isEmpty(), onlyWhileItsWarehouseHasNone ? warehouseID() : std::nullopt), reason);
    // Any result other than Saved leaves the stocktake's data and base unchanged.
    if (result != ZVBRConfigurationRecordStore::SaveResult::Saved)
        return false;
    *sharedData() = record;
    m_baseData = record;
    return true;
}

bool ZVBRStocktake::finaliseStocktake(QString *reason)
{
    if (isFinalised()) {
        tell(reason, QString::fromLatin1(FinalisedSinceOpenedReason));
        return false;
    }
    if (m_deleted) {
        tell(reason, QString::fromLatin1(DeletedSinceOpenedReason));
        return false;
    }
    // isNew is read before anything is written, so the guard below judges the stocktake as it
    // stood when this call began.
    const bool isNew = recordKey().isEmpty();
    if (!createDate().isValid())
        setCreateDate(Clock::current().now());
    QVariantMap record = objectData();
    // The finalised date and user go into the copy that is written, not into the stocktake's own
    // data until the write succeeds.
    record.insert(FinalisedDateKey, wholeSecondsNow());
    const auto user = ZVBRHelper::activeUser();
    if (user && user->hasPrimaryKey())
        record.insert(FinalisedByKey, user->primaryKey());
    else
        record.remove(FinalisedByKey);

    const auto warehouse = this->warehouse();
    const QVariant warehouseKey = warehouseID() ? QVariant(*warehouseID()) : QVariant();
    // Without a context the work runs outside a transaction, with no lock on the product rows and
    // no final save.
    DLPObjectContext *context = ZVBRHelper::objectContext();
    QString refusal;
    // The stocktake is marked finalised first, under its lock, then the stock is moved in
    // the same transaction: a second user finalising a copy of it waits, then finds it
    // finalised, so the differences are booked once.
    auto work = [&](QString *error) {
        // The warehouse check is always applied here, even when the earlier save did not ask for
        // it.
        const auto claimed
            = store().saveChangesGuarded(record, m_baseData, changeGuard(isNew, warehouseID()), &refusal);
        if (claimed != ZVBRConfigurationRecordStore::SaveResult::Saved) {
            // A refusal from the guard lands in refusal, and this generic error is used only when
            // no refusal was given.
            if (error && refusal.isEmpty())
                *error = QStringLiteral("The stocktake could not be stored.");
            return false;
        }
        // The sheet as stored now: other users' counts are booked with this user's.
        const QVariantMap sheet = record.value(SheetKey).toMap();
        for (auto it = sheet.cbegin(); it != sheet.cend(); ++it) {
            const QVariantMap entry = it.value().toMap();
            // Products without a count are skipped, even when they have a snapshot.
            const auto counted = decimalFromVariant(entry.value(CountedKey));
            if (!counted)
                continue;
            // A missing snapshot counts as 0. For example, a count of 8 against a snapshot of 10
            // gives −2, which becomes a StockOut adjustment of 2 and lowers the level by 2.
            const Decimal difference
                = *counted - decimalFromVariant(entry.value(SnapshotKey)).value_or(Decimal(0));
            if (difference.isZero())
                continue;
            // Sheet keys are product IDs written as text, and here they are turned back into
            // integers.
            auto product = ZVBRProductService::initWithProductServiceID(it.key().toLongLong());
            if (!product)
                continue; // a product deleted since: nothing to adjust
            // The level moves from what is stored now: others may have sold or received
            // since the sheet was opened.
            if (context && !ZVBRStockAdjustment::lockStockLevels(*context, *product, error))
                return false;
            if (difference.sign() > 0) {
                // Each adjustment is saved as it is created, inside the same transaction as the
                // claim and the levels.
                ZVBRStockAdjustment::createStockAdjustmentForProduct(
                    product, warehouse, ZVBRStockAdjustment::StockIn, difference,
                    QString::fromLatin1(AdjustmentReason));
                product->addStockToWarehouseID(warehouseKey, difference);
            } else {
                ZVBRStockAdjustment::createStockAdjustmentForProduct(
                    product, warehouse, ZVBRStockAdjustment::StockOut, -difference,
                    QString::fromLatin1(AdjustmentReason));
                product->removeStockFromWarehouseID(warehouseKey, -difference);
            }
        }
        // The moved stock reaches the database with the adjustments that explain it.
        return !context || !context->hasChanges() || context->saveChanges(error);
    };
    QString error;
    // With a context, the claim, the adjustments and the moved stock are committed together or not
    // at all.
    const bool done = context ? context->performAsOneTransaction(work, &error) : work(&error);
    if (!done) {
        // A guard's refusal takes precedence over the transaction's error and is passed on without
        // being logged.
        if (!refusal.isEmpty()) {
            tell(reason, refusal);
        } else {
            HLOG(QStringLiteral("error: the stocktake could not be finalised: %1").arg(error));
            tell(reason, error);
        }
        return false;
    }
    *sharedData() = record;
    m_baseData = record;
    return true;
}

bool ZVBRStocktake::deleteStocktake(QString *reason)
{
    // A stocktake that was never saved has no key, so the call returns false without giving a
    // reason.
    const QString key = recordKey();
    if (key.isEmpty())
        return false;
    // The local copy is checked first, and then the guard checks the stored record under the
    // store's lock.
    if (!active()) {
        tell(reason, QString::fromLatin1(FinalisedCannotBeDeletedReason));
        return false;
    }
    QString refusal;
    const bool removed = store().removeEntryGuarded(
        key,
        [](const QVariantMap *stored, const QVariantMap &) -> QString {
            // A stored entry that is already gone passes the guard.
            if (stored && dateFrom(stored->value(FinalisedDateKey)).isValid())
                return QString::fromLatin1(FinalisedCannotBeDeletedReason);
            return {};
        },
        &refusal);
    if (!removed) {
        tell(reason, refusal);
        return false;
    }
    // Clearing the ID and setting the flag make later saves and finalising refuse this object.
    setStocktakeID(std::nullopt);
    m_deleted = true;
    return true;
}
