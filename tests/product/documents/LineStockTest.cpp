/*
 * Tests how lines move and reserve stock by document type and warehouse, and how a document and
 * its lines settle on a warehouse. SetUp turns stock control on, wraps the shared product and
 * records two warehouses: the default one as first and a newly saved one named Second. Tests build
 * lines with lineOn or lineOfType, change them through one wrapper, and check them through a fresh
 * wrapper from reread and through stockAt, so assertions read stored state. forgetWarehouses
 * strips the warehouse keys, and openOtherUser gives a second context that sees only what the
 * database holds.
 */
#include "DocumentsFixture.h"

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "GWEstimate.h"
#include "GWLineItem.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "ScriptedInteraction.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRProductService.h"
#include "ZVBRWarehouse.h"

#include <functional>

namespace {

// The text must parse as a decimal because the optional result is dereferenced. The tests pass
// literals such as "5" or "-2".
Decimal D(const char *text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

class LineStockTest : public DocumentsFixture
{
protected:
    // The base SetUp runs first. ASSERT here stops the test if the product cannot be wrapped or if
    // the default warehouse has no ID.
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        enableStockControl(true);
        product = ZVBRProductService::initWithProductService(db->product);
        ASSERT_TRUE(product);
        auto defaultWarehouse = ZVBRWarehouse::defaultWarehouse();
        ASSERT_TRUE(defaultWarehouse && defaultWarehouse->warehouseID());
        first = *defaultWarehouse->warehouseID();
        auto other = std::make_shared<ZVBRWarehouse>();
        other->setName(QStringLiteral("Second"));
        ASSERT_TRUE(other->saveChanges());
        second = *other->warehouseID();
    }
    // Supplier orders and stock control are switched on and off together, and each setter must
    // succeed or the test stops.
    void enableStockControl(bool enabled)
    {
        ASSERT_TRUE(plugin->setSupplierOrdersEnabled(enabled));
        ASSERT_TRUE(plugin->setStockControlEnabled(enabled));
    }
    // Wraps a new estimate as a document of the given type. Nothing is saved here; lineOn does the
    // saving.
    std::shared_ptr<ZVBRDocument> documentOfType(unsigned type)
    {
        auto document = ZVBRDocument::initWithEstimate(newEstimate());
        document->setDocumentTypeCode(type);
        return document;
    }
    // Makes a line for the fixture's product with the given units and saves it. EXPECT is used
    // rather than ASSERT because gtest's ASSERT macros only work in functions that return void.
    std::shared_ptr<ZVBRLineItem> lineOn(const std::shared_ptr<ZVBRDocument> &document, const char *units)
    {
        auto line = ZVBRLineItem::createLineItemForDocument(document, product);
        EXPECT_TRUE(line);
        line->setUnits(D(units));
        EXPECT_TRUE(save());
        return line;
    }
    // The document is put in first before its line is made, so the line starts out in first too.
    std::shared_ptr<ZVBRLineItem> lineOfType(unsigned type, const char *units)
    {
        auto document = documentOfType(type);
        document->setWarehouseID(first);
        return lineOn(document, units);
    }
    // A fresh wrapper, reading what is stored.
    static std::shared_ptr<ZVBRLineItem> reread(const ZVBRLineItem &line)
    {
        return ZVBRLineItem::initWithLineItem(line.lineItem());
    }
    // The line and its document as stored before they kept a warehouse of their own.
    void forgetWarehouses(ZVBRLineItem &line)
    {
        // The line's dictionary lives in the row's foreign-database field and the document's in
        // its foreign-ID field, so each key is removed from its own field.
        QVariantMap lineData = zvbrJSONDictionaryForForeignDatabase(*line.connectorMap());
        lineData.remove("warehouseID");
        ASSERT_TRUE(setZvbrJSONDictionaryForForeignDatabase(*line.connectorMap(), lineData));
        auto document = ZVBRDocument::initWithEstimate(line.lineItem()->estimate());
        QVariantMap documentData = zvbrJSONDictionaryForForeignID(*document->connectorMap());
        documentData.remove("warehouseID");
        ASSERT_TRUE(setZvbrJSONDictionaryForForeignID(*document->connectorMap(), documentData));
        // The save stores the removal, and the check below reads it back through a fresh wrapper.
        ASSERT_TRUE(save());
        ASSERT_FALSE(reread(line)->objectData().contains("warehouseID"));
    }
    // Another user of the same database.
    std::unique_ptr<DLPObjectContext> openOtherUser()
    {
        QString error;
        // On failure the context is null and the error text is attached to the failed expectation.
        auto context = db->openAnotherContext(&error);
        EXPECT_TRUE(context) << error.toStdString();
        return context;
    }
    static QVariantMap storedDictionary(DLPObjectContext &context, qint64 rowKey, const char *field)
    {
        const auto row = std::dynamic_pointer_cast<GWConnectorMap>(
            context.objectForEntityNamed(QStringLiteral("ConnectorMap"), rowKey));
        // A missing row yields a one-key map, so the key checks that follow fail instead of
        // dereferencing null.
        if (!row)
            return {{"no row", true}};
        // field picks which of the row's two JSON dictionaries is read: "foreignID" gives the
        // document's, and any other value gives the line's.
        return QLatin1String(field) == QLatin1String("foreignID")
            ? zvbrJSONDictionaryForForeignID(*row)
            : zvbrJSONDictionaryForForeignDatabase(*row);
    }
    Decimal stockAt(qint64 warehouse) const
    {
        // A fresh product wrapper is made on each call, so the stock comes from storage and not
        // from what the fixture's product wrapper holds.
        return ZVBRProductService::initWithProductService(db->product)->stockQuantityAtWarehouseID(warehouse);
    }

    std::shared_ptr<ZVBRProductService> product;
    // Warehouse IDs filled in by SetUp: first is the default warehouse and second is the one
    // created there.
    qint64 first = 0;
    qint64 second = 0;
};

} // namespace

// Each case switches off one prerequisite: stock control, or the product being inventoried. It
// then checks that the line takes no part, that every stock setter is refused and that no quantity
// key is stored. Finally it switches the prerequisite back for the next case.
TEST_F(LineStockTest, WithoutStockControlEverythingReadsEmptyAndNothingIsStored)
{
    auto invoiceLine = lineOfType(ZVBRDocument::Invoice, "5");
    const struct
    {
        const char *name;
        std::function<void()> turnOff;
        std::function<void()> turnOn;
    } cases[] = {
        {"stock control off", [&] { enableStockControl(false); }, [&] { enableStockControl(true); }},
        {"product not inventoried", [&] { product->setIsInventoried(false); }, [&] { product->setIsInventoried(true); }},
    };
    for (const auto &c : cases) {
        c.turnOff();
        ASSERT_TRUE(save());
        auto line = reread(*invoiceLine);
        EXPECT_FALSE(line->requiresStockControl()) << c.name;
        EXPECT_EQ(line->fulfilledQuantity(), D("0")) << c.name;
        EXPECT_EQ(line->pendingQuantity(), D("0")) << c.name;
        EXPECT_EQ(line->reservedQuantity(), D("0")) << c.name;
        EXPECT_FALSE(line->warehouseID().isValid()) << c.name;
        EXPECT_EQ(line->stockFulfillmentStatus(), ZVBRLineItem::FulfillmentNotRequired) << c.name;
        EXPECT_EQ(line->stockAvailabilityStatus(), ZVBRLineItem::AvailabilityNotApplicable) << c.name;
        EXPECT_FALSE(line->setFulfilledQuantity(D("2"))) << c.name;
        EXPECT_FALSE(line->setReservedQuantity(D("2"))) << c.name;
        EXPECT_FALSE(line->setWarehouseID(second)) << c.name;
        const QVariantMap stored = reread(*line)->objectData();
        for (const char *key : {"fulfilledQuantity", "reservedQuantity"})
            EXPECT_FALSE(stored.contains(QLatin1String(key))) << c.name << ": " << key;
        // The warehouseID key remains because lineOfType stored first before the prerequisite was
        // switched off.
        EXPECT_EQ(stored.value("warehouseID").toLongLong(), first)
            << c.name << ": the one it was made in";
        c.turnOn();
        ASSERT_TRUE(save());
    }
    // The refused setters moved nothing, so first still holds 0.
    EXPECT_EQ(stockAt(first), D("0"));

    // A line on a quote, or without a product, never takes part.
    auto quoteLine = lineOfType(ZVBRDocument::Quote, "5");
    EXPECT_FALSE(quoteLine->requiresStockControl());
    auto custom = ZVBRLineItem::createCustomLineItemForDocument(documentOfType(ZVBRDocument::Invoice));
    EXPECT_FALSE(custom->requiresStockControl());
}

TEST_F(LineStockTest, ADocumentAndItsLinesKeepTheWarehouseTheyWereFirstReadIn)
{
    // Documents and lines stored before they kept a warehouse of their own: shown in the
    // first warehouse, they stay there when the job's or the default warehouse changes, and
    // so do their pending stock and their next delivery.
    const struct
    {
        const char *name;
        bool onJob;
        std::function<void()> moveElsewhere;
    } cases[] = {
        {"the default warehouse changes", false,
         [&] {
             auto warehouse = ZVBRWarehouse::warehouseWithID(first);
             warehouse->setActive(false);
             ASSERT_TRUE(warehouse->saveChanges());
             ASSERT_EQ(*ZVBRWarehouse::defaultWarehouse()->warehouseID(), second);
         }},
        {"the job's warehouse changes", true,
         [&] { ASSERT_TRUE(setZvbrWarehouseID(*db->opportunity, second)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass first undoes what the previous one changed: the job's warehouse goes back to
        // first, first becomes active again and the stock data is emptied.
        ASSERT_TRUE(setZvbrWarehouseID(*db->opportunity, first));
        auto warehouse = ZVBRWarehouse::warehouseWithID(first);
        warehouse->setActive(true);
        ASSERT_TRUE(warehouse->saveChanges());
        product->setStockData({});
        ASSERT_TRUE(save());
        // The estimate is made with the case's onJob flag, which is true for the case that moves
        // the job's warehouse.
        auto document = ZVBRDocument::initWithEstimate(newEstimate(c.onJob));
        document->setDocumentTypeCode(ZVBRDocument::Invoice);
        auto line = lineOn(document, "5");
        forgetWarehouses(*line);

        auto shown = reread(*line);
        // effectiveWarehouseID falls back to first without storing it. warehouseID() stores first
        // on the line and on its document at once, leaving nothing pending in the context.
        EXPECT_EQ(shown->effectiveWarehouseID(), QVariant(first));
        EXPECT_FALSE(reread(*line)->objectData().contains("warehouseID"))
            << "reading for a list stores nothing";
        EXPECT_EQ(shown->warehouseID(), QVariant(first));
        EXPECT_FALSE(db->context().hasChanges()) << "stored at once";
        EXPECT_EQ(reread(*line)->objectData().value("warehouseID").toLongLong(), first)
            << "the line keeps it";
        EXPECT_EQ(ZVBRDocument::initWithEstimate(document->estimate())
                      ->objectData()
                      .value("warehouseID")
                      .toLongLong(),
                  first)
            << "and so does its document";

        // Pending quantities are taken before the move, and the move must leave both unchanged.
        const Decimal pendingInFirst = product->pendingSalesQuantityForWarehouseID(first);
        const Decimal pendingInSecond = product->pendingSalesQuantityForWarehouseID(second);
        // The move either deactivates first, which makes second the default, or points the job at
        // second.
        c.moveElsewhere();
        ASSERT_TRUE(save());
        EXPECT_EQ(reread(*line)->warehouseID(), QVariant(first));
        EXPECT_EQ(ZVBRDocument::initWithEstimate(document->estimate())->warehouseID(),
                  QVariant(first));
        EXPECT_EQ(product->pendingSalesQuantityForWarehouseID(first), pendingInFirst)
            << "its 5 stay pending there";
        EXPECT_EQ(product->pendingSalesQuantityForWarehouseID(second), pendingInSecond);
        // Delivering 2 now takes them from first: 0 - 2 = -2.
        EXPECT_TRUE(reread(*line)->setFulfilledQuantity(D("2")));
        EXPECT_EQ(stockAt(first), D("-2")) << "delivered from the warehouse it was shown in";
        EXPECT_EQ(stockAt(second), D("0"));

        // A line added to the document later goes to the document's warehouse too.
        EXPECT_EQ(reread(*lineOn(document, "1"))->objectData().value("warehouseID").toLongLong(),
                  first);
    }
}

// Reading the warehouse of a line that has none stored writes that single key straight to the
// database, outside the context's pending changes.
TEST_F(LineStockTest, ReadingAWarehouseStoresThatKeyAloneAndLeavesUnsavedEditsUnsaved)
{
    auto document = ZVBRDocument::initWithEstimate(newEstimate());
    document->setDocumentTypeCode(ZVBRDocument::Invoice);
    auto line = lineOn(document, "5");
    forgetWarehouses(*line);

    // The user's edits, not saved: of the same document's data and of the same line's.
    auto editor = ZVBRDocument::initWithEstimate(document->estimate());
    editor->setRecipientReferenceNumber("PO-7");
    auto editedLine = reread(*line);
    editedLine->setIsTimeBased(true); // stays in the wrapper until its next save
    editedLine->setNotes("typed");
    editedLine->lineItem()->setName("Renamed");
    // Unsaved changes are confirmed here, so the read below can be shown not to have saved them.
    ASSERT_TRUE(db->context().hasChanges());

    // This read stores the warehouse for the line and its document but must leave the pending
    // edits pending.
    EXPECT_EQ(reread(*line)->warehouseID(), QVariant(first));
    EXPECT_TRUE(db->context().hasChanges()) << "the edits are still to be saved";
    EXPECT_EQ(editor->recipientReferenceNumber(), "PO-7");
    EXPECT_EQ(editedLine->notes(), "typed");

    // What the database holds: the warehouse, none of the edits.
    auto other = openOtherUser();
    ASSERT_TRUE(other);
    // The other context reads both connector map rows by primary key: the document's foreign-ID
    // dictionary and the line's foreign-database one.
    const QVariantMap storedDocument
        = storedDictionary(*other, document->connectorMap()->primaryKey(), "foreignID");
    const QVariantMap storedLine
        = storedDictionary(*other, line->connectorMap()->primaryKey(), "foreignDatabase");
    EXPECT_EQ(storedDocument.value("warehouseID").toLongLong(), first);
    EXPECT_FALSE(storedDocument.contains("recipientReferenceNumber"));
    EXPECT_EQ(storedLine.value("warehouseID").toLongLong(), first);
    EXPECT_FALSE(storedLine.contains("notes"));
    // The host line's name is checked as well, because the rename made in this context must not
    // have reached the database.
    const auto storedHostLine
        = other->objectForEntityNamed(QStringLiteral("LineItem"), line->lineItem()->primaryKey());
    ASSERT_TRUE(storedHostLine);
    EXPECT_NE(storedHostLine->valueForKey("name").toString(), "Renamed");

    // Saved later, the edits and the warehouse are all there.
    ASSERT_TRUE(save());
    // After the save, the warehouse written earlier and the edits stored now sit together in both
    // dictionaries.
    auto saved = reread(*line);
    EXPECT_EQ(saved->objectData().value("warehouseID").toLongLong(), first);
    EXPECT_EQ(saved->notes(), "typed");
    auto savedDocument = ZVBRDocument::initWithEstimate(document->estimate());
    EXPECT_EQ(savedDocument->recipientReferenceNumber(), "PO-7");
    EXPECT_EQ(savedDocument->objectData().value("warehouseID").toLongLong(), first);
}

// Stock totals, statuses and valueForKey all look up the warehouse of lines stored without one.
// None of these reads may store it, either on the line or on its document.
TEST_F(LineStockTest, ListsReportsAndStatusesStoreNoWarehouse)
{
    auto salesOrder = documentOfType(ZVBRDocument::SalesOrder);
    auto reserved = lineOn(salesOrder, "5");
    EXPECT_TRUE(reserved->setReservedQuantity(D("2")));
    auto invoice = documentOfType(ZVBRDocument::Invoice);
    auto pending = lineOn(invoice, "4");
    ASSERT_TRUE(save());
    for (const auto &line : {reserved, pending})
        forgetWarehouses(*line);

    const struct
    {
        const char *name;
        std::function<QVariant()> read;
    } reads[] = {
        {"pending sales",
         [&] { return toVariant(product->pendingSalesQuantityForWarehouseID(first)); }},
        {"reserved stock",
         [&] { return toVariant(product->reservedStockQuantityForWarehouseID(first)); }},
        {"available stock",
         [&] { return toVariant(product->availableStockQuantityForWarehouseID(first)); }},
        {"calculated stock",
         [&] { return toVariant(product->calculatedStockQuantityAtWarehouseID(first)); }},
        {"line status", [&] { return QVariant(reread(*pending)->stockAvailabilityStatus()); }},
        {"document status",
         [&] {
             return QVariant(
                 ZVBRDocument::initWithEstimate(invoice->estimate())->stockAvailabilityStatus());
         }},
        {"line by key", [&] { return reread(*pending)->valueForKey("warehouseID"); }},
        {"document by key",
         [&] {
             return ZVBRDocument::initWithEstimate(invoice->estimate())->valueForKey("warehouseID");
         }},
    };
    // After each read the context must have nothing to save, and neither line nor document may
    // have gained the key.
    for (const auto &r : reads) {
        r.read();
        EXPECT_FALSE(db->context().hasChanges()) << r.name;
        for (const auto &line : {reserved, pending}) {
            EXPECT_FALSE(reread(*line)->objectData().contains("warehouseID")) << r.name;
            EXPECT_FALSE(ZVBRDocument::initWithEstimate(line->lineItem()->estimate())
                             ->objectData()
                             .contains("warehouseID"))
                << r.name;
        }
    }
    // Both lines count in first: the sales order's 5 plus the invoice's 4 give 9 pending, and the
    // order's 2 are reserved.
    EXPECT_EQ(product->pendingSalesQuantityForWarehouseID(first), D("9"));
    EXPECT_EQ(product->reservedStockQuantityForWarehouseID(first), D("2"));
}

// With 12 selling units per buying unit, receiving 4 of 10 adds 4 × 12 = 48 to stock. The 6 buying
// units still pending count as 6 × 12 = 72 on order.
TEST_F(LineStockTest, SupplierOrderReceivesBuyingUnitsAsSellingUnits)
{
    product->setUnitConversionValue(D("12"));
    ASSERT_TRUE(save());
    auto line = lineOfType(ZVBRDocument::SupplierOrder, "10");
    EXPECT_TRUE(line->setFulfilledQuantity(D("4")));
    EXPECT_EQ(stockAt(first), D("48"));
    EXPECT_EQ(line->pendingQuantity(), D("6"));
    EXPECT_EQ(reread(*line)->fulfilledQuantity(), D("4")) << "stored";
    EXPECT_EQ(product->calculatedStockQuantityAtWarehouseID(first), D("48")) << "replayed as it moved";
    EXPECT_EQ(product->pendingSupplierOrderQuantity(), D("72"));

    // Setting the receipt back to 0 takes the 48 out again.
    EXPECT_TRUE(line->setFulfilledQuantity(D("0")));
    EXPECT_EQ(stockAt(first), D("0"));
}

// Stock moves by the difference between the new delivery and the stored one. Delivering 3 takes
// stock to -3, and a repeated 3 from either wrapper moves nothing. Setting 1 from the stale
// wrapper puts 2 back, leaving -1 in stock and 5 - 1 = 4 pending. The stale wrapper must compare
// with what is stored, or it would take 3 more.
TEST_F(LineStockTest, InvoiceDeliversOnceEvenThroughAStaleWrapper)
{
    auto line = lineOfType(ZVBRDocument::Invoice, "5");
    auto stale = reread(*line);
    EXPECT_TRUE(line->setFulfilledQuantity(D("3")));
    EXPECT_EQ(stockAt(first), D("-3")) << "stock may go below 0";
    EXPECT_TRUE(line->setFulfilledQuantity(D("3")));
    EXPECT_TRUE(stale->setFulfilledQuantity(D("3")));
    EXPECT_EQ(stockAt(first), D("-3")) << "the same delivery moves nothing again";
    EXPECT_TRUE(stale->setFulfilledQuantity(D("1")));
    EXPECT_EQ(stockAt(first), D("-1")) << "two put back";
    EXPECT_EQ(product->calculatedStockQuantityAtWarehouseID(first), D("-1"));
    EXPECT_EQ(product->pendingSalesQuantityForWarehouseID(first), D("4"));
}

// A sales order line's delivery is the sum of the invoice lines linked to it, here 4 + 2 = 6,
// which leaves 10 - 6 = 4 pending.
TEST_F(LineStockTest, SalesOrderCountsItsInvoiceLinesAndCapsTheReservation)
{
    auto order = lineOfType(ZVBRDocument::SalesOrder, "10");
    auto invoice = documentOfType(ZVBRDocument::Invoice);
    for (const char *units : {"4", "2"})
        order->addToInvoiceLineItemIDs(lineOn(invoice, units)->lineItemID());
    ASSERT_TRUE(save());
    EXPECT_EQ(order->fulfilledQuantity(), D("6"));
    EXPECT_EQ(order->pendingQuantity(), D("4"));
    // Setting a delivery on a sales order is accepted, but it moves no stock and stores nothing.
    EXPECT_TRUE(order->setFulfilledQuantity(D("8")));
    EXPECT_EQ(stockAt(first), D("0")) << "a sales order moves no stock";
    EXPECT_EQ(reread(*order)->fulfilledQuantity(), D("6")) << "still its invoice lines";

    // A reservation is stored clamped between 0 and the 4 pending, so 7 becomes 4 and -2 becomes
    // 0.
    const struct
    {
        const char *name;
        const char *set;
        const char *stored;
        const char *read;
    } cases[] = {
        {"within the pending quantity", "3", "3", "3"},
        {"above it", "7", "4", "4"},
        {"negative", "-2", "0", "0"},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(order->setReservedQuantity(D(c.set)));
        auto line = reread(*order);
        EXPECT_EQ(decimalFromVariant(line->objectData().value("reservedQuantity")), D(c.stored)) << c.name;
        EXPECT_EQ(line->reservedQuantity(), D(c.read)) << c.name;
    }

    // A reservation stored earlier reads capped, and stays stored as it was.
    QVariantMap data = order->objectData();
    // A raw 7 written around the setter reads back as 4 and counts as 4 in the product total,
    // while the stored value stays 7.
    data.insert("reservedQuantity", QVariant::fromValue(qint64(7)));
    ASSERT_TRUE(setZvbrJSONDictionaryForForeignDatabase(*order->connectorMap(), data));
    ASSERT_TRUE(save());
    auto line = reread(*order);
    EXPECT_EQ(line->reservedQuantity(), D("4"));
    EXPECT_EQ(reread(*order)->objectData().value("reservedQuantity").toLongLong(), 7);
    EXPECT_EQ(product->totalReservedQuantity(), D("4"));

    // A copy read before 2 more were invoiced reserves no more than is left to deliver now.
    auto stale = reread(*order);
    order->addToInvoiceLineItemIDs(lineOn(invoice, "2")->lineItemID());
    ASSERT_TRUE(save());
    // After the third invoice line, 10 - 8 = 2 are pending, so the stale wrapper's 4 is stored as
    // 2. The cap follows the stored invoice lines, not the ones the wrapper read.
    EXPECT_TRUE(stale->setReservedQuantity(D("4")));
    EXPECT_EQ(decimalFromVariant(reread(*order)->objectData().value("reservedQuantity")), D("2"));
}

// What an invoice line may deliver: the warehouse's available stock (on hand less every
// reservation) with its own order's reservation added back, before anything is cut at 0.
TEST_F(LineStockTest, StockReservedForTheOrderIsAvailableToItsInvoiceInTheSameWarehouse)
{
    // Traced by case, available is first's stock, less first's reservations, plus the order's own
    // reservation when it sits in first. With 0 on hand and 3 reserved that gives 0 - 3 + 3 = 0.
    // With 5 on hand it gives 5, so all 4 pending are delivered and 1 is left. With the order in
    // second, first's 3 all count and 3 are delivered.
    const struct
    {
        const char *name;
        const char *onHand;
        qint64 orderWarehouse;
        const char *reserved;
        const char *available;
        const char *fulfilled;
        const char *stockAfter;
    } cases[] = {
        {"nothing on hand, 3 reserved: the order's 3 are missing", "0", first, "3", "0", "0", "0"},
        {"2 on hand, 3 reserved", "2", first, "3", "2", "2", "0"},
        {"5 on hand, 3 reserved: enough for the 4 pending", "5", first, "3", "5", "4", "1"},
        {"oversold, nothing reserved", "-2", first, "0", "-2", "0", "-2"},
        {"3 on hand here, 3 reserved in another warehouse", "3", second, "3", "3", "3", "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        product->setStockForWarehouseID(first, D(c.onHand));
        // Second holds as much stock as the case reserves. The invoice line is in first, so only
        // first's stock is checked after the delivery.
        product->setStockForWarehouseID(second, D(c.reserved));
        ASSERT_TRUE(product->saveToConnectorMap());
        auto orderDocument = documentOfType(ZVBRDocument::SalesOrder);
        orderDocument->setWarehouseID(c.orderWarehouse);
        auto order = lineOn(orderDocument, "10");
        EXPECT_TRUE(order->setReservedQuantity(D(c.reserved)));
        auto invoiceLine = lineOfType(ZVBRDocument::Invoice, "4");
        // Linking the invoice line to the order is what lets the order's reservation be added
        // back.
        invoiceLine->setParentSalesOrderLineItemID(order->lineItemID());
        ASSERT_TRUE(save());

        EXPECT_EQ(invoiceLine->availableStockQuantity(), D(c.available));
        // The delivery is the smaller of available and pending, and it is nothing when available
        // is 0 or below.
        EXPECT_TRUE(invoiceLine->fulfillAvailableStock());
        EXPECT_EQ(reread(*invoiceLine)->fulfilledQuantity(), D(c.fulfilled));
        EXPECT_EQ(stockAt(first), D(c.stockAfter));
        // The next case starts without this one's reservation.
        EXPECT_TRUE(order->setReservedQuantity(D("0")));
        ASSERT_TRUE(save());
    }
}

// Moving a line with delivered stock asks for confirmation. OK moves the stock with the line,
// while Cancel leaves both where they were and returns false. At 2 selling units per buying unit,
// a supplier order's 5 received show as 10 in the new warehouse, and an invoice's 5 delivered show
// as -5.
TEST_F(LineStockTest, ChangingTheWarehouseMovesFulfilledStockAfterConfirmation)
{
    product->setUnitConversionValue(D("2"));
    ASSERT_TRUE(save());
    const struct
    {
        const char *name;
        unsigned type;
        int button; // -1: no alert expected
        const char *fulfilled;
        const char *oldStock;
        const char *newStock;
        bool moved;
    } cases[] = {
        {"invoice, OK", ZVBRDocument::Invoice, 0, "5", "0", "-5", true},
        {"invoice, Cancel", ZVBRDocument::Invoice, 1, "5", "-5", "0", false},
        {"supplier order, OK", ZVBRDocument::SupplierOrder, 0, "5", "0", "10", true},
        {"invoice, nothing fulfilled", ZVBRDocument::Invoice, -1, "0", "0", "0", true},
    };
    for (const auto &c : cases) {
        // Each case starts from empty stock data, so the warehouse figures are the case's own.
        product->setStockData({});
        ASSERT_TRUE(save());
        auto line = lineOfType(c.type, "5");
        ASSERT_TRUE(line->setFulfilledQuantity(D(c.fulfilled)));
        ScriptedInteraction script;
        // The button is queued before the call that raises the alert. Case -1 queues nothing
        // because no alert comes.
        if (c.button >= 0)
            script.pressButton(c.button);
        EXPECT_EQ(line->setWarehouseID(second), c.moved) << c.name;
        EXPECT_EQ(stockAt(first), D(c.oldStock)) << c.name;
        EXPECT_EQ(stockAt(second), D(c.newStock)) << c.name;
        EXPECT_EQ(reread(*line)->warehouseID(), QVariant(c.moved ? second : first)) << c.name;
        EXPECT_EQ(script.alerts().size(), c.button >= 0 ? 1 : 0) << c.name;
        if (c.button >= 0) {
            const auto alert = script.alerts().at(0).alert;
            EXPECT_EQ(alert.messageText, "Vendamo") << c.name;
            EXPECT_TRUE(alert.informativeText.startsWith(c.type == ZVBRDocument::Invoice ? "Existing fulfilled stock"
                                                                                          : "Existing received stock"))
                << c.name;
        }
        // Setting the warehouse the line is already in is refused, with no alert.
        EXPECT_FALSE(line->setWarehouseID(line->warehouseID())) << c.name << ": the same warehouse";
    }
}

// Fulfillment and availability statuses are compared as plain ints, with the case names giving
// their meaning. The same availability must also come back through valueForKey.
TEST_F(LineStockTest, Statuses)
{
    product->setStockForWarehouseID(first, D("0"));
    const struct
    {
        const char *name;
        unsigned type;
        const char *units;
        const char *fulfilled;
        const char *stock;
        int fulfillment;
        int availability;
    } cases[] = {
        {"nothing fulfilled, some stock", ZVBRDocument::Invoice, "5", "0", "2", 0, 2},
        {"nothing fulfilled, no stock", ZVBRDocument::Invoice, "5", "0", "0", 0, 1},
        {"enough stock", ZVBRDocument::Invoice, "5", "0", "5", 0, 3},
        {"part fulfilled", ZVBRDocument::Invoice, "5", "2", "5", 1, 3},
        {"over-fulfilled", ZVBRDocument::Invoice, "5", "6", "1", 2, 3},
        {"no units", ZVBRDocument::Invoice, "0", "0", "5", 3, 0},
        {"supplier order", ZVBRDocument::SupplierOrder, "5", "5", "5", 2, 0},
    };
    for (const auto &c : cases) {
        auto line = lineOfType(c.type, c.units);
        ASSERT_TRUE(line->setFulfilledQuantity(D(c.fulfilled)));
        // Stock is set after the delivery, so it overwrites the delivery's own movement and the
        // status sees the case's stock.
        product->setStockForWarehouseID(first, D(c.stock));
        ASSERT_TRUE(save());
        EXPECT_EQ(line->stockFulfillmentStatus(), c.fulfillment) << c.name;
        EXPECT_EQ(line->stockAvailabilityStatus(), c.availability) << c.name;
        EXPECT_EQ(line->valueForKey("stockAvailabilityStatus").toInt(), c.availability) << c.name;
    }
}
