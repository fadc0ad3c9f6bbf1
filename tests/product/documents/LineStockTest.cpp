#include "DocumentsFixture.h"

#include "Decimal.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "GWEstimate.h"
#include "GWLineItem.h"
#include "ScriptedInteraction.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRProductService.h"
#include "ZVBRWarehouse.h"

#include <functional>

namespace {

Decimal D(const char *text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

class LineStockTest : public DocumentsFixture
{
protected:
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
    void enableStockControl(bool enabled)
    {
        ASSERT_TRUE(plugin->setSupplierOrdersEnabled(enabled));
        ASSERT_TRUE(plugin->setStockControlEnabled(enabled));
    }
    std::shared_ptr<ZVBRDocument> documentOfType(unsigned type)
    {
        auto document = ZVBRDocument::initWithEstimate(newEstimate());
        document->setDocumentTypeCode(type);
        return document;
    }
    std::shared_ptr<ZVBRLineItem> lineOn(const std::shared_ptr<ZVBRDocument> &document, const char *units)
    {
        auto line = ZVBRLineItem::createLineItemForDocument(document, product);
        EXPECT_TRUE(line);
        line->setUnits(D(units));
        EXPECT_TRUE(save());
        return line;
    }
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
    Decimal stockAt(qint64 warehouse) const
    {
        return ZVBRProductService::initWithProductService(db->product)->stockQuantityAtWarehouseID(warehouse);
    }

    std::shared_ptr<ZVBRProductService> product;
    qint64 first = 0;
    qint64 second = 0;
};

} // namespace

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
        line->setReservedQuantity(D("2"));
        EXPECT_FALSE(line->setWarehouseID(second)) << c.name;
        const QVariantMap stored = reread(*line)->objectData();
        for (const char *key : {"fulfilledQuantity", "reservedQuantity", "warehouseID"})
            EXPECT_FALSE(stored.contains(QLatin1String(key))) << c.name << ": " << key;
        c.turnOn();
        ASSERT_TRUE(save());
    }
    EXPECT_EQ(stockAt(first), D("0"));

    // A line on a quote, or without a product, never takes part.
    auto quoteLine = lineOfType(ZVBRDocument::Quote, "5");
    EXPECT_FALSE(quoteLine->requiresStockControl());
    auto custom = ZVBRLineItem::createCustomLineItemForDocument(documentOfType(ZVBRDocument::Invoice));
    EXPECT_FALSE(custom->requiresStockControl());
}

TEST_F(LineStockTest, TheWarehouseComesFromTheDocumentAndStaysOnceStockMovesInIt)
{
    product->setUnitConversionValue(D("2"));
    ASSERT_TRUE(save());
    const struct
    {
        const char *name;
        unsigned type;
        std::function<void(ZVBRLineItem &)> use;
        const char *stockInFirst; // after the use
    } cases[] = {
        {"invoice delivered", ZVBRDocument::Invoice, [](ZVBRLineItem &l) { l.setFulfilledQuantity(D("2")); }, "-2"},
        {"supplier order received", ZVBRDocument::SupplierOrder,
         [](ZVBRLineItem &l) { l.setFulfilledQuantity(D("2")); }, "4"},
        {"sales order reserved", ZVBRDocument::SalesOrder, [](ZVBRLineItem &l) { l.setReservedQuantity(D("2")); },
         "0"},
        {"set to the warehouse it reads", ZVBRDocument::Invoice, [&](ZVBRLineItem &l) { l.setWarehouseID(first); },
         "0"},
    };
    for (const auto &c : cases) {
        product->setStockData({});
        ASSERT_TRUE(save());
        // The document has no warehouse of its own: it reads the default one.
        auto document = documentOfType(c.type);
        auto line = lineOn(document, "5");
        auto untouched = lineOn(document, "5");
        EXPECT_EQ(line->warehouseID(), QVariant(first)) << c.name;
        EXPECT_EQ(line->valueForKey("warehouseID"), QVariant(first)) << c.name;
        EXPECT_FALSE(reread(*line)->objectData().contains("warehouseID")) << c.name << ": a read stores nothing";
        EXPECT_FALSE(ZVBRDocument::initWithEstimate(document->estimate())->objectData().contains("warehouseID"))
            << c.name << ": nor for the document";

        c.use(*line);
        ASSERT_TRUE(save());
        EXPECT_EQ(stockAt(first), D(c.stockInFirst)) << c.name;
        EXPECT_EQ(reread(*line)->objectData().value("warehouseID").toLongLong(), first) << c.name << ": stored";
        EXPECT_EQ(ZVBRDocument::initWithEstimate(document->estimate())->objectData().value("warehouseID").toLongLong(),
                  first)
            << c.name << ": the document keeps it too";

        // The document moves to another warehouse: what is already in the first stays there,
        // a line that holds nothing yet goes with the document.
        document->setWarehouseID(second);
        ASSERT_TRUE(save());
        EXPECT_EQ(reread(*line)->warehouseID(), QVariant(first)) << c.name;
        EXPECT_EQ(reread(*untouched)->warehouseID(), QVariant(second)) << c.name;
    }
}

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

    EXPECT_TRUE(line->setFulfilledQuantity(D("0")));
    EXPECT_EQ(stockAt(first), D("0"));
}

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

TEST_F(LineStockTest, SalesOrderCountsItsInvoiceLinesAndCapsTheReservation)
{
    auto order = lineOfType(ZVBRDocument::SalesOrder, "10");
    auto invoice = documentOfType(ZVBRDocument::Invoice);
    for (const char *units : {"4", "2"})
        order->addToInvoiceLineItemIDs(lineOn(invoice, units)->lineItemID());
    ASSERT_TRUE(save());
    EXPECT_EQ(order->fulfilledQuantity(), D("6"));
    EXPECT_EQ(order->pendingQuantity(), D("4"));
    EXPECT_TRUE(order->setFulfilledQuantity(D("8")));
    EXPECT_EQ(stockAt(first), D("0")) << "a sales order moves no stock";
    EXPECT_EQ(reread(*order)->fulfilledQuantity(), D("6")) << "still its invoice lines";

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
        order->setReservedQuantity(D(c.set));
        auto line = reread(*order);
        EXPECT_EQ(decimalFromVariant(line->objectData().value("reservedQuantity")), D(c.stored)) << c.name;
        EXPECT_EQ(line->reservedQuantity(), D(c.read)) << c.name;
    }

    // A reservation stored earlier reads capped, and stays stored as it was.
    QVariantMap data = order->objectData();
    data.insert("reservedQuantity", QVariant::fromValue(qint64(7)));
    ASSERT_TRUE(setZvbrJSONDictionaryForForeignDatabase(*order->connectorMap(), data));
    ASSERT_TRUE(save());
    auto line = reread(*order);
    EXPECT_EQ(line->reservedQuantity(), D("4"));
    EXPECT_EQ(reread(*order)->objectData().value("reservedQuantity").toLongLong(), 7);
    EXPECT_EQ(product->totalReservedQuantity(), D("4"));
}

// What an invoice line may deliver: the warehouse's available stock (on hand less every
// reservation) with its own order's reservation added back, before anything is cut at 0.
TEST_F(LineStockTest, StockReservedForTheOrderIsAvailableToItsInvoiceInTheSameWarehouse)
{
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
        product->setStockForWarehouseID(second, D(c.reserved));
        ASSERT_TRUE(product->saveToConnectorMap());
        auto orderDocument = documentOfType(ZVBRDocument::SalesOrder);
        orderDocument->setWarehouseID(c.orderWarehouse);
        auto order = lineOn(orderDocument, "10");
        order->setReservedQuantity(D(c.reserved));
        auto invoiceLine = lineOfType(ZVBRDocument::Invoice, "4");
        invoiceLine->setParentSalesOrderLineItemID(order->lineItemID());
        ASSERT_TRUE(save());

        EXPECT_EQ(invoiceLine->availableStockQuantity(), D(c.available));
        EXPECT_TRUE(invoiceLine->fulfillAvailableStock());
        EXPECT_EQ(reread(*invoiceLine)->fulfilledQuantity(), D(c.fulfilled));
        EXPECT_EQ(stockAt(first), D(c.stockAfter));
        // The next case starts without this one's reservation.
        order->setReservedQuantity(D("0"));
        ASSERT_TRUE(save());
    }
}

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
        product->setStockData({});
        ASSERT_TRUE(save());
        auto line = lineOfType(c.type, "5");
        ASSERT_TRUE(line->setFulfilledQuantity(D(c.fulfilled)));
        ScriptedInteraction script;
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
        EXPECT_FALSE(line->setWarehouseID(line->warehouseID())) << c.name << ": the same warehouse";
    }
}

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
        product->setStockForWarehouseID(first, D(c.stock));
        ASSERT_TRUE(save());
        EXPECT_EQ(line->stockFulfillmentStatus(), c.fulfillment) << c.name;
        EXPECT_EQ(line->stockAvailabilityStatus(), c.availability) << c.name;
        EXPECT_EQ(line->valueForKey("stockAvailabilityStatus").toInt(), c.availability) << c.name;
    }
}
