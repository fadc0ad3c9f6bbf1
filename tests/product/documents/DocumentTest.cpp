/*
 * Tests how a document wrapper reads and writes its data dictionary, which is kept as JSON in a
 * connector-map row on the host estimate, along with its defaults, finders and key-value access.
 * storedData parses the row straight from the estimate, so cases can see what was written apart
 * from any wrapper's in-memory copy. Cases cover when the row is created, which of several rows
 * counts, how wrappers open at the same time merge their writes, defaults shown without being
 * stored, and the finders that list documents by date, type, contact and opportunity.
 */
#include "DocumentsFixture.h"

#include "CalendarDay.h"

#include "DLPObjectContext.h"
#include "GWConnectorMap.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWLargeData.h"
#include "GWLineItem.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWConnectorMap+ZVKF.h"
#include "KeyValueCoding.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRWarehouse.h"
#include "ZVDayliteBidrell.h"

namespace {

using DocumentTest = DocumentsFixture;

// Selects the rows tagged ZVBR/ZVBR/Estimate and parses the last one, the row whose data counts
// when several exist (as the tests below check); no row gives an empty map.
QVariantMap storedData(const GWEstimate &estimate)
{
    const auto rows = GWConnectorMap::getConnectorMapsFromArray(estimate.connectorMaps(), QStringLiteral("ZVBR"),
                                                                QStringLiteral("ZVBR"), QStringLiteral("Estimate"));
    return rows.isEmpty() ? QVariantMap() : zvbrJSONDictionaryForForeignID(*rows.last());
}

} // namespace

// An estimate without a data row reads as an empty one and gets its row from the first write,
// not from being read: exactly one, which every later wrapper finds.
TEST_F(DocumentTest, NewEstimateGetsExactlyOneKeyedDataRowFromItsFirstWrite)
{
    auto estimate = newEstimate();
    ASSERT_EQ(dataRowCount(*estimate), 0);
    auto document = ZVBRDocument::initWithEstimate(estimate);
    // A second wrapper made before any row exists. It must later write into the row the first
    // write creates, not make a row of its own.
    auto reader = ZVBRDocument::initWithEstimate(estimate);
    ASSERT_TRUE(document);
    EXPECT_EQ(dataRowCount(*estimate), 0);
    EXPECT_FALSE(document->connectorMap());
    EXPECT_TRUE(document->objectData().isEmpty());
    // Wrapping and reading create no row and leave the context without changes.
    EXPECT_FALSE(db->context().hasChanges());

    document->setDocumentTypeCode(ZVBRDocument::Invoice);
    ASSERT_TRUE(save());
    EXPECT_EQ(dataRowCount(*estimate), 1);
    ASSERT_TRUE(document->connectorMap());
    EXPECT_TRUE(document->connectorMap()->connectorMapID().isValid());

    // A wrapper made before the row was, and one made after, both write into that row.
    reader->setDeliveryReference(QStringLiteral("DEL-1"));
    ASSERT_TRUE(save());
    auto again = ZVBRDocument::initWithEstimate(estimate);
    EXPECT_EQ(again->connectorMap(), document->connectorMap());
    EXPECT_EQ(reader->connectorMap(), document->connectorMap());
    EXPECT_EQ(dataRowCount(*estimate), 1);
    EXPECT_EQ(again->documentTypeCode(), unsigned(ZVBRDocument::Invoice));
    EXPECT_EQ(again->deliveryReference(), QStringLiteral("DEL-1"));
}

TEST_F(DocumentTest, ReadsTheStoredDictionaryAndTheLastOfSeveralRows)
{
    auto document = ZVBRDocument::initWithEstimate(db->estimate);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->documentTypeCode(), 1u);
    EXPECT_EQ(document->statusString(), "draft");

    // A row added after the existing one. Being last, its type code 2 now decides the type.
    auto extra = db->estimate->createAndAddToConnectorMaps();
    extra->setForeignAppName(QStringLiteral("ZVBR"));
    extra->setForeignDatabase(QStringLiteral("ZVBR"));
    extra->setForeignEntityType(QStringLiteral("Estimate"));
    extra->setForeignID(QStringLiteral("{\"typeCode\":2}"));
    ASSERT_TRUE(save());
    EXPECT_EQ(ZVBRDocument::initWithEstimate(db->estimate)->documentTypeCode(), 2u);
}

TEST_F(DocumentTest, UnreadableDataReadsAsEmpty)
{
    // Text that is not JSON, JSON that is not an object, and an empty string all read as empty
    // data, and the wrapper is still made.
    for (const char *text : {"not json", "[1,2]", "", "42"}) {
        db->estimateData->setForeignID(QString::fromLatin1(text));
        auto document = ZVBRDocument::initWithEstimate(db->estimate);
        ASSERT_TRUE(document) << text;
        EXPECT_TRUE(document->objectData().isEmpty()) << text;
    }
}

TEST_F(DocumentTest, InitWithEstimateID)
{
    // A null estimate, an invalid ID, an unknown ID and a non-numeric ID each give no document.
    EXPECT_FALSE(ZVBRDocument::initWithEstimate(nullptr));
    EXPECT_FALSE(ZVBRDocument::initWithEstimateID(QVariant()));
    EXPECT_FALSE(ZVBRDocument::initWithEstimateID(999999));
    EXPECT_FALSE(ZVBRDocument::initWithEstimateID(QStringLiteral("abc")));
    auto document = ZVBRDocument::initWithEstimateID(db->estimate->estimateID());
    ASSERT_TRUE(document);
    EXPECT_EQ(document->estimate(), db->estimate);
    EXPECT_EQ(document->estimateID(), db->estimate->estimateID());
}

TEST_F(DocumentTest, DefaultNames)
{
    auto bareOpportunity = db->context().create<GWOpportunity>(QStringLiteral("Opportunity"));
    bareOpportunity->setName(QStringLiteral("Garden shed"));
    ASSERT_TRUE(save());

    // Without an opportunity the name is the type's label. With an opportunity it becomes the
    // label plus "for" and the project name if there is a project, else the opportunity's own
    // name.
    struct Case
    {
        const char *label;
        std::shared_ptr<GWOpportunity> opportunity;
        unsigned type;
        QString expected;
    } cases[] = {
        {"quote, no opportunity", nullptr, 1, "Quote"},
        {"invoice, no opportunity", nullptr, 2, "Invoice"},
        {"quote, opportunity without projects", bareOpportunity, 1, "Quote for Garden shed"},
        {"quote, opportunity with a project", db->opportunity, 1, "Quote for Kitchen refit works"},
        {"sales order, opportunity with a project", db->opportunity, 4, "Sales Order for Kitchen refit works"},
    };
    for (const Case &c : cases) {
        auto estimate = newEstimate();
        if (c.opportunity)
            estimate->setOpportunity(c.opportunity);
        auto document = ZVBRDocument::initWithEstimate(estimate);
        document->setDocumentTypeCode(c.type);
        EXPECT_EQ(document->name(), c.expected) << c.label;
        // The default name is shown but never written to the estimate.
        EXPECT_TRUE(estimate->name().isEmpty()) << c.label << ": reading writes nothing";
    }

    // An estimate's own name wins over any default.
    auto named = ZVBRDocument::initWithEstimate(newEstimate(true, QStringLiteral("Own name")));
    EXPECT_EQ(named->name(), "Own name");
}

TEST_F(DocumentTest, DisplayName)
{
    // Once an estimate number is set, displayName puts it and a colon before the name.
    auto document = ZVBRDocument::initWithEstimate(newEstimate(false, QStringLiteral("Fence")));
    EXPECT_EQ(document->displayName(), "Fence");
    document->setEstimateNumber(QStringLiteral("Q-7"));
    EXPECT_EQ(document->displayName(), "Q-7: Fence");
}

TEST_F(DocumentTest, DueDateDefaultsToCreateDatePlusValidToDays)
{
    // Quotes get 30 days and invoices 7 from these preferences. Type 4 expects 14 days, which no
    // preference here sets.
    ASSERT_TRUE(ZVBRLocalHelper::setPreferenceData(
        {{"defaultQuoteValidToDays", 30}, {"defaultInvoiceDueInDays", 7}}));
    const struct
    {
        unsigned type;
        int days;
    } cases[] = {{1, 30}, {2, 7}, {4, 14}};
    for (const auto &c : cases) {
        auto estimate = newEstimate();
        auto document = ZVBRDocument::initWithEstimate(estimate);
        document->setDocumentTypeCode(c.type);
        // A due date is a day, the same in every zone.
        const QDate due = CalendarDay::dayOf(at(2026, 3, 2)).addDays(c.days);
        EXPECT_EQ(CalendarDay::dayOf(document->dueDate()), due) << "type " << c.type;
        // The default due date is only computed and is never stored on the estimate.
        EXPECT_FALSE(estimate->dueDate().isValid()) << "type " << c.type << ": reading writes nothing";
    }

    auto estimate = newEstimate();
    // A due date stored on the estimate wins over the default.
    estimate->setDueDate(at(2026, 5, 1));
    EXPECT_EQ(ZVBRDocument::initWithEstimate(estimate)->dueDate(), CalendarDay::storedDay(at(2026, 5, 1)));
}

// Two wrappers of one document open at once (an editor and a payment editor): each write
// stores only the writer's own changes, so neither brings back what the other changed.
TEST_F(DocumentTest, AWriterStoresOnlyItsOwnChangesOverTheStoredDictionary)
{
    auto first = ZVBRDocument::initWithEstimate(db->estimate);
    first->setDeliveryReference(QStringLiteral("Gate 1"));
    // This copy is made after first's opening change but before its later ones, so it is stale by
    // the time it writes.
    auto second = ZVBRDocument::initWithEstimate(db->estimate);
    first->setRecipientReferenceNumber(QStringLiteral("PO-1"));
    first->setDeliveryReference(QString());
    // Each setter writes the row at once, with no save needed.
    EXPECT_EQ(storedData(*db->estimate).value("recipientReferenceNumber"), "PO-1");

    // A write from the stale wrapper must merge only its own key into what is stored, keeping PO-1
    // and not bringing back the removed deliveryReference.
    second->setPaymentPlanData({QVariantMap{{"date", 10}, {"amount", 5}, {"comments", ""}}});
    QVariantMap stored = storedData(*db->estimate);
    EXPECT_EQ(stored.value("recipientReferenceNumber"), "PO-1") << "a stale copy overwrote another writer's key";
    EXPECT_FALSE(stored.contains("deliveryReference")) << "a stale copy brought back a removed key";
    EXPECT_EQ(stored.value("paymentPlanData").toList().size(), 1);
    EXPECT_EQ(second->recipientReferenceNumber(), "PO-1") << "a write leaves the writer with the stored state";

    // Both change one key: the later write wins for that key.
    first->setRecipientReferenceNumber(QStringLiteral("PO-2"));
    second->setRecipientReferenceNumber(QStringLiteral("PO-3"));
    stored = storedData(*db->estimate);
    EXPECT_EQ(stored.value("recipientReferenceNumber"), "PO-3");
    EXPECT_EQ(stored.value("paymentPlanData").toList().size(), 1);
}

TEST_F(DocumentTest, PaymentPlanInDateOrder)
{
    auto document = ZVBRDocument::initWithEstimate(db->estimate);
    EXPECT_TRUE(document->paymentPlanData().isEmpty());
    // Entries are given out of order, one with a fractional date. A reread returns them sorted by
    // ascending date, so the amounts read 1,2,3.
    document->setPaymentPlanData({
        QVariantMap{{"date", 900}, {"amount", 3}},
        QVariantMap{{"date", 100}, {"amount", 1}},
        QVariantMap{{"date", 500.5}, {"amount", 2}},
    });
    auto reread = ZVBRDocument::initWithEstimate(db->estimate);
    QStringList amounts;
    for (const QVariant &entry : reread->paymentPlanData())
        amounts << entry.toMap().value("amount").toString();
    EXPECT_EQ(amounts.join(','), "1,2,3");
}

TEST_F(DocumentTest, WarehouseOnlyWithStockControlAndStoredOnFirstRead)
{
    auto document = ZVBRDocument::initWithEstimate(db->estimate);
    ASSERT_FALSE(plugin->stockControlEnabled());
    EXPECT_FALSE(document->warehouseID().isValid());
    // With stock control off, setting a warehouse stores nothing and the getter reads invalid.
    document->setWarehouseID(5);
    EXPECT_FALSE(document->objectData().contains("warehouseID"));

    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(true));
    ASSERT_TRUE(plugin->setStockControlEnabled(true));
    ASSERT_TRUE(plugin->stockControlEnabled());
    auto warehouse = ZVBRWarehouse::defaultWarehouse();
    ASSERT_TRUE(warehouse && warehouse->warehouseID());
    // effectiveWarehouseID and valueForKey report the default warehouse without storing it.
    EXPECT_EQ(document->effectiveWarehouseID().toLongLong(), *warehouse->warehouseID());
    EXPECT_EQ(document->valueForKey("warehouseID").toLongLong(), *warehouse->warehouseID());
    EXPECT_FALSE(storedData(*db->estimate).contains("warehouseID"))
        << "reading for a list or report stores nothing";
    // warehouseID itself stores the default on its first read, written at once, so the context has
    // no pending changes.
    EXPECT_EQ(document->warehouseID().toLongLong(), *warehouse->warehouseID());
    EXPECT_EQ(storedData(*db->estimate).value("warehouseID").toLongLong(),
              *warehouse->warehouseID())
        << "the first read stores it";
    EXPECT_FALSE(db->context().hasChanges()) << "written at once";
    document->setWarehouseID(7);
    EXPECT_EQ(storedData(*db->estimate).value("warehouseID").toLongLong(), 7);
    EXPECT_EQ(document->warehouseID().toLongLong(), 7);
}

TEST_F(DocumentTest, SupplierOrderKeepsItsOpportunityInItsData)
{
    auto orderEstimate = newEstimate();
    auto order = ZVBRDocument::initWithEstimate(orderEstimate);
    order->setDocumentTypeCode(ZVBRDocument::SupplierOrder);
    // For a supplier order the opportunity goes into the data under supplierOrderOpportunityID,
    // not onto the host estimate, so it is absent from the opportunity's own estimates.
    order->setOpportunity(db->opportunity);
    ASSERT_TRUE(save());
    EXPECT_FALSE(orderEstimate->opportunity()) << "the host estimate is not linked";
    EXPECT_EQ(order->opportunity(), db->opportunity);
    EXPECT_FALSE(db->opportunity->estimates().contains(orderEstimate));

    auto quote = ZVBRDocument::initWithEstimate(newEstimate(true));
    quote->setDocumentTypeCode(ZVBRDocument::Quote);
    ASSERT_TRUE(save());

    // The finder joins estimates linked on the host with supplier orders that name the opportunity
    // in their data: the sample, the new quote and the order, sorted by create date.
    const auto documents = ZVBRDocument::documentsForOpportunity(db->opportunity);
    QList<std::shared_ptr<GWEstimate>> estimates;
    for (const auto &d : documents)
        estimates.append(d->estimate());
    EXPECT_EQ(estimates.size(), 3);
    EXPECT_TRUE(estimates.contains(orderEstimate));
    EXPECT_EQ(estimates.first(), db->estimate) << "sorted by create date";

    // A supplier order still linked on the host moves its link into its data on first read.
    auto linked = newEstimate(true);
    // Linked on the host; reading as a supplier order copies the opportunity ID into the data, and
    // after the save it is still listed only once.
    auto linkedOrder = ZVBRDocument::initWithEstimate(linked);
    linkedOrder->setDocumentTypeCode(ZVBRDocument::SupplierOrder);
    EXPECT_EQ(linkedOrder->opportunity(), db->opportunity);
    EXPECT_EQ(linkedOrder->objectData().value("supplierOrderOpportunityID"), db->opportunity->opportunityID());
    ASSERT_TRUE(save());
    EXPECT_EQ(ZVBRDocument::documentsForOpportunity(db->opportunity).size(), 4) << "listed once";

    // Clearing the opportunity removes the key.
    order->setOpportunity(nullptr);
    EXPECT_FALSE(order->objectData().contains("supplierOrderOpportunityID"));
}

TEST_F(DocumentTest, DocumentsByDateTypeAndContact)
{
    auto invoice = ZVBRDocument::initWithEstimate(newEstimate());
    invoice->setDocumentTypeCode(ZVBRDocument::Invoice);
    invoice->estimate()->setSendTo(db->organization);
    ASSERT_TRUE(save());

    // The fixture's sample and this invoice. The bounds around 1 January 2025 put one on each
    // side, and an invalid QDateTime stands for no bound on that side.
    EXPECT_EQ(ZVBRDocument::allDocuments().size(), 2);
    EXPECT_EQ(ZVBRDocument::allDocumentsFromStartDate(at(2025, 1, 1), QDateTime()).size(), 1);
    EXPECT_EQ(ZVBRDocument::allDocumentsFromStartDate(QDateTime(), at(2025, 1, 1)).size(), 1);
    EXPECT_EQ(ZVBRDocument::documentsForDocumentType(ZVBRDocument::Invoice).size(), 1);
    EXPECT_EQ(ZVBRDocument::documentsForDocumentType(ZVBRDocument::Quote, at(2025, 1, 1), QDateTime()).size(), 0);

    // The invoice matches the organization through its send-to. A non-contact, or null, gives an
    // empty list.
    EXPECT_EQ(ZVBRDocument::allDocumentsForContact(db->person).size(), 1);
    EXPECT_EQ(ZVBRDocument::allDocumentsForContact(db->organization).size(), 1);
    EXPECT_EQ(ZVBRDocument::documentsForContact(db->organization, ZVBRDocument::Quote).size(), 0);
    EXPECT_TRUE(ZVBRDocument::allDocumentsForContact(db->opportunity).isEmpty());
    EXPECT_TRUE(ZVBRDocument::allDocumentsForContact(nullptr).isEmpty());
}

// A document's type is what its own (last) data row says: the code, else the legacy type
// name, else a quote. Asking for the documents of a type gives exactly those, in the order of
// all documents, however the row holds it.
TEST_F(DocumentTest, DocumentsOfATypeAreThoseWhoseOwnRowHoldsIt)
{
    struct Case
    {
        QStringList rows; // the estimate's data rows, the last one counts; none: no data row
        unsigned type;
        bool inSpan;
    };
    // Worked rules from the table: 2.9 truncates to 2 but falls outside the span; "2" and " 5 "
    // parse as numbers. A code of 0, −2, null, an overflowing 4294967297 or "none" falls back to
    // the type name. "Invoice" and "invoices" are not recognized and give a quote, as do nested
    // keys, empty or bad data, and no row at all.
    const QList<Case> cases{
        {{R"({"typeCode":2})"}, 2, true},
        {{R"({"typeCode":20})"}, 20, true},
        {{R"({"typeCode":10})"}, 10, false},
        {{R"({"status":"sent","typeCode":2.9})"}, 2, false},
        {{R"({"typeCode":"2"})"}, 2, true},
        {{R"({"typeCode":" 5 "})"}, 5, true},
        {{R"({"type":"invoice"})"}, 2, true},
        {{R"({"type":"invoice","typeCode":0})"}, 2, false},
        {{R"({"type":"supplierOrder","typeCode":-2})"}, 5, true},
        {{R"({"type":"proforma","typeCode":null})"}, 3, true},
        {{R"({"type":"salesOrder","typeCode":4294967297})"}, 4, true},
        {{R"({"type":"invoice","typeCode":"none"})"}, 2, true},
        {{R"({"type":"invoice","typeCode":5})"}, 5, true},
        {{R"({"type":"Invoice"})"}, 1, true},
        {{R"({"type":"invoices"})"}, 1, true},
        {{R"({"lines":[{"typeCode":2}],"other":{"type":"invoice"}})"}, 1, true},
        {{R"({"paymentPlanData":[],"typeCode":7})"}, 7, true},
        {{R"({})"}, 1, true},
        {{R"(not json)"}, 1, true},
        {{}, 1, true},
        {{R"({"typeCode":2})", R"({"typeCode":5})"}, 5, true},
        {{R"({"typeCode":5})", R"({"type":"invoice"})"}, 2, true},
        {{R"({"typeCode":6})", R"({"typeCode":1})"}, 1, true},
    };
    // Estimates of each case get one of these create dates, and the span queried below runs from
    // 2027 to 2028.
    const QDateTime inSpan = at(2027, 6, 1);
    const QDateTime outOfSpan = at(2024, 6, 1);
    QList<std::shared_ptr<GWEstimate>> estimates{db->estimate};
    // The fixture's own estimate counts too, with whatever type it reads as, and is never in the
    // span.
    QList<unsigned> types{ZVBRDocument::initWithEstimate(db->estimate)->documentTypeCode()};
    QList<bool> spanned{false};
    // Each estimate also has another application's row, which never types the document.
    auto addEstimate = [&](const QStringList &rows, unsigned type, bool inside) {
        auto estimate = db->context().create<GWEstimate>(QStringLiteral("Estimate"));
        estimate->setCreateDate(inside ? inSpan : outOfSpan);
        QList<std::pair<QString, QString>> texts;
        for (const QString &text : rows)
            texts.append({QStringLiteral("ZVBR"), text});
        texts.append({QStringLiteral("Other"), QStringLiteral(R"({"typeCode":2})")});
        for (const auto &[app, text] : std::as_const(texts)) {
            auto row = estimate->createAndAddToConnectorMaps();
            row->setForeignAppName(app);
            row->setForeignDatabase(app);
            row->setForeignEntityType(QStringLiteral("Estimate"));
            row->setForeignID(text);
        }
        estimates.append(estimate);
        types.append(type);
        spanned.append(inside);
    };
    for (const Case &c : cases)
        addEstimate(c.rows, c.type, c.inSpan);
    ASSERT_TRUE(save());

    // Builds the expected list in the order the estimates were added, which each finder result
    // must match exactly.
    auto expected = [&](unsigned type, bool onlySpanned) {
        QList<std::shared_ptr<GWEstimate>> of;
        for (qsizetype i = 0; i < estimates.size(); ++i) {
            if (types.at(i) == type && (!onlySpanned || spanned.at(i)))
                of.append(estimates.at(i));
        }
        return of;
    };
    auto found = [](const QList<std::shared_ptr<ZVBRDocument>> &documents) {
        QList<std::shared_ptr<GWEstimate>> of;
        for (const auto &document : documents)
            of.append(document->estimate());
        return of;
    };
    // Quotes last: reading a row without a code stores the code it reads as.
    for (const unsigned type : {2u, 3u, 4u, 5u, 6u, 7u, 10u, 20u, 1u}) {
        // Each type is asked for twice: once within the span, once with no bounds.
        EXPECT_EQ(found(ZVBRDocument::documentsForDocumentType(type, at(2027, 1, 1), at(2028, 1, 1))),
                  expected(type, true))
            << "type " << type << " in the span";
        EXPECT_EQ(found(ZVBRDocument::documentsForDocumentType(type)), expected(type, false)) << "type " << type;
    }

    // Changes not saved yet count: a row changed to another type, a new estimate (last).
    const auto changed = GWConnectorMap::getConnectorMapsFromArray(estimates.at(1)->connectorMaps(), QStringLiteral("ZVBR"),
                                                                   QStringLiteral("ZVBR"), QStringLiteral("Estimate"));
    ASSERT_EQ(changed.size(), 1);
    // The row is changed without saving, and the expected types follow the change.
    changed.first()->setForeignID(QStringLiteral(R"({"typeCode":5})"));
    types[1] = 5;
    // Added after the save, so it exists only unsaved and comes last.
    addEstimate({QStringLiteral(R"({"typeCode":2})")}, 2, true);
    EXPECT_EQ(found(ZVBRDocument::documentsForDocumentType(5)), expected(5, false)) << "changed row";
    EXPECT_EQ(found(ZVBRDocument::documentsForDocumentType(2)), expected(2, false)) << "unsaved estimate";
}

TEST_F(DocumentTest, TermsAsRichText)
{
    auto document = ZVBRDocument::initWithEstimate(newEstimate());
    EXPECT_TRUE(document->terms().isEmpty());
    // Rich text is stored on the estimate's terms object after a save; an empty string removes
    // that object.
    document->setTerms(QStringLiteral("<p><b>Net 30</b></p>"));
    ASSERT_TRUE(save());
    ASSERT_TRUE(document->estimate()->terms());
    EXPECT_TRUE(document->terms().contains("Net 30"));
    document->setTerms(QString());
    EXPECT_FALSE(document->estimate()->terms());
}

TEST_F(DocumentTest, LinesInTheirOrder)
{
    auto document = ZVBRDocument::initWithEstimate(db->estimate);
    auto lines = document->lineItems();
    ASSERT_EQ(lines.size(), 2);
    // Put the second host line first.
    lines[0]->setLineItemOrder(2);
    lines[1]->setLineItemOrder(1);
    ASSERT_TRUE(save());
    lines = document->lineItems();
    EXPECT_EQ(lines[0]->name(), "Installation");
    EXPECT_EQ(lines[1]->name(), "Widget");
}

TEST_F(DocumentTest, AnswersKeyValueAccessByPropertyName)
{
    auto document = ZVBRDocument::initWithEstimate(db->estimate);
    // Wrapped for key-value access, the document answers by property name, key paths such as
    // lineItems.@count work, and an unknown key gives an invalid QVariant.
    const QVariant object = KVC::wrap(document);
    EXPECT_EQ(KVC::valueForKey(object, "estimateNumber"), "Q-0001");
    EXPECT_EQ(KVC::valueForKey(object, "displayName"), "Q-0001: Quote for kitchen");
    EXPECT_EQ(KVC::valueForKey(object, "documentTypeDisplayString"), "Quote");
    EXPECT_EQ(KVC::valueForKey(object, "statusDisplayString"), "Draft");
    EXPECT_EQ(KVC::valueForKeyPath(object, "lineItems.@count").toLongLong(), 2);
    EXPECT_FALSE(KVC::valueForKey(object, "noSuchKey").isValid());
}
