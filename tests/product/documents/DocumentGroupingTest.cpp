/*
 * Checks how an invoice's lines are grouped and priced by product grouping, and how the extra
 * usage-fee line follows a percentage from a static provider. SetUp saves a grouping before
 * handing its ID to the sample product. Lines made from that product therefore fall in the
 * grouping, while custom lines fall in none. Because the provider is static, TearDown resets it
 * after each test.
 */
#include "DocumentsFixture.h"

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWEstimate.h"
#include "KeyValueCoding.h"
#include "MCUserDefaults.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRProductGrouping.h"
#include "ZVBRProductService.h"

namespace {

// Parses a decimal literal; every call in this file passes a well-formed number.
Decimal D(const char *text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

class DocumentGroupingTest : public DocumentsFixture
{
protected:
    void SetUp() override
    {
        DocumentsFixture::SetUp();
        document = ZVBRDocument::initWithEstimate(newEstimate());
        document->setDocumentTypeCode(ZVBRDocument::Invoice);
        grouping.setName(QStringLiteral("Hardware"));
        // The grouping is saved first so that groupingID() has a value to hand to the product
        // below.
        ASSERT_TRUE(grouping.saveChanges());
        product = ZVBRProductService::initWithProductService(db->product);
        product->setProductGroupingID(grouping.groupingID());
        // The selling unit is what unitsString appends, giving "2 box" for two units.
        product->setSellingUnit(QStringLiteral("box"));
        ASSERT_TRUE(save());
    }
    void TearDown() override
    {
        // The usage-fee test registers a lambda that captures a local by reference; resetting the
        // static provider here keeps it from being called once that local is gone.
        ZVBRDocument::setBaseUsageRateProvider({});
        DocumentsFixture::TearDown();
    }

    std::shared_ptr<ZVBRDocument> document;
    ZVBRProductGrouping grouping;
    std::shared_ptr<ZVBRProductService> product;
};

} // namespace

TEST_F(DocumentGroupingTest, LinesByProductGroupingWithMiscellaneousLast)
{
    EXPECT_TRUE(document->lineItemsByProductGrouping().isEmpty());
    // The custom line keeps its default of one unit, so it totals 1 × 5 = 5 and belongs to no
    // grouping.
    auto custom = ZVBRLineItem::createCustomLineItemForDocument(document);
    custom->setSalePrice(D("5"));
    auto grouped = ZVBRLineItem::createLineItemForDocument(document, product);
    grouped->setUnits(D("2"));
    grouped->setSalePrice(D("10"));
    ASSERT_TRUE(save());

    // Grouped: 2 × 10 = 20 under Hardware; ungrouped: 5 under Miscellaneous, which comes after the
    // named groups.
    const QVariantList groups = document->lineItemsByProductGrouping();
    ASSERT_EQ(groups.size(), 2);
    const QVariantMap first = groups[0].toMap();
    EXPECT_EQ(first.value("name"), "Hardware");
    EXPECT_EQ(first.value("lineItems").toList().size(), 1);
    EXPECT_EQ(*decimalFromVariant(first.value("total")), D("20"));
    EXPECT_EQ(KVC::valueForKeyPath(first, "grouping.name"), "Hardware");
    const QVariantMap last = groups[1].toMap();
    EXPECT_EQ(last.value("name"), "Miscellaneous");
    EXPECT_FALSE(last.contains("grouping"));
    EXPECT_EQ(*decimalFromVariant(last.value("total")), D("5"));
    EXPECT_FALSE(last.value("totalString").toString().isEmpty());

    EXPECT_EQ(grouped->unitsString(), "2 box");
    EXPECT_EQ(custom->unitsString(), "1");
    EXPECT_EQ(*decimalFromVariant(KVC::valueForKey(KVC::wrap(grouped), "total")), D("20"));
    EXPECT_EQ(document->subtotal(), D("25"));
    EXPECT_EQ(KVC::valueForKey(KVC::wrap(document), "subtotal").value<Decimal>().toString(), "25");
    // Only the grouped line counts here, so the custom line's 5 is left out of the 20.
    EXPECT_EQ(document->subtotalInPrimaryCurrencyForProductGrouping(grouping), D("20"));
}

TEST_F(DocumentGroupingTest, UsageFeeLineFollowsThePercentage)
{
    // Listing the grouping's ID under this defaults key is what makes lines of that grouping
    // subject to the usage rate.
    ASSERT_TRUE(db->context().userDefaults().setArray({QVariant::fromValue(*grouping.groupingID())},
                                                      "ZVBRRightsUsageProductGroupingData"));
    auto grouped = ZVBRLineItem::createLineItemForDocument(document, product);
    grouped->setUnits(D("1"));
    grouped->setSalePrice(D("200"));
    ASSERT_TRUE(save());
    EXPECT_TRUE(grouped->isBURApplicable());
    EXPECT_EQ(document->subtotalForBURApplicableLineItems(), D("200"));

    Decimal percentage = D("12.5");
    // Capturing percentage by reference lets the later assignments change the rate without
    // registering the provider again.
    ZVBRDocument::setBaseUsageRateProvider([&](const std::shared_ptr<GWEstimate> &) { return percentage; });
    auto feeName = [&]() {
        for (const auto &line : document->lineItems()) {
            if (line->isAdditionalBUR())
                return line->name() + " " + line->salePrice().toString();
        }
        return QString();
    };
    document->refreshAdditionalBURLineItems();
    // 12.5 % of the 200 base gives the fee of 25.
    EXPECT_EQ(feeName(), "Additional Usage Fees 25");
    document->refreshAdditionalBURLineItems();
    // A second refresh updates the existing fee line rather than adding one: the product line plus
    // one fee line.
    EXPECT_EQ(document->lineItems().size(), 2) << "one fee line only";

    // A zero rate removes the fee line instead of leaving one priced at 0.
    percentage = Decimal(0);
    document->refreshAdditionalBURLineItems();
    EXPECT_TRUE(feeName().isEmpty());

    percentage = D("10");
    document->setDocumentTypeCode(ZVBRDocument::Quote);
    document->refreshAdditionalBURLineItems();
    EXPECT_TRUE(feeName().isEmpty()) << "a quote never gets one";
}
