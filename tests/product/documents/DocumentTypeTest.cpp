/*
 * Checks how a ZVBRDocument built over the fixture's estimate turns its numeric type code into
 * display texts, due-date labels, report template keys and type predicates. It also checks how a
 * stored document holding only the legacy type name reads as a code, and how status strings and
 * approval turn into status texts. Each test drives one document through setters and compares its
 * getters against a table of cases. Reads of stored data are expected to leave the object context
 * with no pending change, and writes go through the fixture's save().
 */
#include "DocumentsFixture.h"

#include "DLPObjectContext.h"
#include "GWConnectorMap.h"
#include "GWEstimate.h"
#include "ZVBRDocument.h"
#include "ZVBRLocalHelper.h"

namespace {

using DocumentTypeTest = DocumentsFixture;

} // namespace

TEST_F(DocumentTypeTest, TypeTexts)
{
    // Codes 1 to 7 each have their own texts. The out-of-range 8 is expected to show "Unknown" and
    // the generic "Due date" label, and to fall back to the Quote template.
    const struct
    {
        unsigned code;
        const char *display;
        const char *dueDateLabel;
        const char *templateKey;
    } cases[] = {
        {1, "Quote", "Valid to date", "Quote"},
        {2, "Invoice", "Payment due date", "Invoice"},
        {3, "Proforma Invoice", "Payment due date", "Proforma"},
        {4, "Sales Order", "Expected delivery date", "SalesOrder"},
        {5, "Supplier Order", "Expected delivery date", "SupplierOrder"},
        {6, "Packing Slip", "Packed date", "PackingSlip"},
        {7, "Order Acknowledgement", "Expected delivery date", "OrderAcknowledgement"},
        {8, "Unknown", "Due date", "Quote"},
    };
    // One document serves every row, so each case also checks that setDocumentTypeCode fully
    // replaces the previous row's type.
    auto document = ZVBRDocument::initWithEstimate(db->estimate);
    for (const auto &c : cases) {
        document->setDocumentTypeCode(c.code);
        EXPECT_EQ(document->documentTypeCode(), c.code) << "code " << c.code;
        EXPECT_EQ(document->documentTypeDisplayString(), c.display) << "code " << c.code;
        EXPECT_EQ(document->dueDateLabelDisplayString(), c.dueDateLabel) << "code " << c.code;
        EXPECT_EQ(document->reportTemplateKey(), c.templateKey) << "code " << c.code;
        // The predicates are listed in code order, so flags[i] belongs to code i + 1, and the loop
        // bound 7 has to match this array's length. For code 8 every predicate is expected to be
        // false.
        const bool flags[] = {document->isQuote(),         document->isInvoice(),     document->isProforma(),
                              document->isSalesOrder(),    document->isSupplierOrder(), document->isPackingSlip(),
                              document->isOrderAcknowledgement()};
        for (unsigned i = 0; i < 7; ++i)
            EXPECT_EQ(flags[i], c.code == i + 1) << "code " << c.code << " predicate " << i + 1;
    }
}

// A document stored with only the old type name reads as its code; the code is stored with
// the document's next write, never by the reading (which would leave a change for whatever
// saves next).
TEST_F(DocumentTypeTest, LegacyTypeIsMappedOnReadAndStoredWithTheDocumentsNextWrite)
{
    // Each legacy name maps to a code from 2 to 7, and an unknown name or a missing "type" key
    // reads as 1. A typeCode of 0 or a non-number is passed over for the name, while a usable
    // typeCode such as 4 wins over a conflicting "invoice".
    const struct
    {
        const char *json;
        unsigned expected;
    } cases[] = {
        {R"({"type":"invoice"})", 2},
        {R"({"type":"proforma"})", 3},
        {R"({"type":"salesOrder"})", 4},
        {R"({"type":"supplierOrder"})", 5},
        {R"({"type":"packingSlip"})", 6},
        {R"({"type":"orderAcknowledgement"})", 7},
        {R"({"type":"somethingElse"})", 1},
        {R"({})", 1},
        {R"({"typeCode":0,"type":"proforma"})", 3},
        {R"({"typeCode":"x","type":"invoice"})", 2},
        {R"({"typeCode":4,"type":"invoice"})", 4},
    };
    for (const auto &c : cases) {
        // The JSON goes straight into the estimate data row's foreignID and is saved, so the
        // document reads it as stored data.
        db->estimateData->setForeignID(QString::fromLatin1(c.json));
        ASSERT_TRUE(save());
        auto document = ZVBRDocument::initWithEstimate(db->estimate);
        EXPECT_EQ(document->documentTypeCode(), c.expected) << c.json;
        // objectData already reports the mapped typeCode, yet the next two checks require a clean
        // context and a foreignID text that is unchanged. The mapping therefore exists only in
        // what is read.
        EXPECT_EQ(document->objectData().value("typeCode").toLongLong(), qint64(c.expected)) << c.json;
        EXPECT_FALSE(db->context().hasChanges()) << c.json << ": reading writes nothing";
        EXPECT_EQ(db->estimateData->foreignID(), QString::fromLatin1(c.json)) << c.json;

        // An unrelated write, here a reference number, is what stores the mapped code. A fresh
        // wrapper then shows what the database holds.
        document->setRecipientReferenceNumber(QStringLiteral("PO-12"));
        ASSERT_TRUE(save());
        const QVariantMap stored = ZVBRDocument::initWithEstimate(db->estimate)->objectData();
        EXPECT_EQ(stored.value("typeCode").toLongLong(), qint64(c.expected)) << c.json << ": stored";
        // Only cases that had a "type" key check that the key is kept beside typeCode, since "{}"
        // has none to keep.
        if (QByteArray(c.json).contains("\"type\"")) {
            EXPECT_TRUE(stored.contains("type")) << c.json << ": the legacy key stays";
        }
    }
}

TEST_F(DocumentTypeTest, StatusTexts)
{
    // Known codes have their own texts, with "sent" shown as "Active". An unknown code is shown
    // exactly as given.
    const struct
    {
        const char *code;
        const char *display;
    } cases[] = {
        {"draft", "Draft"},
        {"sent", "Active"},
        {"saved", "Saved"},
        {"acknowledged", "Acknowledged"},
        {"partReceived", "Partially Received"},
        {"received", "Received"},
        {"won", "Won"},
        {"lost in space", "lost in space"},
    };
    auto document = ZVBRDocument::initWithEstimate(db->estimate);
    for (const auto &c : cases) {
        document->setStatusString(QString::fromLatin1(c.code));
        EXPECT_EQ(document->statusString(), c.code);
        EXPECT_EQ(document->statusDisplayString(), c.display) << c.code;
    }
    // Data with no status key reads as "draft".
    db->estimateData->setForeignID(QStringLiteral("{}"));
    EXPECT_EQ(ZVBRDocument::initWithEstimate(db->estimate)->statusString(), "draft");
}

TEST_F(DocumentTypeTest, SentDocumentPendingApprovalUntilApproved)
{
    // With sales approval enabled in the preferences, a sent document that has no approver is
    // expected to show "Pending Approval".
    ASSERT_TRUE(ZVBRLocalHelper::setPreferenceData({{"salesApprovalEnabled", true}, {"approvalMarginThreshold", 99}}));
    auto document = ZVBRDocument::initWithEstimate(db->estimate);
    document->setStatusString(QStringLiteral("sent"));
    EXPECT_EQ(document->statusDisplayString(), "Pending Approval");
    // Setting an approver ID turns the text back to "Active".
    document->setApprovedByID(db->estimate->estimateID().toLongLong() + 1000);
    EXPECT_EQ(document->statusDisplayString(), "Active");
    // The approver is cleared with a null QVariant before switching the type, so "Active" for the
    // supplier order cannot come from an approval.
    document->setApprovedByID(QVariant());
    document->setDocumentTypeCode(ZVBRDocument::SupplierOrder);
    EXPECT_EQ(document->statusDisplayString(), "Active") << "supplier orders need no approval";
}
