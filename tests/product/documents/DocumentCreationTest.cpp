/*
 * Tests how new documents are made: which pairs of parent and new type convert, and with what
 * behaviour name, what a refused pair leaves behind, and what a new document takes from its job or
 * parent. What it takes covers parties, addresses, currency, warehouse and references. The object
 * presenter and rights-usage connector are set on Doc itself, so SetUp routes presented records
 * into `shown` and TearDown clears both before the fixture's own teardown. RecordingRightsUsage
 * records each licence copy together with how many lines the target had at that moment, which
 * shows whether lines were copied first.
 */
#include "DocumentModelFixture.h"

#include "GWContact.h"
#include "GWEstimate.h"
#include "GWGeoAddress.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWProject.h"
#include "GWUser.h"
#include "ScriptedInteraction.h"
#include "ZVBRRightsUsageConnector.h"
#include "ZVBRWarehouse.h"

#include <optional>

namespace {

using Doc = ZVBRDocument;

class RecordingRightsUsage : public ZVBRRightsUsageConnector
{
public:
    void duplicateUsageLicensesFromEstimate(const std::shared_ptr<GWEstimate> &from,
                                            const std::shared_ptr<GWEstimate> &to) override
    {
        // The line count is taken at call time, or -1 with no target estimate, so the test can
        // tell whether the lines already existed when licences were copied.
        calls.append({from, to, to ? to->lineItems().size() : -1});
    }
    std::optional<Decimal> baseUsageRateTotalForEstimate(const std::shared_ptr<GWEstimate> &) override
    {
        return std::nullopt;
    }
    struct Call
    {
        std::shared_ptr<GWEstimate> from;
        std::shared_ptr<GWEstimate> to;
        qsizetype linesAtCall;
    };
    QList<Call> calls;
};

class DocumentCreationTest : public DocumentModelFixture
{
protected:
    void SetUp() override
    {
        DocumentModelFixture::SetUp();
        // Records each presented record and its new-tab flag instead of opening anything, so tests
        // can check what would have been shown.
        Doc::setObjectPresenter([this](const std::shared_ptr<DLPObject> &record, bool inNewTab) {
            shown.append({record, inNewTab});
        });
    }
    void TearDown() override
    {
        // Both hooks live on the class rather than the fixture, so they are cleared here to keep
        // them out of later tests.
        Doc::setObjectPresenter({});
        Doc::setRightsUsageConnector(nullptr);
        DocumentModelFixture::TearDown();
    }
    // An opportunity of its own, without projects.
    std::shared_ptr<GWOpportunity> bareOpportunity()
    {
        // A job made here has no project, so a test can see whether creation adds one.
        auto job = db->context().create<GWOpportunity>(QStringLiteral("Opportunity"));
        job->setName(QStringLiteral("Shopfront"));
        EXPECT_TRUE(save());
        return job;
    }
    std::shared_ptr<GWGeoAddress> defaultAddress(const std::shared_ptr<DLPObject> &party)
    {
        // Reads the default address through key-value coding, so one helper serves a person or an
        // organisation.
        return KVC::unwrap<GWGeoAddress>(party->valueForKey(QStringLiteral("defaultGeoAddress")));
    }

    QList<std::pair<std::shared_ptr<DLPObject>, bool>> shown;
};

} // namespace

TEST_F(DocumentCreationTest, ConversionTable)
{
    // Rows: the parent's type; columns: the new type, 1 to 7. "-" passes no behaviour, "X"
    // is refused.
    const struct
    {
        unsigned parent;
        const char *behaviours[7];
    } table[] = {
        {Doc::Quote, {"-", "-", "-", "-", "supplierOrder", "-", "-"}},
        {Doc::Proforma, {"-", "-", "-", "-", "supplierOrder", "-", "-"}},
        {Doc::SalesOrder, {"-", "salesOrderToInvoice", "-", "-", "supplierOrder", "-", "X"}},
        {Doc::Invoice, {"-", "-", "-", "X", "supplierOrder", "packingSlip", "X"}},
        {Doc::PackingSlip, {"nil", "packingSlip", "nil", "nil", "nil", "nil", "nil"}},
        {Doc::OrderAcknowledgement, {"nil", "nil", "nil", "nil", "supplierOrder", "nil", "nil"}},
        {Doc::SupplierOrder, {"X", "X", "X", "X", "X", "X", "X"}},
    };
    for (const auto &row : table) {
        for (unsigned column = 1; column <= 7; ++column) {
            // Columns are the new type values 1 to 7, while the array is indexed from 0.
            const QString expected = QString::fromLatin1(row.behaviours[column - 1]);
            const auto behaviour = Doc::conversionBehaviour(row.parent, column);
            const std::string pair = std::to_string(row.parent) + " -> " + std::to_string(column);
            // An "X" cell expects no behaviour at all, and "-" expects an empty string. Any other
            // cell, "nil" included, must match that exact text.
            if (expected == QLatin1String("X")) {
                EXPECT_FALSE(behaviour) << pair;
            } else {
                ASSERT_TRUE(behaviour) << pair;
                EXPECT_EQ(*behaviour, expected == QLatin1String("-") ? QString() : expected) << pair;
            }
        }
    }
}

TEST_F(DocumentCreationTest, RefusedPairsLeaveNothingBehind)
{
    const std::pair<unsigned, unsigned> refused[] = {
        {Doc::SalesOrder, Doc::OrderAcknowledgement},    {Doc::Invoice, Doc::SalesOrder},
        {Doc::Invoice, Doc::OrderAcknowledgement},       {Doc::SupplierOrder, Doc::Quote},
        {Doc::SupplierOrder, Doc::Invoice},              {Doc::SupplierOrder, Doc::Proforma},
        {Doc::SupplierOrder, Doc::SalesOrder},           {Doc::SupplierOrder, Doc::SupplierOrder},
        {Doc::SupplierOrder, Doc::PackingSlip},          {Doc::SupplierOrder, Doc::OrderAcknowledgement},
    };
    // A job without a project: an accepted invoice would make one and show it.
    const auto job = bareOpportunity();
    for (const auto &[parentType, newType] : refused) {
        const std::string pair = std::to_string(parentType) + " -> " + std::to_string(newType);
        auto parent = documentOfType(parentType);
        customLine(parent, "10");
        // Counts are taken after the parent is built, so any record the refused call creates would
        // show as a difference.
        const auto before = recordCounts();
        ScriptedInteraction script;
        // Each refusal raises exactly one alert, which the single acknowledgement answers.
        script.acknowledge();
        EXPECT_EQ(Doc::createDocumentWithType(newType, job, parent), nullptr) << pair;
        ASSERT_EQ(script.alerts().size(), 1) << pair;
        EXPECT_EQ(script.alerts().first().alert.messageText, "Error creating document...") << pair;
        EXPECT_EQ(script.alerts().first().alert.informativeText, "An unsupported document type was selected.") << pair;
        EXPECT_EQ(recordCounts(), before) << pair << ": no estimate, line, row or project is left";
        EXPECT_TRUE(job->projects().isEmpty()) << pair;
        EXPECT_TRUE(shown.isEmpty()) << pair << ": no tab is opened";
    }
}

TEST_F(DocumentCreationTest, TypeZeroMakesAnUnnamedDraftQuote)
{
    // Type 0 is not one of the named types, yet it yields a saved draft quote. Because the result
    // is not an invoice, nothing is presented.
    auto document = Doc::createDocumentWithType(0, db->opportunity, nullptr);
    ASSERT_TRUE(document);
    EXPECT_TRUE(document->isQuote());
    EXPECT_EQ(document->statusString(), "draft");
    EXPECT_TRUE(document->estimate()->name().isEmpty()) << "the default name is built when read";
    EXPECT_EQ(document->name(), "Quote for Kitchen refit works");
    EXPECT_EQ(document->estimate()->opportunity(), db->opportunity);
    EXPECT_TRUE(document->estimate()->estimateID().isValid()) << "saved";
    EXPECT_TRUE(shown.isEmpty()) << "only invoices show the job's project";
}

TEST_F(DocumentCreationTest, PartiesAndAddressesComeFromTheOpportunity)
{
    // The job's three contacts pass to the quote, each with that party's default address, and the
    // quote is sent to the primary contact.
    setZvbrPrimaryContact(*db->opportunity, db->person);
    setZvbrBillingContact(*db->opportunity, db->organization);
    setZvbrShippingContact(*db->opportunity, db->person);
    ASSERT_TRUE(save());
    auto quote = Doc::createQuoteForOpportunity(db->opportunity);
    ASSERT_TRUE(quote);
    auto stored = reread(*quote);
    EXPECT_EQ(stored->primaryContact(), db->person);
    EXPECT_EQ(stored->recipientAddress(), defaultAddress(db->person));
    EXPECT_EQ(stored->billingContact(), db->organization);
    EXPECT_EQ(stored->billingAddress(), defaultAddress(db->organization));
    EXPECT_EQ(stored->shippingContact(), db->person);
    EXPECT_EQ(stored->shippingAddress(), defaultAddress(db->person));
    EXPECT_EQ(quote->estimate()->sendTo(), db->person);
}

TEST_F(DocumentCreationTest, InvoiceForAnOpportunityShowsItsProjectInANewTab)
{
    auto invoice = Doc::createInvoiceForOpportunity(db->opportunity);
    ASSERT_TRUE(invoice);
    EXPECT_TRUE(invoice->isInvoice());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().first, db->project);
    EXPECT_TRUE(shown.first().second);
    // The job already has a project, so the invoice shows that project in a new tab rather than
    // creating another.
    EXPECT_EQ(db->opportunity->projects().size(), 1) << "the existing project is used";

    shown.clear();
    const auto job = bareOpportunity();
    ASSERT_TRUE(Doc::createInvoiceForOpportunity(job));
    // For a job without a project, one is created, and that project is the one shown.
    ASSERT_EQ(job->projects().size(), 1) << "a job without a project gets one";
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first().first, job->projects().first());
}

TEST_F(DocumentCreationTest, NewSupplierOrderIsBilledAndShippedToOurOwnOrganisation)
{
    auto ours = db->context().create<GWOrganization>(QStringLiteral("Organization"));
    ours->setName(QStringLiteral("Our Company"));
    auto office = db->context().create<GWGeoAddress>(QStringLiteral("GeoAddress"));
    office->setStreet(QStringLiteral("5 Office Lane"));
    office->setIsDefault(true);
    office->setOrganization(ours);
    // The user's contact is moved into a new organisation with one default address, which new
    // supplier orders use for billing and shipping.
    db->userContact->setOrganization(ours);
    setZvbrPrimaryContact(*db->opportunity, db->person);
    ASSERT_TRUE(save());

    // The result is the same with or without a job. A job only adds an opportunity kept in the
    // document's data, without linking the order on the job.
    for (const bool onOpportunity : {false, true}) {
        auto order = Doc::createDocumentWithType(Doc::SupplierOrder, onOpportunity ? db->opportunity : nullptr, nullptr);
        ASSERT_TRUE(order);
        auto stored = reread(*order);
        EXPECT_FALSE(stored->objectData().contains("primaryContactStringID")) << onOpportunity;
        EXPECT_EQ(stored->recipientAddress(), nullptr) << onOpportunity;
        EXPECT_EQ(stored->billingContact(), ours) << onOpportunity;
        EXPECT_EQ(stored->shippingContact(), ours) << onOpportunity;
        EXPECT_EQ(stored->billingAddress(), office) << onOpportunity;
        EXPECT_EQ(stored->shippingAddress(), office) << onOpportunity;
        if (onOpportunity) {
            EXPECT_EQ(stored->opportunity(), db->opportunity) << "kept in its data";
            EXPECT_FALSE(db->opportunity->estimates().contains(order->estimate())) << "not linked on the host";
        }
    }
}

TEST_F(DocumentCreationTest, ParentGivesPartiesAddressesCurrencyAndDeliveryReference)
{
    useRate("USD", "2");
    auto parent = documentOfType(Doc::SalesOrder, true);
    parent->setPrimaryContact(db->person);
    // The recipient street and, with no shipping address record, the shipping city are set as
    // custom fields, and the child must carry both over.
    parent->setCustomAddress(Doc::AddressRole::Recipient, Doc::AddressField::Street, QStringLiteral("Dock 4"));
    parent->setBillingContact(db->organization);
    parent->setShippingContact(db->person);
    parent->setShippingAddress(nullptr);
    parent->setCustomAddress(Doc::AddressRole::Shipping, Doc::AddressField::City, QStringLiteral("Newcastle"));
    ASSERT_TRUE(parent->setCurrencyCode(QStringLiteral("USD")));
    parent->setDeliveryReference(QStringLiteral("Gate B"));
    parent->setRecipientReferenceNumber(QStringLiteral("PO-77"));
    parent->setStatusString(QStringLiteral("sent"));
    parent->estimate()->setEstimateNumber(QStringLiteral("SO-9"));
    parent->setPrimaryAttentionToPerson(db->person);
    ASSERT_TRUE(save());

    // Made from this parent, even a supplier order takes the parent's parties rather than our own
    // organisation.
    for (const unsigned type : {unsigned(Doc::Invoice), unsigned(Doc::SupplierOrder)}) {
        auto child = Doc::createDocumentWithType(type, nullptr, parent);
        ASSERT_TRUE(child) << type;
        auto stored = reread(*child);
        EXPECT_EQ(stored->primaryContact(), db->person) << type;
        EXPECT_EQ(stored->recipientAddress(), defaultAddress(db->person)) << type;
        EXPECT_EQ(stored->customAddress(Doc::AddressRole::Recipient, Doc::AddressField::Street), "Dock 4") << type;
        EXPECT_EQ(stored->billingContact(), db->organization) << type;
        EXPECT_EQ(stored->billingAddress(), defaultAddress(db->organization)) << type;
        EXPECT_EQ(stored->shippingContact(), db->person) << type;
        EXPECT_EQ(stored->shippingAddress(), nullptr) << type;
        EXPECT_EQ(stored->customAddress(Doc::AddressRole::Shipping, Doc::AddressField::City), "Newcastle") << type;
        EXPECT_EQ(stored->currencyCode(), "USD") << type;
        EXPECT_EQ(stored->deliveryReference(), "Gate B") << type;
        EXPECT_EQ(stored->opportunity(), db->opportunity) << type << ": the parent's job";
        // Not carried over.
        EXPECT_EQ(stored->statusString(), "draft") << type;
        EXPECT_TRUE(stored->estimateNumber().isEmpty()) << type;
        EXPECT_TRUE(stored->recipientReferenceNumber().isEmpty()) << type;
        EXPECT_EQ(stored->primaryAttentionToPerson(), nullptr) << type;
    }
}

TEST_F(DocumentCreationTest, RightsUsageLicencesAreCopiedOnceTheLinesExist)
{
    auto parent = documentOfType(Doc::Quote);
    customLine(parent, "10");
    customLine(parent, "20");
    // With no connector set, creation still succeeds and copies no licences.
    ASSERT_TRUE(Doc::createDocumentWithType(Doc::Invoice, nullptr, parent)) << "without the plug-in: skipped";

    auto rightsUsage = std::make_shared<RecordingRightsUsage>();
    Doc::setRightsUsageConnector(rightsUsage);
    auto invoice = Doc::createDocumentWithType(Doc::Invoice, nullptr, parent);
    ASSERT_TRUE(invoice);
    ASSERT_EQ(rightsUsage->calls.size(), 1);
    EXPECT_EQ(rightsUsage->calls.first().from, parent->estimate());
    EXPECT_EQ(rightsUsage->calls.first().to, invoice->estimate());
    // Two lines at the time of the call show that the lines were copied before the licences.
    EXPECT_EQ(rightsUsage->calls.first().linesAtCall, 2);

    ASSERT_TRUE(Doc::createQuoteForOpportunity(db->opportunity));
    EXPECT_EQ(rightsUsage->calls.size(), 1) << "only documents made from a parent";
}

TEST_F(DocumentCreationTest, ANewDocumentAndItsConvertedLinesKeepTheWarehouseTheyWereMadeIn)
{
    enableStockControl(true);
    auto second = std::make_shared<ZVBRWarehouse>();
    second->setName(QStringLiteral("Second"));
    ASSERT_TRUE(second->saveChanges());
    const qint64 first = *ZVBRWarehouse::defaultWarehouse()->warehouseID();
    const qint64 secondID = *second->warehouseID();
    // The job points at the second warehouse, so a new sales order and its line take that
    // warehouse rather than the default.
    ASSERT_TRUE(setZvbrWarehouseID(*db->opportunity, secondID));

    auto order = Doc::createDocumentWithType(Doc::SalesOrder, db->opportunity, nullptr);
    ASSERT_TRUE(order);
    auto line = productLine(order, "5");
    EXPECT_EQ(reread(*order)->objectData().value("warehouseID").toLongLong(), secondID)
        << "the job's";
    EXPECT_EQ(reread(*line)->objectData().value("warehouseID").toLongLong(), secondID)
        << "the document's";
    // A supplier order is not linked to the job on the host, so it gets the default warehouse.
    auto supplierOrder = Doc::createDocumentWithType(Doc::SupplierOrder, db->opportunity, nullptr);
    ASSERT_TRUE(supplierOrder);
    EXPECT_EQ(reread(*supplierOrder)->objectData().value("warehouseID").toLongLong(), first)
        << "not linked to the job on the host: the default";

    // The job moves to another warehouse; what was made before stays, and an invoice made
    // from the order now is the job's with lines that keep the order's.
    ASSERT_TRUE(setZvbrWarehouseID(*db->opportunity, first));
    // Moving the job to the first warehouse leaves the order already made where it was.
    EXPECT_EQ(reread(*order)->warehouseID().toLongLong(), secondID);
    // The invoice's own warehouse comes from the job at creation time, while its converted lines
    // keep the warehouse of the order's line.
    auto invoice = Doc::createDocumentWithType(Doc::Invoice, nullptr, order);
    ASSERT_TRUE(invoice);
    EXPECT_EQ(reread(*invoice)->objectData().value("warehouseID").toLongLong(), first)
        << "not carried over";
    const auto lines = reread(*invoice)->lineItems();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines.first()->objectData().value("warehouseID").toLongLong(), secondID)
        << "the source line's";
}
