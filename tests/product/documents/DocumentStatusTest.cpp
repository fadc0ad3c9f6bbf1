/*
 * Tests a document's payment, balance, accounting and stock statuses. FakeConnector is a connector
 * subclass whose answers come from public flags and which counts send calls. The fixture clears
 * the static connector and preview presenter on teardown, so no test carries them into the next.
 * documentOf builds a saved document with one custom line of a chosen amount and a fixed due date;
 * cases then allocate payments and read statuses, with a clock fixed by FakeClock where the date
 * matters.
 */
#include "DocumentModelFixture.h"

#include "CalendarDay.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "FakeClock.h"
#include "GWEstimate.h"
#include "GWFileStorage.h"
#include "GWOrganization.h"
#include "ZVBRAccountingConnector.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRPayment.h"
#include "ZVBRPaymentAllocation.h"

namespace {

// Answers the sent status and document support from its flags, and counts each send call instead
// of sending anything.
class FakeConnector : public ZVBRAccountingConnector
{
public:
    bool sentStatusForEstimate(const std::shared_ptr<GWEstimate> &) override { return sent; }
    bool respondsToSendDocument() const override { return takesDocuments; }
    void sendDocument(const std::shared_ptr<ZVBRDocument> &) override { ++documentsSent; }
    void sendEstimate(const std::shared_ptr<GWEstimate> &) override { ++estimatesSent; }

    bool sent = false;
    bool takesDocuments = false;
    int documentsSent = 0;
    int estimatesSent = 0;
};

class DocumentStatusTest : public DocumentModelFixture
{
protected:
    // The connector and preview presenter are set on ZVBRDocument itself, not per document, so
    // they are reset before the fixture's own teardown.
    void TearDown() override
    {
        ZVBRDocument::setAccountingConnector(nullptr);
        ZVBRDocument::setPreviewPresenter({});
        DocumentModelFixture::TearDown();
    }

    // A document of the type with one line worth `amount`, due on 1 March 2030.
    std::shared_ptr<ZVBRDocument> documentOf(unsigned type, const char *amount)
    {
        auto document = ZVBRDocument::initWithEstimate(newEstimate());
        EXPECT_TRUE(document);
        document->setDocumentTypeCode(type);
        document->setDueDate(at(2030, 3, 1));
        // One custom line makes the total equal `amount`, both at cost and at sale price.
        auto line = ZVBRLineItem::createCustomLineItemForDocument(document);
        EXPECT_TRUE(line);
        line->setCostOfGoods(D(amount)); // supplier orders sell at cost
        line->setSalePrice(D(amount));
        EXPECT_TRUE(save());
        return document;
    }
};

} // namespace

TEST_F(DocumentStatusTest, PaymentStatusByTypeAmountAndDate)
{
    // The number and the text follow different rules. An overdue invoice keeps status 1 when part
    // paid, or 0 when unpaid, while its text becomes Overdue. A supplier order past due still says
    // Unpaid or Part paid. A quote gets status 3 with a null text.
    struct Case {
        const char *name;
        unsigned type;
        const char *total;
        const char *paid; // nullptr: nothing allocated
        QDateTime now;
        unsigned status;
        QString text;
    };
    // The two times fall on either side of the 1 March 2030 due date that documentOf sets.
    const QDateTime before = at(2030, 2, 1);
    const QDateTime after = at(2030, 4, 1);
    const Case cases[] = {
        {"quote", ZVBRDocument::Quote, "100", "40", after, 3, QString()},
        {"invoice part paid before due", ZVBRDocument::Invoice, "100", "40", before, 1, "Part paid"},
        {"invoice part paid after due", ZVBRDocument::Invoice, "100", "40", after, 1, "Overdue"},
        {"invoice unpaid after due", ZVBRDocument::Invoice, "100", nullptr, after, 0, "Overdue"},
        {"invoice paid after due", ZVBRDocument::Invoice, "100", "100", after, 2, "Paid"},
        {"invoice overpaid", ZVBRDocument::Invoice, "100", "120", before, 2, "Paid"},
        {"invoice of nothing", ZVBRDocument::Invoice, "0", nullptr, after, 3, "Not required"},
        {"supplier order unpaid after due", ZVBRDocument::SupplierOrder, "100", nullptr, after, 0, "Unpaid"},
        {"supplier order part paid after due", ZVBRDocument::SupplierOrder, "100", "40", after, 1, "Part paid"},
    };
    for (const Case &c : cases) {
        // The clock holds c.now for the whole iteration, so the overdue check sees the case's
        // time.
        FakeClock clock(c.now);
        auto document = documentOf(c.type, c.total);
        // Cases with no paid amount allocate nothing. An overpaid invoice (120 of 100) still reads
        // as Paid, status 2.
        if (c.paid)
            allocate(*document, c.paid);
        EXPECT_EQ(document->paymentStatus(), c.status) << c.name;
        EXPECT_EQ(document->paymentStatusString(), c.text) << c.name;
        EXPECT_EQ(document->valueForKey(QStringLiteral("paymentStatusString")).toString(), c.text) << c.name;
    }
}

TEST_F(DocumentStatusTest, BalancesAndLastPaymentDate)
{
    auto document = documentOf(ZVBRDocument::Invoice, "100");
    EXPECT_EQ(document->paymentTotal(), Decimal(0));
    EXPECT_EQ(document->outstandingBalance(), D("100"));
    EXPECT_FALSE(document->lastPaymentDate().isValid());

    // Allocated out of date order: lastPaymentDate gives the latest payment day (20 January), not
    // the one allocated last.
    allocate(*document, "30.25", at(2030, 1, 20));
    allocate(*document, "10", at(2030, 1, 5));
    EXPECT_EQ(document->paymentTotal(), D("40.25"));
    // Outstanding balance is the total less the payments: 100 − 40.25 = 59.75, the same in the
    // primary currency for a document without a foreign currency.
    EXPECT_EQ(document->outstandingBalance(), D("59.75"));
    EXPECT_EQ(document->outstandingBalanceInPrimaryCurrency(), D("59.75"));
    // A payment's date is the day it was made.
    EXPECT_EQ(document->lastPaymentDate(), CalendarDay::storedDay(at(2030, 1, 20)));
    EXPECT_EQ(decimalFromVariant(document->valueForKey(QStringLiteral("outstandingBalance"))), D("59.75"));

    // With USD active at rate 2, a USD document of 100.02 shows 50.01 in the primary currency,
    // which is the balance divided by the rate.
    auto usd = ZVBRCurrency::currencyWithCode(QStringLiteral("USD"));
    ASSERT_TRUE(usd);
    usd->setActive(true);
    ASSERT_TRUE(usd->setRate(D("2")));
    ASSERT_TRUE(usd->saveChanges());
    // Made with amount 0 so the foreign price can be set after the currency code is.
    auto foreign = documentOf(ZVBRDocument::Invoice, "0");
    ASSERT_TRUE(foreign->setCurrencyCode(QStringLiteral("USD")));
    foreign->lineItems().first()->setSalePrice(D("100.02"));
    ASSERT_TRUE(save());
    EXPECT_EQ(foreign->outstandingBalance(), D("100.02"));
    EXPECT_EQ(foreign->outstandingBalanceInPrimaryCurrency(), D("50.01"));
}

TEST_F(DocumentStatusTest, AllocationIDsAreListedOnceAndRemoved)
{
    auto document = documentOf(ZVBRDocument::Invoice, "100");
    auto allocation = allocate(*document, "10");
    // Adding an allocation that is already listed leaves a single entry.
    document->addToPaymentAllocations(*allocation);
    ASSERT_EQ(document->paymentAllocationIDs().size(), 1);
    EXPECT_EQ(document->paymentAllocationIDs().first().toLongLong(), allocation->allocationID().toLongLong());

    // A fresh wrapper sees the ID, so the list is kept in the stored data, not only in memory.
    auto reread = ZVBRDocument::initWithEstimate(document->estimate());
    EXPECT_EQ(reread->paymentAllocationIDs().size(), 1) << "stored in the row";

    // Removing null, or an allocation that is not in the list, changes nothing. Only the listed
    // one empties the list, and that removal is stored too.
    reread->removeFromPaymentAllocations(nullptr);
    ZVBRPaymentAllocation stranger;
    reread->removeFromPaymentAllocations(&stranger);
    EXPECT_EQ(reread->paymentAllocationIDs().size(), 1);
    reread->removeFromPaymentAllocations(allocation.get());
    EXPECT_TRUE(reread->paymentAllocationIDs().isEmpty());
    EXPECT_TRUE(ZVBRDocument::initWithEstimate(document->estimate())->paymentAllocationIDs().isEmpty());
}

TEST_F(DocumentStatusTest, AccountingStatusAndSending)
{
    auto document = documentOf(ZVBRDocument::Invoice, "100");
    EXPECT_FALSE(document->accountingStatus()) << "no accounting plug-in";
    // The override marks the document as sent with no plug-in at all, and it is stored with the
    // document.
    document->setAccountingStatusOverride(true);
    EXPECT_TRUE(document->accountingStatus()) << "marked by hand without a plug-in";
    EXPECT_TRUE(ZVBRDocument::initWithEstimate(document->estimate())->accountingStatusOverride()) << "stored";
    document->setAccountingStatusOverride(false);

    int previews = 0;
    // Counts previews; while the document has no PDF, sending opens the preview instead of
    // sending.
    ZVBRDocument::setPreviewPresenter([&](const std::shared_ptr<ZVBRDocument> &) { ++previews; });
    document->sendToAccountingPlugin();
    EXPECT_EQ(previews, 1) << "unlocked: the preview opens, even without a plug-in";

    auto connector = std::make_shared<FakeConnector>();
    ZVBRDocument::setAccountingConnector(connector);
    // With a connector, the status comes from sentStatusForEstimate.
    EXPECT_FALSE(document->accountingStatus());
    connector->sent = true;
    EXPECT_TRUE(document->accountingStatus());

    document->sendToAccountingPlugin();
    EXPECT_EQ(previews, 2);
    EXPECT_EQ(connector->estimatesSent + connector->documentsSent, 0) << "nothing sent while unlocked";

    auto pdf = db->context().create<GWFileStorage>(QStringLiteral("FileStorage"));
    ASSERT_TRUE(pdf);
    // Attaching a PDF and saving locks the document. Sending then goes to the connector:
    // sendEstimate while it cannot take documents, sendDocument once it can, and no preview either
    // way.
    document->setEstimatePDF(pdf);
    ASSERT_TRUE(save());
    document->sendToAccountingPlugin();
    EXPECT_EQ(connector->estimatesSent, 1);
    connector->takesDocuments = true;
    document->sendToAccountingPlugin();
    EXPECT_EQ(connector->documentsSent, 1);
    EXPECT_EQ(previews, 2);

    // Locked and without a connector, sending neither previews nor sends.
    ZVBRDocument::setAccountingConnector(nullptr);
    document->sendToAccountingPlugin(); // locked, no plug-in: nothing happens
    EXPECT_EQ(previews, 2);
}

TEST_F(DocumentStatusTest, StockStatusesWithStockControlOff)
{
    // With stock control off, every type tested reads fulfilment status 3, a null status string
    // and availability 0.
    ASSERT_TRUE(plugin->setStockControlEnabled(false));
    for (unsigned type : {ZVBRDocument::Invoice, ZVBRDocument::SupplierOrder, ZVBRDocument::SalesOrder}) {
        auto document = documentOf(type, "10");
        EXPECT_EQ(document->stockFulfillmentStatus(), 3u) << type;
        EXPECT_TRUE(document->stockFulfillmentStatusString().isNull()) << type;
        EXPECT_EQ(document->stockAvailabilityStatus(), 0u) << type;
    }
}
