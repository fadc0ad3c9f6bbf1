// Stock of ZVBRProductService per warehouse: stored quantities, locations and thresholds,
// and the figures computed from the product's lines and stock adjustments.
#include "ZVBRProductService.h"

#include "Clock.h"
#include "DLPObjectContext.h"
#include "GWEstimate.h"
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
    return ZVBRPluginServices::isStockControlOn();
}

// The stock values of one of this product's lines, for an inventoried product: whether the
// line takes part in stock control then follows from its document type alone, so a list of
// products asks nothing of the database per line beyond what a read snapshot batches (the
// line's own wrapper would read its product again for every figure).
bool controlsStock(int documentType, bool stockControl)
{
    return stockControl
        && (documentType == Invoice || documentType == SalesOrder || documentType == SupplierOrder);
}

Decimal storedDecimal(const ZVBRLineItem &line, const QString &key)
{
    return decimalFromVariant(line.objectData().value(key)).value_or(Decimal(0));
}

// units − fulfilled; a sales order's line counts what its invoice lines deliver.
Decimal pendingQuantityOf(const ZVBRLineItem &line, int documentType, bool stockControl)
{
    if (!controlsStock(documentType, stockControl))
        return Decimal(0);
    if (documentType != SalesOrder)
        return line.units() - line.storedFulfilledQuantity();
    Decimal delivered;
    for (const auto &invoiceLine : line.invoiceLineItems())
        delivered += invoiceLine->units();
    return line.units() - delivered;
}

// What a sales order's line holds back, never beyond what it still has to deliver.
Decimal reservedQuantityOf(const ZVBRLineItem &line, int documentType, bool stockControl)
{
    if (documentType != SalesOrder || !controlsStock(documentType, stockControl))
        return Decimal(0);
    const Decimal reserved = storedDecimal(line, QStringLiteral("reservedQuantity"));
    const Decimal pending = pendingQuantityOf(line, documentType, stockControl);
    const Decimal capped = reserved < pending ? reserved : pending;
    return capped < Decimal(0) ? Decimal(0) : capped;
}

// The warehouse stored on the line, else its document's, read as
// ZVBRLineItem::effectiveWarehouseID: the stock queries are read by lists and reports, which store
// nothing (and a list read under a snapshot keeps its snapshot).
std::optional<qint64> warehouseIDOf(const ZVBRLineItem &line, int documentType, bool stockControl)
{
    if (!controlsStock(documentType, stockControl))
        return std::nullopt;
    if (const auto stored = integerFrom(line.objectData().value(QStringLiteral("warehouseID"))))
        return stored;
    const auto document = line.document();
    return document ? integerFrom(document->effectiveWarehouseID()) : std::nullopt;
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

// Stock levels set whole are written as set, over what other users stored meanwhile (a save
// that did not set them keeps theirs).
void ZVBRProductService::setStockData(const QVariantMap &data)
{
    m_keysSetWhole.insert(QStringLiteral("stockData"));
    store("stockData", data);
}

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

bool ZVBRProductService::moveStockAsStored(const QList<QPair<QVariant, Decimal>> &moves, QString *error)
{
    const auto move = [&] {
        for (const auto &[warehouseID, change] : moves)
            setStockForWarehouseID(warehouseID, stockQuantityAtWarehouseID(warehouseID) + change);
    };
    DLPObjectContext *context = objectContext();
    if (!context || !m_connectorMap) {
        move();
        return true;
    }
    // Users deliver, receive and transfer one product at once, each from a copy read earlier:
    // each level moves from what is stored, under the row's lock, so no move is lost.
    const auto restoreHeldData = heldDataRestorer();
    const bool stored = context->performAsOneTransaction([&](QString *failure) {
        if (!ZVBRStockAdjustment::lockStockLevels(*context, *this, failure))
            return false;
        move();
        return context->saveChanges(failure);
    }, error);
    if (stored)
        return true;
    restoreHeldData();
    return false;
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
    QList<std::shared_ptr<ZVBRLineItem>> result;
    // Through the relationship, so that a list of products held under a read snapshot reads
    // its lines a batch of products at a time.
    for (const auto &line : m_productService->lineItems()) {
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
    // Reserved and pending quantities exist only on an inventoried product's lines.
    if (filter.positive != LineFilter::Quantity::Fulfilled && !isInventoried())
        return result;
    for (const auto &line : lineItems()) {
        if (filter.onDocument && !line->lineItem()->estimateID().isValid())
            continue;
        const int documentType = line->documentTypeCode();
        if (!filter.documentTypes.contains(documentType))
            continue;
        Decimal quantity;
        switch (filter.positive) {
        case LineFilter::Quantity::Reserved:
            quantity = reservedQuantityOf(*line, documentType, stockControl);
            break;
        case LineFilter::Quantity::Pending:
            quantity = pendingQuantityOf(*line, documentType, stockControl);
            break;
        case LineFilter::Quantity::Fulfilled:
            // What the line has moved stock by, even while stock control is off now.
            quantity = line->storedFulfilledQuantity();
            break;
        }
        if (quantity.sign() <= 0)
            continue;
        if (filter.warehouseID && warehouseIDOf(*line, documentType, stockControl) != filter.warehouseID)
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
    const bool stockControl = stockControlEnabled();
    for (const auto &line : linesMatching({{SalesOrder}, true, LineFilter::Quantity::Reserved, std::nullopt}))
        total += reservedQuantityOf(*line, SalesOrder, stockControl);
    return total;
}

Decimal ZVBRProductService::reservedStockQuantityForWarehouseID(const QVariant &warehouseID) const
{
    const auto id = integerFrom(warehouseID);
    if (!id || !isInventoried())
        return Decimal(0);
    Decimal total;
    const bool stockControl = stockControlEnabled();
    for (const auto &line : linesMatching({{SalesOrder}, true, LineFilter::Quantity::Reserved, id}))
        total += reservedQuantityOf(*line, SalesOrder, stockControl);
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
        total += pendingQuantityOf(*line, line->documentTypeCode(), stockControl);
    return total;
}

Decimal ZVBRProductService::pendingSalesQuantityForWarehouseID(const QVariant &warehouseID) const
{
    ZVBRProductServiceContext route(objectContext());
    const bool stockControl = stockControlEnabled();
    Decimal total;
    for (const auto &line : pendingSalesLineItemsForWarehouseID(warehouseID))
        total += pendingQuantityOf(*line, line->documentTypeCode(), stockControl);
    return total;
}

Decimal ZVBRProductService::pendingSupplierOrderQuantity() const
{
    ZVBRProductServiceContext route(objectContext());
    const bool stockControl = stockControlEnabled();
    const Decimal conversion = unitConversionValue();
    Decimal total;
    for (const auto &line : linesMatching({{SupplierOrder}, false, LineFilter::Quantity::Pending, std::nullopt}))
        total += pendingQuantityOf(*line, SupplierOrder, stockControl) * conversion;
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
        total += pendingQuantityOf(*line, SupplierOrder, stockControl) * conversion;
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
