/*
 * Tests the stored record behind a document line: refusing to delete lines whose stock has moved,
 * the activity date kept in whole seconds, the serial-number text, the data row made on the first
 * write, and how two wrappers of one line merge their writes. Each test changes a line through one
 * wrapper and checks the result through a fresh wrapper from reread, so what it asserts is what
 * was stored.
 */
#include "DocumentModelFixture.h"

#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "GWEstimate.h"
#include "ReferenceDate.h"
#include "ScriptedInteraction.h"

namespace {

using Doc = ZVBRDocument;

class LineRecordTest : public DocumentModelFixture
{
};

} // namespace

// Invoice and supplier order lines with 2 of 5 delivered must be refused with one alert and leave
// every record count as it was. The sales order line, with nothing delivered, is deleted.
TEST_F(LineRecordTest, LinesThatMovedStockAreNotDeleted)
{
    enableStockControl(true);
    const struct
    {
        unsigned type;
        bool refused;
    } cases[] = {
        {Doc::Invoice, true},
        {Doc::SupplierOrder, true},
        {Doc::SalesOrder, false},
    };
    for (const auto &c : cases) {
        auto document = documentOfType(c.type);
        auto line = productLine(document, "5");
        if (c.type != Doc::SalesOrder) {
            ASSERT_TRUE(line->setFulfilledQuantity(D("2"))) << c.type;
        }
        ASSERT_TRUE(save());
        const auto before = recordCounts();
        {
            ScriptedInteraction script;
            // The acknowledgement is queued before the call because the alert is raised inside
            // deleteLineItem.
            if (c.refused)
                script.acknowledge();
            EXPECT_EQ(line->deleteLineItem(), !c.refused) << c.type;
            if (c.refused) {
                ASSERT_EQ(script.alerts().size(), 1) << c.type;
                EXPECT_EQ(script.alerts().first().alert.messageText, "Vendamo");
                EXPECT_EQ(script.alerts().first().alert.informativeText, "Unable to delete line item with received stock.");
                EXPECT_EQ(recordCounts(), before) << c.type;
            } else {
                // Entry 1 of the counts is taken as the line-item count, so exactly one line item
                // must be gone.
                EXPECT_EQ(countOf("LineItem"), before.at(1) - 1) << c.type;
                EXPECT_TRUE(reread(*document)->lineItems().isEmpty()) << c.type;
            }
        }
        if (!c.refused)
            continue;
        // Still refused with stock control turned off: the stock has moved all the same.
        enableStockControl(false);
        {
            ScriptedInteraction script;
            script.acknowledge();
            // The check runs on a fresh wrapper, so the refusal comes from the stored delivery.
            EXPECT_FALSE(reread(*line)->deleteLineItem()) << c.type;
        }
        enableStockControl(true);
        // Nothing delivered any more: deleted.
        ASSERT_TRUE(reread(*line)->setFulfilledQuantity(D("0")));
        EXPECT_TRUE(reread(*line)->deleteLineItem()) << c.type;
        EXPECT_EQ(countOf("LineItem"), before.at(1) - 1) << c.type;
    }
}

// Dates are stored in whole seconds from the reference epoch, cut toward zero: 90.9 s after it
// reads back as 90 s, and 1.5 s before it reads back as 1 s before. A stored value equal to the
// epoch reads as no date, while setting no date removes the key.
TEST_F(LineRecordTest, DerivedActivityDateInWholeSeconds)
{
    auto line = customLine(documentOfType(Doc::Invoice), "10");
    const QDateTime epoch = ReferenceDate::epoch();
    const struct
    {
        const char *name;
        QDateTime date;
        bool stored;
        QDateTime readBack;
    } cases[] = {
        {"the epoch reads as none", epoch, true, QDateTime()},
        {"a fraction is cut off", epoch.addMSecs(90'900), true, epoch.addSecs(90)},
        {"before the epoch, toward zero", epoch.addMSecs(-1'500), true, epoch.addSecs(-1)},
        {"none removes the key", QDateTime(), false, QDateTime()},
    };
    for (const auto &c : cases) {
        line->setDerivedActivityDate(c.date);
        auto stored = reread(*line);
        EXPECT_EQ(stored->objectData().contains("derivedActivityDate"), c.stored) << c.name;
        EXPECT_EQ(stored->derivedActivityDate(), c.readBack) << c.name;
    }
}

TEST_F(LineRecordTest, SerialNumberDisplayString)
{
    auto line = customLine(documentOfType(Doc::Invoice), "10");
    EXPECT_TRUE(line->serialNumberDisplayString().isNull());
    // Entries without a serialNumber are left out, and a comment follows its number after " - ".
    // The entries are joined by newlines, and with none left the result is null.
    line->setSerialNumberData({QVariantMap{{"serialNumber", "A1"}},
                               QVariantMap{{"serialNumber", "B2"}, {"comment", "boxed"}},
                               QVariantMap{{"comment", "no number"}}});
    EXPECT_EQ(reread(*line)->serialNumberDisplayString(), "A1\nB2 - boxed");
    line->setSerialNumberData({QVariantMap{{"comment", "no number"}}});
    EXPECT_TRUE(reread(*line)->serialNumberDisplayString().isNull());
}

// A stored line without a data row (made outside this program) reads as an empty dictionary:
// wrapping it makes no row and saves nothing; its first write makes the one row.
TEST_F(LineRecordTest, FirstWriteMakesOneDataRow)
{
    auto document = documentOfType(Doc::Quote);
    // A bare line item created straight in the context has no connector map row, like one made
    // outside this program.
    auto host = db->context().create<GWLineItem>(QStringLiteral("LineItem"));
    document->estimate()->addToLineItems(host);
    ASSERT_TRUE(save());
    EXPECT_TRUE(host->connectorMaps().isEmpty());
    auto line = ZVBRLineItem::initWithLineItem(host);
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->objectData().isEmpty());
    EXPECT_TRUE(host->connectorMaps().isEmpty()) << "wrapping makes no row";
    EXPECT_FALSE(db->context().hasChanges()) << "nor leaves anything to save";

    // The first write through the wrapper is what creates the row, and this save stores it
    // together with the line.
    line->setNotes(QStringLiteral("cut to length on site"));
    ASSERT_TRUE(save());
    ASSERT_EQ(host->connectorMaps().size(), 1);
    const auto row = host->connectorMaps().first();
    // The row ties back to its line by entity type, app name and the line item ID as a string.
    EXPECT_EQ(row->foreignEntityType(), "LineItem");
    EXPECT_EQ(row->foreignAppName(), "ZVBR");
    EXPECT_EQ(row->foreignID(), host->lineItemID().toString());
    EXPECT_TRUE(row->connectorMapID().isValid()) << "saved with the write";
    const auto again = ZVBRLineItem::initWithLineItem(host);
    EXPECT_EQ(host->connectorMaps().size(), 1) << "wrapping again reuses the row";
    EXPECT_EQ(again->notes(), "cut to length on site");
}

// Both wrappers read the same stored line. Each write stores only the key its own wrapper changed,
// so the early notes survive the late freight. When both change freight, the last write, 5, is
// what is read.
TEST_F(LineRecordTest, OfTwoWrappersEachKeepsItsOwnChangeAndTheLaterWinsAKeyBothChanged)
{
    auto line = customLine(documentOfType(Doc::Quote), "10");
    auto early = reread(*line);
    auto late = reread(*line);
    early->setNotes(QStringLiteral("from the early wrapper"));
    late->setFreight(D("3"));
    auto stored = reread(*line);
    EXPECT_EQ(stored->freight(), D("3"));
    EXPECT_EQ(stored->notes(), QStringLiteral("from the early wrapper")) << "the later write carries only its own key";

    early->setFreight(D("4"));
    late->setFreight(D("5"));
    EXPECT_EQ(reread(*line)->freight(), D("5"));
}
