// Stock of ZVBRProductService per warehouse: stored quantities, locations and thresholds,
// and the figures computed from the product's lines and stock adjustments.
#include "ZVBRProductService.h"

#include "Clock.h"
#include "DLPObjectContext.h"
#include "GWLineItem.h"
#include "GWProductService.h"
#include "ZVBRCatalogueValues.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRProductServiceContext.h"
#include "ZVBRStockAdjustment.h"
#include "ZVBRWarehouse.h"
#include "ZVBRPluginServices.h"

#include <QDateTime>

using ZVBRCatalogue::integerFrom;

namespace {

enum DocumentType { Invoice = 2, SalesOrder = 4, SupplierOrder = 5 };

QString warehouseKey(const QVariant &warehouseID)
{
    const auto id = integerFrom(warehouseID);
    return id ? QString::number(*id) : QString();
}

Decimal sumOf(const QVariantMap &dictionary)
{
    Decimal total;
    for (const QVariant &value : dictionary)
        total += decimalFromVariant(value).value_or(Decimal(0));
    return total;
}

bool stockControlEnabled()
{
    ZVBRPluginServices *plugin = ZVBRPluginServices::instance();
    if (!plugin)
        return false;
    // A worker reading the whole catalogue asks for every product: the switch is read through
    // its own context once every few seconds, not once per product (the window thread asks afresh).
    DLPObjectContext *workerContext = ZVBRObjectContextScope::current();
    if (!workerContext)
        return plugin->stockControlEnabled();
    struct Cached
    {
        const DLPObjectContext *context = nullptr;
        QDateTime readAt;
        bool enabled = false;
    };
    thread_local Cached cached;
    const QDateTime now = Clock::current().now();
    if (cached.context != workerContext || !cached.readAt.isValid() || cached.readAt > now
        || cached.readAt.secsTo(now) > 5) {
        cached = {workerContext, now, plugin->stockControlEnabled()};
    }
    return cached.enabled;
}

// The stock values of a line. Lines that do not answer them by key yet are read from
// their data: pending = units − fulfilled (0 without stock control), and the warehouse
// stored on the line, else its document's.
Decimal lineDecimal(const ZVBRLineItem &line, const char *key)
{
    return decimalFromVariant(line.valueForKey(QLatin1String(key))).value_or(Decimal(0));
}

Decimal pendingQuantityOf(const ZVBRLineItem &line, bool stockControl)
{
    const QVariant answered = line.valueForKey(QStringLiteral("pendingQuantity"));
    if (answered.isValid())
        return decimalFromVariant(answered).value_or(Decimal(0));
    return stockControl ? line.units() - line.fulfilledQuantity() : Decimal(0);
}

std::optional<qint64> warehouseIDOf(const ZVBRLineItem &line, bool stockControl)
{
    if (!stockControl)
        return std::nullopt;
    const QVariant answered = line.valueForKey(QStringLiteral("warehouseID"));
    if (answered.isValid())
        return integerFrom(answered);
    if (const auto stored = integerFrom(line.objectData().value(QStringLiteral("warehouseID"))))
        return stored;
    if (const auto document = line.document())
        return integerFrom(document->warehouseID());
    return std::nullopt;
}

} // namespace

struct ZVBRProductService::LineFilter
{
    QList<int> documentTypes;
    bool onDocument = false;
    enum class Quantity { Reserved, Pending, Fulfilled } positive = Quantity::Pending;
    std::optional<qint64> warehouseID; // every warehouse when none
};

// ---- Stored figures ----

QVariantMap ZVBRProductService::storedDictionary(const char *key) const
{
    return stored(key).toMap();
}

bool ZVBRProductService::canBeInventoried() const
{
    ZVBRProductServiceContext route(objectContext());
    return stockControlEnabled() && !isService();
}

bool ZVBRProductService::isInventoried() const
{
    return canBeInventoried() && storedBool("isInventoried", true);
}

void ZVBRProductService::setIsInventoried(bool inventoried) { store("isInventoried", inventoried); }

QVariantMap ZVBRProductService::stockData() const
{
    return isInventoried() ? storedDictionary("stockData") : QVariantMap();
}

void ZVBRProductService::setStockData(const QVariantMap &data) { store("stockData", data); }

Decimal ZVBRProductService::stockQuantityAtWarehouseID(const QVariant &warehouseID) const
{
    return decimalFromVariant(stockData().value(warehouseKey(warehouseID))).value_or(Decimal(0));
}

void ZVBRProductService::setStockForWarehouseID(const QVariant &warehouseID, const Decimal &quantity)
{
    const QString key = warehouseKey(warehouseID);
    if (key.isEmpty())
        return;
    // The stored entries, not the empty view of a product that is not inventoried: writing
    // one warehouse must not drop the others.
    QVariantMap data = storedDictionary("stockData");
    data.insert(key, toVariant(quantity));
    setStockData(data);
}

void ZVBRProductService::addStockToWarehouseID(const QVariant &warehouseID, const Decimal &quantity)
{
    setStockForWarehouseID(warehouseID, stockQuantityAtWarehouseID(warehouseID) + quantity);
}

void ZVBRProductService::removeStockFromWarehouseID(const QVariant &warehouseID, const Decimal &quantity)
{
    setStockForWarehouseID(warehouseID, stockQuantityAtWarehouseID(warehouseID) - quantity);
}

Decimal ZVBRProductService::totalStockQuantity() const
{
    return sumOf(stockData());
}

QVariantMap ZVBRProductService::warehouseLocationData() const { return storedDictionary("warehouseLocationData"); }
void ZVBRProductService::setWarehouseLocationData(const QVariantMap &data) { store("warehouseLocationData", data); }

QString ZVBRProductService::warehouseLocationForWarehouseID(const QVariant &warehouseID) const
{
    return warehouseLocationData().value(warehouseKey(warehouseID)).toString();
}

void ZVBRProductService::setWarehouseLocation(const QString &location, const QVariant &warehouseID)
{
    const QString key = warehouseKey(warehouseID);
    if (key.isEmpty() || location.isNull())
        return;
    QVariantMap data = warehouseLocationData();
    data.insert(key, location);
    setWarehouseLocationData(data);
}

QVariantMap ZVBRProductService::warehouseThresholdData() const { return storedDictionary("warehouseThresholdData"); }
void ZVBRProductService::setWarehouseThresholdData(const QVariantMap &data) { store("warehouseThresholdData", data); }

std::optional<Decimal> ZVBRProductService::thresholdQuantityForWarehouseID(const QVariant &warehouseID) const
{
    return decimalFromVariant(warehouseThresholdData().value(warehouseKey(warehouseID)));
}

void ZVBRProductService::setThresholdQuantity(const std::optional<Decimal> &quantity, const QVariant &warehouseID)
{
    const QString key = warehouseKey(warehouseID);
    if (key.isEmpty())
        return;
    QVariantMap data = warehouseThresholdData();
    if (quantity)
        data.insert(key, toVariant(*quantity));
    else
        data.remove(key);
    setWarehouseThresholdData(data);
}

Decimal ZVBRProductService::thresholdQuantity() const
{
    return sumOf(warehouseThresholdData());
}

bool ZVBRProductService::hasStockAlert() const
{
    if (!isInventoried())
        return false;
    const QVariantMap stock = stockData();
    if (sumOf(stock) < thresholdQuantity())
        return true;
    const QVariantMap thresholds = warehouseThresholdData();
    ZVBRProductServiceContext route(objectContext());
    for (const auto &warehouse : ZVBRWarehouse::activeWarehouses()) {
        const QString key = warehouseKey(warehouse->warehouseID() ? QVariant(*warehouse->warehouseID()) : QVariant());
        const Decimal quantity = decimalFromVariant(stock.value(key)).value_or(Decimal(0));
        // A warehouse without a threshold counts as threshold 0, as in the total.
        if (quantity < decimalFromVariant(thresholds.value(key)).value_or(Decimal(0)))
            return true;
    }
    return false;
}

// ---- Computed from lines and adjustments ----

QList<std::shared_ptr<ZVBRLineItem>> ZVBRProductService::lineItems() const
{
    DLPObjectContext *context = objectContext();
    if (!context || !m_productService->hasPrimaryKey())
        return {};
    ZVBRProductServiceContext route(context);
    const QVariantMap bindings{{QStringLiteral("productID"), m_productService->primaryKey()}};
    QList<std::shared_ptr<ZVBRLineItem>> result;
    for (const auto &line : context->objects<GWLineItem>(QStringLiteral("LineItem"),
                                                         QStringLiteral("productServiceID == $productID"), bindings)) {
        if (auto wrapper = ZVBRLineItem::initWithLineItem(line))
            result.append(wrapper);
    }
    return result;
}

QList<std::shared_ptr<ZVBRLineItem>> ZVBRProductService::linesMatching(const LineFilter &filter) const
{
    ZVBRProductServiceContext route(objectContext());
    const bool stockControl = stockControlEnabled();
    QList<std::shared_ptr<ZVBRLineItem>> result;
    for (const auto &line : lineItems()) {
        if (filter.onDocument && !line->lineItem()->estimateID().isValid())
            continue;
        if (!filter.documentTypes.contains(line->documentTypeCode()))
            continue;
        Decimal quantity;
        switch (filter.positive) {
        case LineFilter::Quantity::Reserved:
            quantity = lineDecimal(*line, "reservedQuantity");
            break;
        case LineFilter::Quantity::Pending:
            quantity = pendingQuantityOf(*line, stockControl);
            break;
        case LineFilter::Quantity::Fulfilled:
            // What the line has moved stock by, even while stock control is off now.
            quantity = line->storedFulfilledQuantity();
            break;
        }
        if (quantity.sign() <= 0)
            continue;
        if (filter.warehouseID && warehouseIDOf(*line, stockControl) != filter.warehouseID)
            continue;
        result.append(line);
    }
    return result;
}

Decimal ZVBRProductService::totalReservedQuantity() const
{
    if (!isInventoried())
        return Decimal(0);
    Decimal total;
    for (const auto &line : linesMatching({{SalesOrder}, true, LineFilter::Quantity::Reserved, std::nullopt}))
        total += lineDecimal(*line, "reservedQuantity");
    return total;
}

Decimal ZVBRProductService::reservedStockQuantityForWarehouseID(const QVariant &warehouseID) const
{
    const auto id = integerFrom(warehouseID);
    if (!id || !isInventoried())
        return Decimal(0);
    Decimal total;
    for (const auto &line : linesMatching({{SalesOrder}, true, LineFilter::Quantity::Reserved, id}))
        total += lineDecimal(*line, "reservedQuantity");
    return total;
}

Decimal ZVBRProductService::availableStockQuantityForWarehouseID(const QVariant &warehouseID) const
{
    return stockQuantityAtWarehouseID(warehouseID) - reservedStockQuantityForWarehouseID(warehouseID);
}

QList<std::shared_ptr<ZVBRLineItem>> ZVBRProductService::pendingSalesLineItems() const
{
    return linesMatching({{Invoice, SalesOrder}, true, LineFilter::Quantity::Pending, std::nullopt});
}

QList<std::shared_ptr<ZVBRLineItem>> ZVBRProductService::pendingSalesLineItemsForWarehouseID(const QVariant &warehouseID) const
{
    const auto id = integerFrom(warehouseID);
    if (!id)
        return {};
    return linesMatching({{Invoice, SalesOrder}, true, LineFilter::Quantity::Pending, id});
}

Decimal ZVBRProductService::pendingSalesQuantity() const
{
    ZVBRProductServiceContext route(objectContext());
    const bool stockControl = stockControlEnabled();
    Decimal total;
    for (const auto &line : pendingSalesLineItems())
        total += pendingQuantityOf(*line, stockControl);
    return total;
}

Decimal ZVBRProductService::pendingSalesQuantityForWarehouseID(const QVariant &warehouseID) const
{
    ZVBRProductServiceContext route(objectContext());
    const bool stockControl = stockControlEnabled();
    Decimal total;
    for (const auto &line : pendingSalesLineItemsForWarehouseID(warehouseID))
        total += pendingQuantityOf(*line, stockControl);
    return total;
}

Decimal ZVBRProductService::pendingSupplierOrderQuantity() const
{
    ZVBRProductServiceContext route(objectContext());
    const bool stockControl = stockControlEnabled();
    const Decimal conversion = unitConversionValue();
    Decimal total;
    for (const auto &line : linesMatching({{SupplierOrder}, false, LineFilter::Quantity::Pending, std::nullopt}))
        total += pendingQuantityOf(*line, stockControl) * conversion;
    return total;
}

Decimal ZVBRProductService::pendingSupplierOrderQuantityForWarehouseID(const QVariant &warehouseID) const
{
    const auto id = integerFrom(warehouseID);
    if (!id)
        return Decimal(0);
    ZVBRProductServiceContext route(objectContext());
    const bool stockControl = stockControlEnabled();
    const Decimal conversion = unitConversionValue();
    Decimal total;
    for (const auto &line : linesMatching({{SupplierOrder}, false, LineFilter::Quantity::Pending, id}))
        total += pendingQuantityOf(*line, stockControl) * conversion;
    return total;
}

Decimal ZVBRProductService::calculatedStock(std::optional<qint64> warehouseID) const
{
    Decimal total;
    for (const auto &line :
         linesMatching({{Invoice, SupplierOrder}, false, LineFilter::Quantity::Fulfilled, warehouseID})) {
        const Decimal fulfilled = line->storedFulfilledQuantity();
        // Received buying units moved stock as selling units (the product's conversion value).
        total += line->documentTypeCode() == Invoice ? -fulfilled : fulfilled * unitConversionValue();
    }
    auto self = std::const_pointer_cast<ZVBRProductService>(shared_from_this());
    for (const auto &adjustment : ZVBRStockAdjustment::stockAdjustmentsForProduct(self)) {
        if (warehouseID && adjustment->warehouseID() != warehouseID)
            continue;
        if (adjustment->typeCode() == ZVBRStockAdjustment::StockOut)
            total -= adjustment->quantity();
        else if (adjustment->typeCode() == ZVBRStockAdjustment::StockIn)
            total += adjustment->quantity();
    }
    return total;
}

Decimal ZVBRProductService::calculatedTotalStockQuantity() const
{
    return calculatedStock(std::nullopt);
}

Decimal ZVBRProductService::calculatedStockQuantityAtWarehouseID(const QVariant &warehouseID) const
{
    const auto id = integerFrom(warehouseID);
    return id ? calculatedStock(id) : Decimal(0);
}
