#include "DocumentsFixture.h"

#include "DLPObjectContext.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "GWEstimate+ZVBR.h"
#include "GWEstimate.h"
#include "GWLineItem.h"
#include "MCUserDefaults.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"

namespace {

class EstimateCategoryTest : public DocumentsFixture
{
protected:
    void setLegacyEntry(const GWEstimate &estimate, const QVariantMap &entry)
    {
        QVariantMap legacy = db->context().userDefaults().dictionaryForKey(ZVBREstimateDataDefaultsKey);
        legacy.insert(QString::number(estimate.estimateID().toLongLong()), entry);
        ASSERT_TRUE(db->context().userDefaults().setDictionary(legacy, ZVBREstimateDataDefaultsKey));
    }
    QVariantMap legacyEntry(const GWEstimate &estimate) const
    {
        return db->context()
            .userDefaults()
            .dictionaryForKey(ZVBREstimateDataDefaultsKey)
            .value(QString::number(estimate.estimateID().toLongLong()))
            .toMap();
    }
};

const QVariantMap LegacyData{{"typeCode", 2}, {"status", "sent"}, {"recipientReferenceNumber", "PO-9"}};

} // namespace

TEST_F(EstimateCategoryTest, NoRowAndNoLegacyEntry)
{
    auto estimate = newEstimate();
    EXPECT_TRUE(zvbrObjectData(*estimate).isEmpty());
    EXPECT_EQ(dataRowCount(*estimate), 1) << "the row is created";
    EXPECT_TRUE(db->context().hasChanges()) << "and not saved";
}

TEST_F(EstimateCategoryTest, EmptyRowTakesTheLegacyEntry)
{
    for (const char *text : {"{}", "", "not json"}) {
        auto estimate = newEstimate();
        zvbrConnectorMap(*estimate)->setForeignID(QString::fromLatin1(text));
        ASSERT_TRUE(save());
        setLegacyEntry(*estimate, LegacyData);

        EXPECT_EQ(zvbrObjectData(*estimate), LegacyData) << text;
        EXPECT_FALSE(db->context().hasChanges()) << text << ": saved";
        EXPECT_EQ(zvbrJSONDictionaryForForeignID(*zvbrConnectorMap(*estimate)), LegacyData) << text;
        EXPECT_EQ(legacyEntry(*estimate), LegacyData) << text << ": the legacy entry stays";
        EXPECT_EQ(zvbrDocument(estimate)->documentTypeCode(), 2u) << text;
    }
}

TEST_F(EstimateCategoryTest, StoredDataWinsOverTheLegacyEntry)
{
    setLegacyEntry(*db->estimate, LegacyData);
    EXPECT_EQ(zvbrObjectData(*db->estimate).value("typeCode").toLongLong(), 1);
}

TEST_F(EstimateCategoryTest, ClearingBringsTheLegacyEntryBack)
{
    setLegacyEntry(*db->estimate, LegacyData);
    ASSERT_TRUE(setZvbrObjectData(*db->estimate, std::nullopt));
    EXPECT_TRUE(db->estimateData->foreignID().isEmpty());
    EXPECT_EQ(zvbrObjectData(*db->estimate), LegacyData);
}

TEST_F(EstimateCategoryTest, LineItemData)
{
    EXPECT_TRUE(zvbrLineItemData(*db->estimate).isEmpty());
    EXPECT_FALSE(zvbrObjectData(*db->estimate).contains("lineItemData")) << "not stored by reading";
    ASSERT_TRUE(setZvbrLineItemData(*db->estimate, {{"a", 1}}));
    EXPECT_FALSE(db->context().hasChanges());
    EXPECT_EQ(zvbrLineItemData(*db->estimate), (QVariantMap{{"a", 1}}));
    EXPECT_EQ(zvbrObjectData(*db->estimate).value("typeCode").toLongLong(), 1) << "the rest of the data stays";
}

TEST_F(EstimateCategoryTest, DocumentsAndLines)
{
    auto first = zvbrDocument(db->estimate);
    auto second = zvbrDocument(db->estimate);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->estimate(), second->estimate());

    EXPECT_TRUE(zvbrLineItems(*newEstimate()).isEmpty());
    EXPECT_EQ(zvbrLineItemsByProductGrouping(db->estimate).size(), 1) << "both sample lines are ungrouped";
    auto lines = zvbrExtendedLineItems(db->estimate);
    ASSERT_EQ(lines.size(), 2);
    lines[0]->setLineItemOrder(5);
    lines[1]->setLineItemOrder(-1);
    const auto ordered = zvbrLineItems(*db->estimate);
    ASSERT_EQ(ordered.size(), 2);
    EXPECT_EQ(ordered[0], lines[1]->lineItem());
    EXPECT_EQ(ordered[1], lines[0]->lineItem());
}
