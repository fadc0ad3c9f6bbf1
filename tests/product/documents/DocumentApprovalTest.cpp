/*
 * Tests how documents decide whether they need sales approval, record who approved them and when,
 * lock once a PDF is attached, refuse to clear, delete or change currency when stock or payments
 * tie them down, and take their currency from the job. Each test builds documents through the
 * fixture's documentOfType, customLine and productLine helpers, saves them, and often rereads them
 * so that what is checked is what was stored. Alerts are caught by a ScriptedInteraction, which
 * must be given one acknowledgement for each alert the code under test raises. SetUp gives USD a
 * rate of 2, so a USD document is priced apart from an AUD one.
 */
#include "DocumentModelFixture.h"

#include "FakeClock.h"
#include "GWEstimate.h"
#include "GWFileStorage.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "ReferenceDate.h"
#include "ScriptedInteraction.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"

namespace {

using Doc = ZVBRDocument;

class DocumentApprovalTest : public DocumentModelFixture
{
protected:
    void SetUp() override
    {
        DocumentModelFixture::SetUp();
        // With this rate a USD case holds different figures from the AUD case, so tests that loop
        // over both currencies show whether margins and thresholds are compared in one currency.
        useRate("USD", "2");
    }
    // The margin is passed as percentage text, so "20" becomes 20 %, and is stored as a Decimal
    // variant. The value threshold goes in as given, so a test can pass a total it has just read.
    void approvalSettings(bool enabled, const char *marginPercent, const QVariant &valueThreshold)
    {
        ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("salesApprovalEnabled"), enabled));
        ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("approvalMarginThreshold"),
                                                        toVariant(D(marginPercent))));
        ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("approvalValueThreshold"), valueThreshold));
    }
    // One untaxed line selling for 100 AUD worth at a cost of `cost` AUD, in the currency.
    std::shared_ptr<Doc> documentSelling(unsigned type, const char *currency, const char *cost)
    {
        auto document = documentOfType(type);
        EXPECT_TRUE(document->setCurrencyCode(QString::fromLatin1(currency)));
        auto line = ZVBRLineItem::createCustomLineItemForDocument(document);
        line->setTaxID(QVariant(qint64(-1)));
        line->setCostOfGoods(D(cost));
        // The price is 100 scaled by the line's cached rate, so the line is worth 100 in the
        // primary currency whatever its own currency is. With a cost of 75 the margin is (100 -
        // 75) / 100 = 0.25.
        line->setSalePrice(Decimal(100) * line->cachedSalesCurrencyRate());
        EXPECT_TRUE(save());
        return document;
    }
    void attachPDF(Doc &document)
    {
        auto pdf = db->context().create<GWFileStorage>(QStringLiteral("FileStorage"));
        pdf->setRawData(QByteArrayLiteral("%PDF-1.4"));
        // Tests expect a sent document with a PDF to lock once it is approved, and
        // clearPDFDocument to undo that.
        document.estimate()->setEstimatePDF(pdf);
        document.setStatusString(QStringLiteral("sent"));
        EXPECT_TRUE(save());
    }
    // An invoice whose one product line delivered 3 of 5.
    std::shared_ptr<Doc> deliveredInvoice()
    {
        // Stock control is on when the 3 of 5 are fulfilled, so the delivery is stored. The
        // stock-control-off test depends on that record surviving when stock control is later
        // switched off.
        enableStockControl(true);
        auto invoice = documentOfType(Doc::Invoice);
        auto line = productLine(invoice, "5");
        EXPECT_TRUE(line->setFulfilledQuantity(D("3")));
        EXPECT_TRUE(save());
        return invoice;
    }
};

} // namespace

TEST_F(DocumentApprovalTest, MarginIsTakenInOneCurrency)
{
    auto foreign = documentOfType(Doc::Quote);
    ASSERT_TRUE(foreign->setCurrencyCode(QStringLiteral("USD")));
    customLine(foreign, "10");
    EXPECT_EQ(*foreign->effectiveMargin(), D("1")) << "sells at 10 USD without cost";

    // The same sale at cost 75 must give a margin of 0.25 in both AUD and USD, so the margin does
    // not depend on the document's currency.
    for (const char *currency : {"AUD", "USD"}) {
        auto document = documentSelling(Doc::Quote, currency, "75");
        EXPECT_EQ(*document->effectiveMargin(), D("0.25")) << currency;
    }
}

TEST_F(DocumentApprovalTest, ApprovalThresholds)
{
    // With a 20 % margin threshold, a cost of 80 against 100 gives exactly 20 % and needs
    // approval, so reaching the threshold counts. A cost of 79 gives 21 % and needs approval only
    // when the total reaches the value threshold. Supplier orders, packing slips and order
    // acknowledgements never need approval, even when the value threshold equals their total.
    const struct
    {
        const char *name;
        unsigned type;
        const char *cost; // of a sale worth 100 AUD
        bool enabled;
        int valueOffset;  // the value threshold against the primary total: 0 equal, 1 above
        bool required;
    } cases[] = {
        {"margin at the threshold", Doc::Quote, "80", true, 1, true},
        {"margin above, total below the value", Doc::Quote, "79", true, 1, false},
        {"margin above, total reaches the value", Doc::Quote, "79", true, 0, true},
        {"approval off", Doc::Quote, "80", false, 0, false},
        {"zero host total", Doc::Quote, "zero", true, 1, true},
        {"invoice", Doc::Invoice, "80", true, 1, true},
        {"proforma", Doc::Proforma, "80", true, 1, true},
        {"sales order", Doc::SalesOrder, "80", true, 1, true},
        {"supplier order", Doc::SupplierOrder, "80", true, 0, false},
        {"packing slip", Doc::PackingSlip, "80", true, 0, false},
        {"order acknowledgement", Doc::OrderAcknowledgement, "80", true, 0, false},
    };
    for (const char *currency : {"AUD", "USD"}) {
        for (const auto &c : cases) {
            const std::string name = std::string(currency) + ": " + c.name;
            std::shared_ptr<Doc> document;
            // The "zero" marker builds a document whose only line is priced 0. That case still
            // needs approval with the value threshold above the total.
            if (QLatin1String(c.cost) == QLatin1String("zero")) {
                document = documentOfType(c.type);
                ASSERT_TRUE(document->setCurrencyCode(QString::fromLatin1(currency)));
                customLine(document, "0");
            } else {
                document = documentSelling(c.type, currency, c.cost);
            }
            // The threshold is set from the primary-currency total after the document exists, so
            // USD cases are compared in AUD. Offset 1 puts the threshold one unit above the total;
            // offset 0 puts it equal.
            const Decimal total = document->totalInPrimaryCurrency();
            approvalSettings(c.enabled, "20", toVariant(total + Decimal(c.valueOffset)));
            EXPECT_EQ(document->requiresApproval(), c.required) << name;
        }
    }
}

TEST_F(DocumentApprovalTest, ApprovalKeepsWhoAndWhenInWholeSeconds)
{
    // The clock's 700 ms shows where precision goes: the approval date read back is cut to
    // 10:20:12, while the stored value keeps the fraction.
    FakeClock clock(QDateTime(QDate(2026, 5, 4), QTime(10, 20, 12, 700), QTimeZone::utc()));
    auto document = documentOfType(Doc::Quote);
    EXPECT_FALSE(document->approvalDate().isValid());
    // Setting the approver is expected to stamp the approval date from the clock as well.
    document->setApprovedByID(QVariant(qint64(3)));
    auto stored = reread(*document);
    EXPECT_EQ(stored->approvedByID().toLongLong(), 3);
    EXPECT_EQ(stored->approvalDate(), QDateTime(QDate(2026, 5, 4), QTime(10, 20, 12), QTimeZone::utc()));
    EXPECT_EQ(decimalFromVariant(stored->objectData().value("approvalDate")),
              ReferenceDate::decimalSecondsFromDate(clock.now()))
        << "stored with its fraction";

    // Clearing the approver removes both stored keys rather than leaving empty values.
    stored->setApprovedByID(QVariant());
    EXPECT_FALSE(reread(*document)->objectData().contains("approvalUserID"));
    EXPECT_FALSE(reread(*document)->objectData().contains("approvalDate"));
}

TEST_F(DocumentApprovalTest, ClearingThePDFUnlocksAndDropsTheApproval)
{
    auto quote = documentSelling(Doc::Quote, "AUD", "50");
    EXPECT_FALSE(quote->isLocked());
    attachPDF(*quote);
    // Approving a sent document with a PDF locks it. Clearing the PDF must then undo the lock, the
    // sent status and the approval.
    quote->setApprovedByID(QVariant(qint64(1)));
    EXPECT_TRUE(quote->isLocked());
    EXPECT_TRUE(quote->clearPDFDocument());
    EXPECT_FALSE(quote->isLocked());
    EXPECT_EQ(quote->statusString(), "draft");
    EXPECT_FALSE(quote->approvedByID().isValid());

    // With payments allocated the status stays.
    auto invoice = documentSelling(Doc::Invoice, "AUD", "50");
    attachPDF(*invoice);
    // After 20 is allocated, clearing the PDF still unlocks the invoice but leaves its status at
    // sent.
    allocate(*invoice, "20");
    EXPECT_TRUE(invoice->clearPDFDocument());
    EXPECT_FALSE(invoice->isLocked());
    EXPECT_EQ(invoice->statusString(), "sent");
}

TEST_F(DocumentApprovalTest, DeliveredStockKeepsTheDocumentAndItsPDFWhileStockControlIsOn)
{
    auto invoice = deliveredInvoice();
    attachPDF(*invoice);
    const auto before = recordCounts();
    ScriptedInteraction script;
    // Two acknowledgements are queued because both refused calls raise an alert.
    script.acknowledge().acknowledge();
    EXPECT_FALSE(invoice->clearPDFDocument());
    EXPECT_FALSE(invoice->deleteDocument());
    ASSERT_EQ(script.alerts().size(), 2);
    EXPECT_EQ(script.alerts().at(0).alert.informativeText,
              "Unable to clear PDF on document with fulfilled stock.");
    EXPECT_EQ(script.alerts().at(1).alert.informativeText,
              "Unable to delete document with fulfilled stock.");
    EXPECT_EQ(script.alerts().at(1).alert.messageText, "Vendamo");
    EXPECT_TRUE(invoice->isLocked());
    EXPECT_EQ(recordCounts(), before) << "nothing is removed";
    EXPECT_EQ(reread(*invoice)->lineItems().size(), 1);
}

TEST_F(DocumentApprovalTest, WithStockControlOffThePDFClearsButTheDocumentStillKeepsItsDelivery)
{
    auto invoice = deliveredInvoice();
    attachPDF(*invoice);
    enableStockControl(false);
    // With stock control off, the invoice reports no fulfilled lines, so clearing its PDF raises
    // no alert.
    ASSERT_FALSE(invoice->hasFulfilledLineItems());
    {
        ScriptedInteraction script;
        EXPECT_TRUE(invoice->clearPDFDocument());
        EXPECT_TRUE(script.alerts().isEmpty());
        EXPECT_FALSE(reread(*invoice)->isLocked());
    }
    // Turning stock control off afterwards does not undo the stock that moved: the lines
    // stay, with the record of it.
    const auto before = recordCounts();
    ScriptedInteraction script;
    script.acknowledge();
    EXPECT_FALSE(invoice->deleteDocument());
    ASSERT_EQ(script.alerts().size(), 1);
    EXPECT_EQ(script.alerts().first().alert.informativeText,
              "Unable to delete document with fulfilled stock.");
    EXPECT_EQ(recordCounts(), before) << "nothing is removed";
    // The stored fulfilled quantity of 3 survives, and it still blocks deletion after stock
    // control is off.
    EXPECT_EQ(reread(*invoice)->lineItems().first()->storedFulfilledQuantity(), D("3"));
}

TEST_F(DocumentApprovalTest, DeletingRemovesTheLinesTheRowAndTheEstimate)
{
    enableStockControl(true);
    auto order = documentOfType(Doc::SalesOrder);
    productLine(order, "5");
    customLine(order, "10");
    auto invoice = ZVBRDocument::createDocumentWithType(Doc::Invoice, nullptr, order);
    ASSERT_TRUE(invoice);
    ASSERT_TRUE(reread(*order)->hasFulfilledLineItems()) << "a sales order's lines count their invoice lines";
    // Counts are taken after the invoice exists, so the drop of 1 estimate, 2 lines and 3 rows
    // belongs to the order alone.
    const auto estimatesBefore = countOf("Estimate");
    const auto linesBefore = countOf("LineItem");
    const auto rowsBefore = countOf("ConnectorMap");

    EXPECT_TRUE(order->deleteDocument()) << "a sales order moves no stock itself";
    EXPECT_EQ(countOf("Estimate"), estimatesBefore - 1);
    EXPECT_EQ(countOf("LineItem"), linesBefore - 2);
    EXPECT_EQ(countOf("ConnectorMap"), rowsBefore - 3) << "the document's row and its lines' rows";
    EXPECT_EQ(ZVBRDocument::initWithEstimateID(order->estimateID()), nullptr);
}

TEST_F(DocumentApprovalTest, ClearedCurrencyFollowsTheJob)
{
    useRate("EUR", "0.5");
    ASSERT_TRUE(setZvbrSalesCurrencyCode(*db->opportunity, QStringLiteral("USD")));
    ASSERT_TRUE(save());
    auto document = documentOfType(Doc::Quote, true);
    auto line = customLine(document, "10");
    // Setting EUR and then an empty code checks that clearing removes the document's own currency
    // and returns its lines to the job's USD.
    ASSERT_TRUE(document->setCurrencyCode(QStringLiteral("EUR")));
    ASSERT_TRUE(document->setCurrencyCode(QString()));
    EXPECT_FALSE(reread(*document)->objectData().contains("salesCurrencyCode")) << "left removed";
    EXPECT_EQ(reread(*line)->salesCurrencyCode(), "USD") << "the lines take the job's currency";

    // Only the job's currency changes here; the document, which now holds no currency of its own,
    // reads EUR from the job.
    ASSERT_TRUE(setZvbrSalesCurrencyCode(*db->opportunity, QStringLiteral("EUR")));
    ASSERT_TRUE(save());
    EXPECT_EQ(reread(*document)->currencyCode(), "EUR") << "and the document follows the job";
}

TEST_F(DocumentApprovalTest, CurrencyIsKeptWhilePaymentsAreAllocated)
{
    auto invoice = documentSelling(Doc::Invoice, "AUD", "50");
    // Allocating 40 of the 100 total is enough to block a currency change.
    allocate(*invoice, "40");
    ScriptedInteraction script;
    script.acknowledge();
    EXPECT_FALSE(invoice->setCurrencyCode(QStringLiteral("USD")));
    ASSERT_EQ(script.alerts().size(), 1);
    EXPECT_EQ(script.alerts().first().alert.informativeText,
              "Unable to change currency code while payments have been allocated.");
    EXPECT_EQ(reread(*invoice)->currencyCode(), "AUD");
    EXPECT_EQ(reread(*invoice)->lineItems().first()->salesCurrencyCode(), "AUD");

    // The payment and balance strings use the document's own formatter. The balance is 100 - 40 =
    // 60.00, and reading through the key-value path gives the same text as the method.
    auto formatter = invoice->currencyFormatter();
    EXPECT_EQ(invoice->paymentTotalString(), formatter.stringFromNumber(D("40")));
    EXPECT_EQ(invoice->outstandingBalanceString(), formatter.stringFromNumber(invoice->outstandingBalance()));
    EXPECT_TRUE(invoice->outstandingBalanceString().contains("60.00"));
    EXPECT_EQ(invoice->valueForKey("paymentTotalString").toString(), invoice->paymentTotalString());
}
