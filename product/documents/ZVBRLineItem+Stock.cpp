// Stock movements of ZVBRLineItem: delivered, received and reserved quantities and the
// warehouse the line's stock moves in.
#include "ZVBRLineItem.h"

#include "Alert+ZVBR.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "GWLineItem.h"
#include "Logging.h"
#include "ZVBRDocument.h"
#include "ZVBRProductService.h"
#include "ZVBRPluginServices.h"

namespace {

const QString FulfilledQuantityKey = QStringLiteral("fulfilledQuantity");
const QString ReservedQuantityKey = QStringLiteral("reservedQuantity");
const QString WarehouseIDKey = QStringLiteral("warehouseID");
const QString InvoiceLineItemIDsKey = QStringLiteral("invoiceLineItemIDs");

bool stockControlEnabled()
{
    return ZVBRPluginServices::isStockControlOn();
}

QVariant warehouseKey(const QVariant &value)
{
    const auto number = decimalFromVariant(value);
    const auto integer = number ? number->toInt64() : std::nullopt;
    return integer ? QVariant::fromValue(*integer) : QVariant();
}

Decimal clamped(const Decimal &value, const Decimal &upper)
{
    const Decimal zero(0);
    const Decimal capped = value < upper ? value : upper;
    return capped < zero ? zero : capped;
}

// Asks before moving fulfilled stock between warehouses; true for OK.
bool confirmStockMove(const QString &message)
{
    const auto answer = zvbrRunAlert(zvbrLocalizedAlertWithTitle(
        QStringLiteral("Vendamo"), message, {QStringLiteral("OK"), QStringLiteral("Cancel")}));
    return answer.button == Interaction::FirstButton;
}

} // namespace

bool ZVBRLineItem::requiresStockControl() const
{
    if (!m_lineItem->productServiceID().isValid() || !stockControlEnabled())
        return false;
    const int type = documentTypeCode();
    if (type != ZVBRDocument::Invoice && type != ZVBRDocument::SalesOrder && type != ZVBRDocument::SupplierOrder)
        return false;
    const auto product = productService();
    return product && product->isInventoried();
}

Decimal ZVBRLineItem::storedFulfilledQuantity() const
{
    return decimalFromVariant(m_objectData.value(FulfilledQuantityKey)).value_or(Decimal(0));
}

Decimal ZVBRLineItem::fulfilledQuantity() const
{
    if (!requiresStockControl())
        return Decimal(0);
    if (documentTypeCode() != ZVBRDocument::SalesOrder)
        return storedFulfilledQuantity();
    Decimal delivered;
    for (const auto &invoiceLine : invoiceLineItems())
        delivered += invoiceLine->units();
    return delivered;
}

bool ZVBRLineItem::setFulfilledQuantity(const Decimal &quantity)
{
    if (!requiresStockControl())
        return false;
    return withRowLocked([&] { return moveFulfilledQuantity(quantity); });
}

bool ZVBRLineItem::withRowLocked(const std::function<bool()> &move)
{
    DLPObjectContext *context = m_lineItem->objectContext();
    if (!context || !m_connectorMap)
        return move();
    // Another user may be moving this line's stock too: the row is locked and read again as
    // stored, so the move is judged against what the other user left, and the line and the
    // product's stock are stored together or not at all.
    const QVariantMap objectData = m_objectData;
    const QVariantMap baseData = m_baseData;
    QString error;
    const bool stored = context->performAsOneTransaction([&](QString *failure) {
        if (m_connectorMap->hasPrimaryKey()) {
            if (m_connectorMap->hasChanges() && !context->saveChanges(failure))
                return false;
            if (!context->lockObject(m_connectorMap, failure))
                return false;
        }
        return move();
    }, &error);
    if (stored)
        return true;
    // Nothing was stored (a refusal is told by the object context): the wrapper reads as before.
    HLOG(QStringLiteral("error: the line's stock was not moved: %1").arg(error));
    m_objectData = objectData;
    m_baseData = baseData;
    return false;
}

void ZVBRLineItem::takeStoredStockKeys()
{
    if (!m_connectorMap)
        return;
    const QVariantMap row = zvbrJSONDictionaryForForeignDatabase(*m_connectorMap);
    for (const QString &key : {FulfilledQuantityKey, WarehouseIDKey}) {
        if (row.contains(key))
            m_objectData.insert(key, row.value(key));
        else
            m_objectData.remove(key);
    }
}

QVariantMap ZVBRLineItem::storedDataRow() const
{
    DLPObjectContext *context = m_lineItem->objectContext();
    if (!context || !m_connectorMap || !m_connectorMap->hasPrimaryKey())
        return m_objectData;
    // Read on a connection of its own, so this copy's unsaved changes are not taken for what is
    // stored (none for a private in-memory database, which no other user shares). Inside an
    // action this connection holds locks another connection would wait on: the row as this
    // one has it is read then.
    const auto reader = context->isInAction() ? nullptr : context->createChildContext();
    if (!reader)
        return zvbrJSONDictionaryForForeignDatabase(*m_connectorMap);
    const auto row = std::dynamic_pointer_cast<GWConnectorMap>(
        reader->objectForEntityNamed(QStringLiteral("ConnectorMap"), m_connectorMap->primaryKeyValue()));
    return row ? zvbrJSONDictionaryForForeignDatabase(*row) : m_objectData;
}

bool ZVBRLineItem::moveFulfilledQuantity(const Decimal &quantity)
{
    // Another wrapper over this line may have moved stock, or the line, since this one read the
    // row: the difference is taken from the row, and the stock moves in the warehouse the row
    // holds, so the same delivery never moves stock twice nor from where the line no longer is.
    takeStoredStockKeys();
    const Decimal difference = quantity - fulfilledQuantity();
    if (difference.isZero())
        return true;
    const int type = documentTypeCode();
    bool moves = type == ZVBRDocument::Invoice || type == ZVBRDocument::SupplierOrder;
    if (moves && type == ZVBRDocument::SupplierOrder && !warehouseKey(m_objectData.value(WarehouseIDKey)).isValid()) {
        // Goods sent direct to the client are received without ever entering stock.
        const auto owner = ownerDocument();
        moves = !(owner && owner->isDirectToClient());
    }
    const QVariant warehouse = moves ? warehouseID() : QVariant();
    if (moves && !warehouse.isValid()) {
        // Without a warehouse the stock move would be dropped while the quantity is kept.
        HLOG(QStringLiteral("error: line %1 has no warehouse to move stock in").arg(lineItemID().toString()));
        return false;
    }
    const QVariant previous = m_objectData.value(FulfilledQuantityKey);
    m_objectData.insert(FulfilledQuantityKey, toVariant(quantity));
    if (!saveToConnectorMap()) {
        // Nothing moved: keep the wrapper as the row is.
        if (previous.isValid())
            m_objectData.insert(FulfilledQuantityKey, previous);
        else
            m_objectData.remove(FulfilledQuantityKey);
        return false;
    }
    if (moves) {
        const auto product = productService();
        const Decimal change = type == ZVBRDocument::SupplierOrder ? difference * product->unitConversionValue()
                                                                   : Decimal(0) - difference;
        if (!product->moveStockAsStored({{warehouse, change}}))
            return false;
    }
    return storeAndSave();
}

Decimal ZVBRLineItem::pendingQuantity() const
{
    return requiresStockControl() ? units() - fulfilledQuantity() : Decimal(0);
}

Decimal ZVBRLineItem::reservedQuantity() const
{
    if (documentTypeCode() != ZVBRDocument::SalesOrder || !requiresStockControl())
        return Decimal(0);
    return clamped(decimalFromVariant(m_objectData.value(ReservedQuantityKey)).value_or(Decimal(0)), pendingQuantity());
}

bool ZVBRLineItem::setReservedQuantity(const Decimal &quantity)
{
    if (!requiresStockControl())
        return false;
    // A negative reservation, or one beyond what is still to deliver, reserves nothing real.
    warehouseID();
    // What is still to deliver is judged as stored: another user may have invoiced part of the
    // order, or changed its quantity, since this copy was read.
    return withRowLocked([&] {
        DLPObjectContext *context = m_lineItem->objectContext();
        if (context && m_connectorMap && m_connectorMap->hasPrimaryKey()) {
            const QVariant invoiced
                = zvbrJSONDictionaryForForeignDatabase(*m_connectorMap).value(InvoiceLineItemIDsKey);
            if (invoiced.isValid())
                m_objectData.insert(InvoiceLineItemIDsKey, invoiced);
            else
                m_objectData.remove(InvoiceLineItemIDsKey);
            if (m_lineItem->hasPrimaryKey() && !context->lockObject(m_lineItem))
                return false;
        }
        m_objectData.insert(ReservedQuantityKey, toVariant(clamped(quantity, pendingQuantity())));
        return storeAndSave();
    });
}

QVariant ZVBRLineItem::effectiveWarehouseID() const
{
    if (!requiresStockControl())
        return {};
    const QVariant stored = warehouseKey(m_objectData.value(WarehouseIDKey));
    if (stored.isValid())
        return stored;
    const auto owner = ownerDocument();
    return owner ? warehouseKey(owner->effectiveWarehouseID()) : QVariant();
}

QVariant ZVBRLineItem::warehouseID()
{
    const QVariant effective = effectiveWarehouseID();
    if (!effective.isValid() || warehouseKey(m_objectData.value(WarehouseIDKey)).isValid())
        return effective;
    // The document keeps its warehouse first (its own first read), the line the same one.
    const auto owner = ownerDocument();
    const QVariant documents = owner ? warehouseKey(owner->warehouseID()) : QVariant();
    const QVariant fallback = documents.isValid() ? documents : effective;
    if (!m_connectorMap) {
        // No row to keep it in yet: the line's first write stores it.
        m_objectData.insert(WarehouseIDKey, fallback);
        return fallback;
    }
    // Kept from the first read on, written on its own: a read saves none of an editor's
    // unsaved changes, and a warehouse another user stored first is the one kept.
    const QVariant kept = warehouseKey(zvbrKeepForeignDatabaseValueNow(
        *m_connectorMap, WarehouseIDKey, fallback,
        [](const QVariant &value) { return warehouseKey(value).isValid(); }));
    if (!kept.isValid())
        return fallback;
    m_objectData.insert(WarehouseIDKey, kept);
    m_baseData.insert(WarehouseIDKey, kept);
    return kept;
}

void ZVBRLineItem::takeDocumentWarehouse(ZVBRDocument &document)
{
    if (!requiresStockControl() || warehouseKey(m_objectData.value(WarehouseIDKey)).isValid())
        return;
    // The document's as stored (a document made before documents kept theirs keeps it from
    // now on), not as an older copy of it would work it out again.
    if (const QVariant warehouse = warehouseKey(document.warehouseID()); warehouse.isValid())
        m_objectData.insert(WarehouseIDKey, warehouse);
}

bool ZVBRLineItem::setWarehouseID(const QVariant &warehouseID)
{
    const QVariant target = warehouseKey(warehouseID);
    if (!target.isValid() || !requiresStockControl())
        return false;
    // Reading it stores the current one, so a line set to the warehouse it reads keeps it.
    QVariant current = this->warehouseID();
    // The question is about the stock as stored: another user may have delivered on the line,
    // or moved it, since this copy was read. The move itself reads the row again, locked.
    const QVariantMap stored = storedDataRow();
    if (const QVariant storedWarehouse = warehouseKey(stored.value(WarehouseIDKey)); storedWarehouse.isValid())
        current = storedWarehouse;
    if (target == current)
        return false;
    const Decimal fulfilled = stored.contains(FulfilledQuantityKey)
        ? decimalFromVariant(stored.value(FulfilledQuantityKey)).value_or(Decimal(0))
        : Decimal(0);
    if (!fulfilled.isZero() && current.isValid()) {
        const int type = documentTypeCode();
        if (type == ZVBRDocument::Invoice
            && !confirmStockMove(QStringLiteral("Existing fulfilled stock will be restored to the current warehouse "
                                                "and fulfilled from the new warehouse.")))
            return false;
        if (type == ZVBRDocument::SupplierOrder
            && !confirmStockMove(QStringLiteral("Existing received stock will be removed from the current warehouse "
                                                "and added to the new warehouse.")))
            return false;
    }
    return withRowLocked([&] { return moveToWarehouse(target); });
}

bool ZVBRLineItem::moveToWarehouse(const QVariant &target)
{
    // Another user may have moved the line, or delivered on it, since this copy was read: the
    // stock leaves the warehouse the row holds now, by the quantity it holds now.
    takeStoredStockKeys();
    const QVariant current = effectiveWarehouseID();
    if (target == current)
        return true;
    const Decimal fulfilled = fulfilledQuantity();
    const int type = documentTypeCode();
    if (!fulfilled.isZero() && current.isValid()
        && (type == ZVBRDocument::Invoice || type == ZVBRDocument::SupplierOrder)) {
        const auto product = productService();
        const Decimal moved = type == ZVBRDocument::Invoice ? fulfilled : Decimal(0) - fulfilled * product->unitConversionValue();
        if (!product->moveStockAsStored({{current, moved}, {target, Decimal(0) - moved}}))
            return false;
    }
    m_objectData.insert(WarehouseIDKey, target);
    return storeAndSave();
}

int ZVBRLineItem::stockFulfillmentStatus() const
{
    if (!requiresStockControl() || units().sign() <= 0)
        return FulfillmentNotRequired;
    const Decimal fulfilled = fulfilledQuantity();
    if (fulfilled.sign() <= 0)
        return Unfulfilled;
    return fulfilled >= units() ? Fulfilled : PartFulfilled;
}

int ZVBRLineItem::stockAvailabilityStatus() const
{
    if (!requiresStockControl() || documentTypeCode() == ZVBRDocument::SupplierOrder || units().sign() <= 0)
        return AvailabilityNotApplicable;
    // A status is read by lists of many lines: it stores no warehouse.
    const Decimal stock = productService()->stockQuantityAtWarehouseID(effectiveWarehouseID());
    if (stock.sign() <= 0)
        return NoStock;
    return stock < pendingQuantity() ? SomeStock : EnoughStock;
}

Decimal ZVBRLineItem::availableStockQuantity() const
{
    const auto product = requiresStockControl() ? productService() : nullptr;
    if (!product)
        return Decimal(0);
    // A figure shown as well as used: it stores no warehouse (delivering does).
    const QVariant warehouse = effectiveWarehouseID();
    Decimal available = product->availableStockQuantityForWarehouseID(warehouse);
    // Stock reserved for the order is there for its invoice. It is added to the warehouse's
    // figure as it stands: what an oversold warehouse lacks comes off the reservation too.
    if (documentTypeCode() != ZVBRDocument::Invoice)
        return available;
    if (const auto parent = initWithLineItemID(parentSalesOrderLineItemID());
        parent && parent->effectiveWarehouseID() == warehouse)
        available += parent->reservedQuantity();
    return available;
}

bool ZVBRLineItem::fulfillAvailableStock()
{
    // Nothing available delivers nothing: it never takes back what was delivered.
    Decimal available = availableStockQuantity();
    if (available.isNegative())
        available = Decimal(0);
    if (pendingQuantity() >= available)
        return setFulfilledQuantity(fulfilledQuantity() + available);
    return setFulfilledQuantity(units());
}

bool ZVBRLineItem::storeAndSave()
{
    if (!saveToConnectorMap())
        return false;
    DLPObjectContext *context = m_lineItem->objectContext();
    QString error;
    if (context && !context->saveChanges(&error)) {
        HLOG(QStringLiteral("error: %1").arg(error));
        return false;
    }
    return true;
}

std::optional<QVariant> ZVBRLineItem::stockValueForKey(const QString &key) const
{
    if (key == QLatin1String("requiresStockControl"))
        return QVariant(requiresStockControl());
    if (key == QLatin1String("fulfilledQuantity"))
        return toVariant(fulfilledQuantity());
    if (key == QLatin1String("pendingQuantity"))
        return toVariant(pendingQuantity());
    if (key == QLatin1String("reservedQuantity"))
        return toVariant(reservedQuantity());
    // Report pages and predicates read by key: the warehouse they see is not stored.
    if (key == QLatin1String("warehouseID"))
        return effectiveWarehouseID();
    if (key == QLatin1String("stockFulfillmentStatus"))
        return QVariant(stockFulfillmentStatus());
    if (key == QLatin1String("stockAvailabilityStatus"))
        return QVariant(stockAvailabilityStatus());
    return std::nullopt;
}

bool ZVBRLineItem::setStockValueForKey(const QVariant &value, const QString &key)
{
    if (key == QLatin1String("warehouseID")) {
        setWarehouseID(value);
        return true;
    }
    const auto quantity = decimalFromVariant(value);
    if (key == QLatin1String("fulfilledQuantity") && quantity)
        return setFulfilledQuantity(*quantity);
    if (key == QLatin1String("reservedQuantity") && quantity)
        return setReservedQuantity(*quantity);
    return false;
}
