// A won job's documents from quote to invoice and supplier order, through the model.
#include "DocumentModelFixture.h"

#include "GWContact.h"
#include "GWEstimate.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "ZVBRLineItemSet.h"

namespace {

using Doc = ZVBRDocument;

// A won opportunity with all three contacts and a USD sales currency at rate 2, stock control and
// supplier orders on, and the sample product inventoried with buy price 10 and plussage 2.
class DocumentJourneyTest : public DocumentModelFixture
{
protected:
    void SetUp() override
    {
        DocumentModelFixture::SetUp();
        // SetUp and TearDown both clear the document presenter, so none set by another test
        // applies while documents are made here.
        Doc::setObjectPresenter({});
        useRate("USD", "2");
        enableStockControl(true);
        auto widget = ZVBRProductService::initWithProductService(db->product);
        // Buy price 10 plus plussage 2 is the cost of goods of 12 the quote's line reads; the
        // supplier order goes back to the 10.
        widget->setBuyPrice(D("10"));
        widget->setPlussage(D("2"));
        widget->setIsInventoried(true);
        db->opportunity->setOpportunityStateType(GWOpportunity::Won);
        setZvbrPrimaryContact(*db->opportunity, db->person);
        setZvbrBillingContact(*db->opportunity, db->organization);
        setZvbrShippingContact(*db->opportunity, db->person);
        ASSERT_TRUE(setZvbrSalesCurrencyCode(*db->opportunity, QStringLiteral("USD")));
        ASSERT_TRUE(save());
    }
    void TearDown() override
    {
        Doc::setObjectPresenter({});
        DocumentModelFixture::TearDown();
    }
    void expectParties(const std::shared_ptr<Doc> &made, const char *what)
    {
        // Reading back through a fresh wrapper checks what was stored, not what the creating
        // wrapper holds in memory.
        auto document = reread(*made);
        EXPECT_EQ(document->primaryContact(), db->person) << what;
        EXPECT_EQ(document->billingContact(), db->organization) << what;
        EXPECT_EQ(document->shippingContact(), db->person) << what;
        EXPECT_EQ(document->opportunity(), db->opportunity) << what;
        // Each created document starts as a draft, even the sales order made from a quote marked
        // won.
        EXPECT_EQ(document->statusString(), "draft") << what;
    }
};

} // namespace

TEST_F(DocumentJourneyTest, QuoteToSalesOrderToInvoiceAndSupplierOrder)
{
    // The quote: 10 widgets at cost 12 AUD plus 50 % (18 AUD, 36 USD) with 20 USD freight,
    // and one installation at 200 USD.
    auto quote = Doc::createQuoteForOpportunity(db->opportunity);
    ASSERT_TRUE(quote);
    expectParties(quote, "quote");
    EXPECT_EQ(quote->currencyCode(), "USD") << "the job's currency";
    // Ten units of the product; no price is set, so the cost comes from the product.
    auto widgets = productLine(quote, "10");
    EXPECT_EQ(widgets->costOfGoods(), D("12"));
    widgets->setMarkup(D("0.5"));
    EXPECT_TRUE(widgets->setFreightCurrencyCode(QStringLiteral("USD")));
    widgets->setFreight(D("20"));
    auto installation = customLine(quote, "200");
    installation->setName(QStringLiteral("Installation"));
    ASSERT_TRUE(save());
    EXPECT_EQ(reread(*widgets)->salePrice(), D("36"));
    // 10 × 36 = 360, plus 20 freight, plus 200 for the installation, is 580.
    EXPECT_EQ(quote->subtotal(), D("580")) << "line totals include the freight";
    quote->setStatusString(QStringLiteral("won"));
    ASSERT_TRUE(save());

    // Quote → sales order: a plain copy.
    auto order = Doc::createDocumentWithType(Doc::SalesOrder, nullptr, quote);
    ASSERT_TRUE(order);
    expectParties(order, "sales order");
    EXPECT_EQ(order->currencyCode(), "USD");
    const auto orderLines = reread(*order)->lineItems();
    ASSERT_EQ(orderLines.size(), 2);
    EXPECT_EQ(orderLines.at(0)->units(), D("10"));
    EXPECT_EQ(orderLines.at(0)->salePrice(), D("36"));
    EXPECT_EQ(orderLines.at(0)->freight(), D("20"));
    EXPECT_EQ(orderLines.at(1)->name(), "Installation");
    EXPECT_EQ(orderLines.at(1)->salePrice(), D("200"));
    // Equal stored totals confirm the copy carries units, prices and freight unchanged.
    EXPECT_EQ(reread(*order)->total(), reread(*quote)->total());

    // Sales order → invoice: everything not yet invoiced, linked both ways.
    auto invoice = Doc::createDocumentWithType(Doc::Invoice, nullptr, order);
    ASSERT_TRUE(invoice);
    expectParties(invoice, "invoice");
    EXPECT_EQ(invoice->estimate()->sendTo(), db->organization) << "an invoice goes to the billing party";
    const auto invoiceLines = reread(*invoice)->lineItems();
    ASSERT_EQ(invoiceLines.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(invoiceLines.at(i)->units(), orderLines.at(i)->units()) << i;
        EXPECT_EQ(invoiceLines.at(i)->salePrice(), orderLines.at(i)->salePrice()) << i;
        // Each invoice line points at its sales order line, and each order line lists exactly one
        // invoice line back.
        EXPECT_EQ(invoiceLines.at(i)->parentSalesOrderLineItemID().toLongLong(),
                  orderLines.at(i)->lineItemID().toLongLong()) << i;
        EXPECT_EQ(reread(*orderLines.at(i))->invoiceLineItemIDs().size(), 1) << i;
    }
    EXPECT_EQ(invoiceLines.at(0)->freight(), D("20"));
    EXPECT_EQ(reread(*invoice)->subtotal(), D("580"));
    // Ten ordered and ten invoiced leave nothing pending, which is why the next invoice gets only
    // zero quantities.
    EXPECT_EQ(reread(*orderLines.at(0))->pendingQuantity(), D("0")) << "all widgets are invoiced";

    // A second invoice finds nothing left to invoice.
    auto again = Doc::createDocumentWithType(Doc::Invoice, nullptr, order);
    ASSERT_TRUE(again);
    // The lines are copied again, but each carries zero units.
    for (const auto &line : reread(*again)->lineItems())
        EXPECT_EQ(line->units(), D("0"));

    // Sales order → supplier order: bought at cost less the plussage, in the cost currency.
    auto supplierOrder = Doc::createDocumentWithType(Doc::SupplierOrder, nullptr, order);
    ASSERT_TRUE(supplierOrder);
    expectParties(supplierOrder, "supplier order");
    EXPECT_EQ(reread(*supplierOrder)->currencyCode(), "AUD") << "the lines' cost currency";
    const auto supplierLines = reread(*supplierOrder)->lineItems();
    ASSERT_EQ(supplierLines.size(), 2);
    EXPECT_EQ(supplierLines.at(0)->units(), D("10"));
    // The supplier line is costed at the buy price, 10, not the 12 cost of goods, and priced at
    // that same 10; the freight is not carried over.
    EXPECT_EQ(supplierLines.at(0)->costOfGoods(), D("10"));
    EXPECT_EQ(supplierLines.at(0)->salePrice(), D("10"));
    EXPECT_EQ(supplierLines.at(0)->freight(), D("0"));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(supplierLines.at(i)->parentSalesOrderLineItemID().toLongLong(),
                  orderLines.at(i)->lineItemID().toLongLong()) << i;
    // Quote, sales order, two invoices and the supplier order make the five.
    EXPECT_TRUE(Doc::documentsForOpportunity(db->opportunity).size() >= 5) << "every document is the job's";

    // The quote's lines saved as a set give another job's quote, in AUD, the same lines.
    auto set = ZVBRLineItemSet::createNewLineItemSetWithName(QStringLiteral("Kitchen standard"), quote->lineItems());
    ASSERT_TRUE(set);
    // The set takes the quote's product line and its custom installation line; a quote with no
    // opportunity falls back to the primary currency, AUD.
    auto other = Doc::createQuoteForOpportunity(nullptr);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->currencyCode(), "AUD");
    // Adding the set converts its lines into the new document's currency, so totals in the primary
    // currency match the originals.
    set->addLineItemSetToDocument(other);
    const auto copied = reread(*other)->lineItems();
    const auto originals = reread(*quote)->lineItems();
    ASSERT_EQ(copied.size(), originals.size());
    for (int i = 0; i < copied.size(); ++i) {
        EXPECT_EQ(copied.at(i)->name(), originals.at(i)->name()) << i;
        EXPECT_EQ(copied.at(i)->units(), originals.at(i)->units()) << i;
        EXPECT_EQ(copied.at(i)->productServiceID(), originals.at(i)->productServiceID()) << i;
        EXPECT_EQ(copied.at(i)->totalInPrimaryCurrency(), originals.at(i)->totalInPrimaryCurrency()) << i;
    }
    // At rate 2, 200 USD divides to 100 AUD.
    EXPECT_EQ(copied.at(1)->salePrice(), D("100")) << "200 USD is 100 AUD";
}
