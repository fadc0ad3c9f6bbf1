/*
 * Tests the estimate category helpers that read and write an estimate's ZVBR data. That data is a
 * JSON map kept in the foreignID of the estimate's connector-map row, with a per-estimate entry in
 * user defaults used when the row holds no data. The fixture adds helpers that write and read that
 * defaults entry, keyed by the estimate ID as a decimal string. storedInDatabase reads foreignID
 * straight from the database, which lets a test tell saved state apart from in-memory state. The
 * tests expect reads to create no row and leave no pending change, category writes to leave the
 * context saved, and a write to keep a document wrapper's unsaved change.
 */
#include "DocumentsFixture.h"

#include "DLPObjectContext.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "GWEstimate+ZVBR.h"
#include "GWEstimate.h"
#include "GWLineItem.h"
#include "Json.h"
#include "MCUserDefaults.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"

#include <functional>

namespace {

class EstimateCategoryTest : public DocumentsFixture
{
protected:
    // Rewrites the whole defaults dictionary with this estimate's entry added or replaced. An
    // ASSERT inside this void helper only returns from the helper, so the calling test carries on
    // after a failed write.
    void setLegacyEntry(const GWEstimate &estimate, const QVariantMap &entry)
    {
        QVariantMap legacy = db->context().userDefaults().dictionaryForKey(ZVBREstimateDataDefaultsKey);
        legacy.insert(QString::number(estimate.estimateID().toLongLong()), entry);
        ASSERT_TRUE(db->context().userDefaults().setDictionary(legacy, ZVBREstimateDataDefaultsKey));
    }
    // When the estimate has no entry, value() gives an invalid QVariant, and its toMap() is an
    // empty map.
    QVariantMap legacyEntry(const GWEstimate &estimate) const
    {
        return db->context()
            .userDefaults()
            .dictionaryForKey(ZVBREstimateDataDefaultsKey)
            .value(QString::number(estimate.estimateID().toLongLong()))
            .toMap();
    }
};

// Its typeCode of 2 differs from the fixture estimate's stored 1, so a test can tell which source
// a read used.
const QVariantMap LegacyData{{"typeCode", 2}, {"status", "sent"}, {"recipientReferenceNumber", "PO-9"}};

// The estimate's data as the database holds it, not as this context has it in memory.
QVariantMap storedInDatabase(DLPObjectContext &context, const GWConnectorMap &row)
{
    // Asks for the foreignID of the single ConnectorMap row whose key matches. A failed query or
    // any row count other than one gives a map marked "unreadable", so later comparisons fail
    // rather than match an empty map.
    const auto rows = context.storedValuesForEntityNamed(
        QStringLiteral("ConnectorMap"), {QStringLiteral("foreignID")},
        QStringLiteral("connectorMapID == $key"), {{QStringLiteral("key"), row.primaryKeyValue()}});
    if (!rows || rows->size() != 1)
        return {{"unreadable", true}};
    // A parsed value that is not a JSON object becomes an empty map through toMap().
    return Json::parse(rows->first().values.value(0).toString().toUtf8()).value.toMap();
}

} // namespace

// Reading an estimate that has no data row makes none: the row comes with the first write.
TEST_F(EstimateCategoryTest, NoRowAndNoLegacyEntry)
{
    auto estimate = newEstimate();
    EXPECT_TRUE(zvbrObjectData(*estimate).isEmpty());
    EXPECT_EQ(dataRowCount(*estimate), 0) << "reading makes no row";
    EXPECT_FALSE(db->context().hasChanges()) << "nor leaves anything for a later save";

    ASSERT_TRUE(setZvbrObjectData(*estimate, QVariantMap{{"recipientReferenceNumber", "PO-9"}}));
    EXPECT_EQ(dataRowCount(*estimate), 1) << "the first write makes it";
}

TEST_F(EstimateCategoryTest, EmptyRowTakesTheLegacyEntry)
{
    // Empty JSON, empty text and unparsable text are each expected to count as no stored data and
    // fall back to the legacy entry.
    for (const char *text : {"{}", "", "not json"}) {
        auto estimate = newEstimate();
        zvbrConnectorMap(*estimate)->setForeignID(QString::fromLatin1(text));
        ASSERT_TRUE(save());
        setLegacyEntry(*estimate, LegacyData);

        EXPECT_EQ(zvbrObjectData(*estimate), LegacyData) << text;
        // After the read the context has no pending change and the row's JSON dictionary equals
        // the legacy data. The defaults entry itself is left in place.
        EXPECT_FALSE(db->context().hasChanges()) << text << ": saved";
        EXPECT_EQ(zvbrJSONDictionaryForForeignID(*zvbrConnectorMap(*estimate)), LegacyData) << text;
        EXPECT_EQ(legacyEntry(*estimate), LegacyData) << text << ": the legacy entry stays";
        EXPECT_EQ(zvbrDocument(estimate)->documentTypeCode(), 2u) << text;
    }
}

TEST_F(EstimateCategoryTest, StoredDataWinsOverTheLegacyEntry)
{
    setLegacyEntry(*db->estimate, LegacyData);
    // The fixture estimate already has stored data with typeCode 1, so the legacy code 2 must not
    // show through.
    EXPECT_EQ(zvbrObjectData(*db->estimate).value("typeCode").toLongLong(), 1);
}

TEST_F(EstimateCategoryTest, ClearingBringsTheLegacyEntryBack)
{
    setLegacyEntry(*db->estimate, LegacyData);
    // std::nullopt clears the stored data, leaving foreignID empty, and the next read falls back
    // to the legacy entry.
    ASSERT_TRUE(setZvbrObjectData(*db->estimate, std::nullopt));
    EXPECT_TRUE(db->estimateData->foreignID().isEmpty());
    EXPECT_EQ(zvbrObjectData(*db->estimate), LegacyData);
}

TEST_F(EstimateCategoryTest, LineItemData)
{
    // Line item data lives under the "lineItemData" key of the object data. Reading it while that
    // key is absent gives an empty map and must not add the key.
    EXPECT_TRUE(zvbrLineItemData(*db->estimate).isEmpty());
    EXPECT_FALSE(zvbrObjectData(*db->estimate).contains("lineItemData")) << "not stored by reading";
    ASSERT_TRUE(setZvbrLineItemData(*db->estimate, {{"a", 1}}));
    // The setter leaves nothing unsaved, and the other keys, typeCode among them, stay beside the
    // new entry.
    EXPECT_FALSE(db->context().hasChanges());
    EXPECT_EQ(zvbrLineItemData(*db->estimate), (QVariantMap{{"a", 1}}));
    EXPECT_EQ(zvbrObjectData(*db->estimate).value("typeCode").toLongLong(), 1) << "the rest of the data stays";
}

TEST_F(EstimateCategoryTest, DocumentsAndLines)
{
    // Each call makes a new wrapper over the same estimate, so the wrappers differ by pointer but
    // share the estimate.
    auto first = zvbrDocument(db->estimate);
    auto second = zvbrDocument(db->estimate);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->estimate(), second->estimate());

    EXPECT_TRUE(zvbrLineItems(*newEstimate()).isEmpty());
    // The two sample lines have no product grouping, so they form a single group.
    EXPECT_EQ(zvbrLineItemsByProductGrouping(db->estimate).size(), 1) << "both sample lines are ungrouped";
    auto lines = zvbrExtendedLineItems(db->estimate);
    ASSERT_EQ(lines.size(), 2);
    // Orders 5 and -1 reverse the lines, because zvbrLineItems is expected to sort by ascending
    // lineItemOrder.
    lines[0]->setLineItemOrder(5);
    lines[1]->setLineItemOrder(-1);
    const auto ordered = zvbrLineItems(*db->estimate);
    ASSERT_EQ(ordered.size(), 2);
    EXPECT_EQ(ordered[0], lines[1]->lineItem());
    EXPECT_EQ(ordered[1], lines[0]->lineItem());
}

TEST_F(EstimateCategoryTest, ACategoryWriteSurvivesADocumentsUnsavedChange)
{
    // A document wrapper changed a key and the context is not saved yet when the category
    // writes: the save that follows keeps both.
    const struct
    {
        const char *name;
        // Runs the category write under test on the estimate and reports whether it succeeded.
        std::function<bool(GWEstimate &)> write;
        QVariantMap expected; // keys the database then holds (others left out)
        // Keys that must be missing from the saved JSON.
        QStringList absent;
    } cases[] = {
        {"line item data",
         [](GWEstimate &e) {
             return setZvbrLineItemData(e, {{"a", 1}});
         },
         {{"lineItemData", QVariantMap {{"a", 1}}},
          {"recipientReferenceNumber", "PO-1"},
          {"typeCode", 1}},
         {}},
        {"object data",
         [](GWEstimate &e) {
             // The reference number set by the document is expected to survive this write, while
             // the removed typeCode stays removed.
             QVariantMap data = zvbrObjectData(e);
             data.insert("status", "won");
             data.remove("typeCode");
             return setZvbrObjectData(e, data);
         },
         {{"status", "won"}, {"recipientReferenceNumber", "PO-1"}},
         {"typeCode"}},
        {"cleared",
         [](GWEstimate &e) { return setZvbrObjectData(e, std::nullopt); },
         {},
         {"recipientReferenceNumber", "typeCode"}},
    };
    for (const auto &c : cases) {
        auto estimate = newEstimate();
        auto document = zvbrDocument(estimate);
        // The type is saved first, so the only pending change when the category writes is the
        // reference number.
        document->setDocumentTypeCode(1);
        ASSERT_TRUE(save());
        document->setRecipientReferenceNumber("PO-1");
        ASSERT_TRUE(db->context().hasChanges()) << c.name;

        ASSERT_TRUE(c.write(*estimate)) << c.name;
        // Each write is expected to save the whole context, the document's pending change
        // included.
        EXPECT_FALSE(db->context().hasChanges()) << c.name;
        // The values are read from the database rather than from the context, and the last check
        // requires the in-memory JSON to equal them.
        const QVariantMap stored = storedInDatabase(db->context(), *zvbrConnectorMap(*estimate));
        for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it)
            EXPECT_EQ(stored.value(it.key()), it.value())
                << c.name << ": " << it.key().toStdString();
        for (const QString &key : c.absent)
            EXPECT_FALSE(stored.contains(key)) << c.name << ": " << key.toStdString();
        EXPECT_EQ(zvbrJSONDictionaryForForeignID(*zvbrConnectorMap(*estimate)), stored)
            << c.name << ": as shown";
    }
}
