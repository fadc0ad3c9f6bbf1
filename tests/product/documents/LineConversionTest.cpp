/*
 * Tests how ZVBRLineItem copies lines from one document to another. duplicateForDocument copies a
 * single line, and createLineItemsFromLineItems converts all lines under a behaviour string:
 * invoicing a sales order, making a supplier order or making a packing slip. The fixture sets
 * rates for USD and EUR and an inventoried product with buy price 10 and plussage 2. convert()
 * runs a conversion and then saves, so each test uses reread() to check stored values rather than
 * in-memory ones. The cases pin down which fields a copy takes, how units and freight are split
 * across partial invoices, how supplier-order lines drop plussage and profit, and how a copy's tax
 * is fixed when it is made.
 */
#include "DocumentModelFixture.h"

#include "GWEstimate.h"
#include "ZVBRTax.h"

namespace {

using Doc = ZVBRDocument;

class LineConversionTest : public DocumentModelFixture
{
protected:
    void SetUp() override
    {
        DocumentModelFixture::SetUp();
        useRate("USD", "2");
        useRate("EUR", "0.5");
        product = ZVBRProductService::initWithProductService(db->product);
        product->setBuyPrice(D("10"));
        product->setPlussage(D("2"));
        product->setIsInventoried(true);
        ASSERT_TRUE(save());
    }
    QList<std::shared_ptr<ZVBRLineItem>> convert(const std::shared_ptr<Doc> &from, const std::shared_ptr<Doc> &to,
                                                  const QString &behaviour)
    {
        // Converts every line of the source document at once. The save that follows stores the new
        // lines together with any change to the source lines, such as invoice links, before the
        // test reads them back.
        auto lines = ZVBRLineItem::createLineItemsFromLineItems(from->lineItems(), to, behaviour);
        EXPECT_TRUE(save());
        return lines;
    }

    // Wrapper over db->product, set up with buy price 10 and plussage 2 and marked as inventoried.
    std::shared_ptr<ZVBRProductService> product;
};

} // namespace

TEST_F(LineConversionTest, DuplicateCopiesPricesCurrenciesAndTextsButNotLinksOrOrder)
{
    auto quote = documentOfType(Doc::Quote);
    ASSERT_TRUE(quote->setCurrencyCode("USD"));
    auto source = productLine(quote, "3");
    source->setName(QStringLiteral("Blue widget"));
    source->setDetails(QStringLiteral("Matt finish"));
    source->setNotes(QStringLiteral("fragile"));
    EXPECT_TRUE(source->setCostOfGoodsCurrencyCode(QStringLiteral("EUR")));
    source->setCostOfGoods(D("6"));
    source->setSalePrice(D("30"));
    source->setDiscount(D("10"));
    EXPECT_TRUE(source->setFreightCurrencyCode(QStringLiteral("EUR")));
    source->setFreight(D("4"));
    // The edited code, line order, serial numbers and parent sales-order link are the values the
    // copy must not take.
    source->setIdCode(QStringLiteral("EDITED"));
    source->setLineItemOrder(7);
    source->setSerialNumberData({QVariantMap{{"serialNumber", "S1"}}});
    source->setParentSalesOrderLineItemID(QVariant(qint64(99)));
    ASSERT_TRUE(save());

    auto target = documentOfType(Doc::Proforma);
    ASSERT_TRUE(target->setCurrencyCode("USD"));
    // The copy's total is expected to match the source's because units, price, discount and
    // freight are all carried across.
    auto copy = reread(*source->duplicateForDocument(target));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->lineItem()->estimate(), target->estimate());
    EXPECT_EQ(copy->productServiceID(), source->productServiceID());
    EXPECT_EQ(copy->name(), "Blue widget");
    EXPECT_EQ(copy->details(), "Matt finish");
    EXPECT_EQ(copy->notes(), "fragile");
    EXPECT_EQ(copy->units(), D("3"));
    EXPECT_EQ(copy->costOfGoodsCurrencyCode(), "EUR");
    EXPECT_EQ(copy->costOfGoods(), D("6"));
    EXPECT_EQ(copy->salesCurrencyCode(), "USD");
    EXPECT_EQ(copy->salePrice(), D("30"));
    EXPECT_EQ(copy->discount(), D("10"));
    EXPECT_EQ(copy->freightCurrencyCode(), "EUR");
    EXPECT_EQ(copy->freight(), D("4"));
    EXPECT_EQ(copy->total(), source->total());
    // The copy records its new document's type, Proforma, in its own data.
    EXPECT_EQ(copy->objectData().value("documentTypeCode").toLongLong(), qint64(Doc::Proforma));
    // The copy is expected to take its code from the product again instead of keeping "EDITED".
    EXPECT_EQ(copy->idCode(), "W-100") << "codes come from the product again";
    EXPECT_EQ(copy->lineItemOrder(), 0);
    EXPECT_TRUE(copy->serialNumberData().isEmpty());
    EXPECT_FALSE(copy->parentSalesOrderLineItemID().isValid());
}

TEST_F(LineConversionTest, SalesOrderIsInvoicedByWhatItsInvoiceLinesDoNotHoldYet)
{
    // With or without stock control, for a stock-controlled product and a custom line alike.
    for (const bool stockControl : {true, false}) {
        for (const bool withProduct : {true, false}) {
            const std::string name = std::string(stockControl ? "stock control" : "no stock control")
                                     + (withProduct ? ", product" : ", custom line");
            enableStockControl(stockControl);
            auto order = documentOfType(Doc::SalesOrder);
            auto line = withProduct ? productLine(order, "10") : customLine(order, "5", "10");
            line->setFreight(D("10"));
            ASSERT_TRUE(save());

            // With nothing invoiced yet, the first invoice gets all 10 units and the full freight
            // of 10.
            auto first = convert(order, documentOfType(Doc::Invoice), ZVBRLineItem::SalesOrderToInvoiceBehaviour);
            ASSERT_EQ(first.size(), 1) << name;
            EXPECT_EQ(first.first()->units(), D("10")) << name << ": nothing invoiced yet";
            EXPECT_EQ(reread(*first.first())->freight(), D("10")) << name;
            // Lowering the invoice line to 4 after conversion leaves 6 units open. The next
            // conversion is expected to count what the invoice lines hold, not what was first
            // offered.
            first.first()->setUnits(D("4")); // only 4 of them invoiced after all
            ASSERT_TRUE(save());

            auto second = convert(order, documentOfType(Doc::Invoice), ZVBRLineItem::SalesOrderToInvoiceBehaviour);
            ASSERT_EQ(second.size(), 1) << name;
            auto invoiceLine = reread(*second.first());
            // 6 of the 10 units take 6/10 of the freight of 10, which is 6.
            EXPECT_EQ(invoiceLine->units(), D("6")) << name;
            EXPECT_EQ(invoiceLine->freight(), D("6")) << name << ": 60 % of the freight";
            EXPECT_EQ(invoiceLine->parentSalesOrderLineItemID().toLongLong(), line->lineItemID().toLongLong()) << name;
            // The order line keeps the IDs of both invoice lines made from it, with the newest
            // last.
            const QVariantList ids = reread(*line)->invoiceLineItemIDs();
            ASSERT_EQ(ids.size(), 2) << name;
            EXPECT_EQ(ids.last().toLongLong(), invoiceLine->lineItemID().toLongLong()) << name;

            // With 4 + 6 = 10 units invoiced, a third invoice still gets a line, but with 0 units
            // and 0 freight.
            auto third = convert(order, documentOfType(Doc::Invoice), ZVBRLineItem::SalesOrderToInvoiceBehaviour);
            EXPECT_EQ(third.first()->units(), D("0")) << name << ": fully invoiced";
            EXPECT_EQ(reread(*third.first())->freight(), D("0")) << name;
        }
    }
}

TEST_F(LineConversionTest, SupplierOrderLinesAreBoughtAtCostWithoutExtras)
{
    for (const bool stockControl : {true, false}) {
        enableStockControl(stockControl);
        for (const unsigned parentType : {unsigned(Doc::Quote), unsigned(Doc::SalesOrder)}) {
            const std::string name = std::string(stockControl ? "stock control, " : "no stock control, ")
                                     + (parentType == Doc::Quote ? "quote" : "sales order");
            auto parent = documentOfType(parentType);
            auto source = productLine(parent, "2");
            EXPECT_TRUE(source->setCostOfGoodsCurrencyCode(QStringLiteral("USD")));
            source->setCostOfGoods(D("12"));
            source->setMarkup(D("0.5"));
            source->setFreight(D("5"));
            source->setDiscount(D("10"));
            // An explicit tax ID on the source lets the check below show that the converted line
            // uses the default tax instead.
            source->setTaxID(QVariant(qint64(0)));
            ASSERT_TRUE(save());

            auto order = documentOfType(Doc::SupplierOrder);
            auto lines = convert(parent, order, ZVBRLineItem::SupplierOrderBehaviour);
            ASSERT_EQ(lines.size(), 1) << name;
            auto line = reread(*lines.first());
            // The source cost of 12, less the product's plussage of 2, gives 10. That cost is also
            // the sale price, and markup, freight and discount come out as 0.
            EXPECT_EQ(line->costOfGoods(), D("10")) << name << ": the plussage is taken off";
            EXPECT_EQ(line->markup().value_or(D("-1")), D("0")) << name;
            EXPECT_EQ(line->freight(), D("0")) << name;
            EXPECT_EQ(line->discount(), D("0")) << name;
            EXPECT_FALSE(line->objectData().contains("taxID")) << name << ": the default tax";
            // The line, its freight and the supplier order all take the source's cost currency,
            // USD here.
            EXPECT_EQ(line->salesCurrencyCode(), "USD") << name << ": priced in the cost currency";
            EXPECT_EQ(line->freightCurrencyCode(), "USD") << name;
            EXPECT_EQ(reread(*order)->currencyCode(), "USD") << name;
            EXPECT_EQ(line->salePrice(), D("10")) << name << ": a supplier order sells at cost";
            // Only a sales-order parent leaves a parent-line link on the supplier-order line.
            EXPECT_EQ(line->parentSalesOrderLineItemID().isValid(), parentType == Doc::SalesOrder) << name;
            if (parentType == Doc::SalesOrder) {
                EXPECT_EQ(line->parentSalesOrderLineItemID().toLongLong(), source->lineItemID().toLongLong()) << name;
            }
        }
    }
}

// A line made into a supplier order keeps none of its source's profit: it stores its cost as
// its price and no profit, whatever its source sold it at and in whatever currencies.
TEST_F(LineConversionTest, SupplierOrderLinesStoreTheirCostAsPriceAndNoProfit)
{
    const struct
    {
        const char *name;
        unsigned parent;
        const char *costCurrency;
        const char *cost;
        const char *price; // the source's, in the parent's currency (USD)
        const char *orderPrice; // the supplier order's, in the cost currency
    } cases[] = {
        {"above cost, cost in euros", Doc::Quote, "EUR", "7", "30", "7"},
        {"below cost, cost in euros", Doc::Quote, "EUR", "7", "10", "7"},
        {"below cost, cost in dollars, from a sales order", Doc::SalesOrder, "USD", "12.34", "4.99", "12.34"},
        {"no cost", Doc::Invoice, "AUD", "0", "25", "0"},
    };
    enableStockControl(false);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = documentOfType(c.parent);
        // The parent sells in USD while the cost may be in another currency, so the order line's
        // price is the cost in the cost currency, not a converted sale price.
        ASSERT_TRUE(parent->setCurrencyCode(QStringLiteral("USD")));
        // A custom line has no product plussage, so its cost is expected to come across unchanged.
        auto source = ZVBRLineItem::createCustomLineItemForDocument(parent);
        ASSERT_TRUE(source);
        source->setName(QStringLiteral("Carriage"));
        source->setUnits(D("3"));
        ASSERT_TRUE(source->setCostOfGoodsCurrencyCode(QString::fromLatin1(c.costCurrency)));
        source->setCostOfGoods(D(c.cost));
        source->setSalePrice(D(c.price));
        ASSERT_TRUE(save());
        ASSERT_FALSE(source->lineItem()->profit().isZero()) << "the source has a profit to drop";

        // createDocumentWithType with a parent copies the parent's lines itself, without
        // convert().
        auto order = Doc::createDocumentWithType(Doc::SupplierOrder, nullptr, parent);
        ASSERT_TRUE(order);
        const auto lines = reread(*order)->lineItems();
        ASSERT_EQ(lines.size(), 1);
        auto line = reread(*lines.first());
        EXPECT_EQ(line->name(), "Carriage");
        EXPECT_EQ(line->lineItem()->profit(), Decimal(0)) << "no profit stored";
        EXPECT_EQ(line->salePrice(), D(c.orderPrice));
        // The raw stored salePrice is compared with the getter, so a price computed on read could
        // not hide a different stored value.
        const auto storedPrice = decimalFromVariant(line->objectData().value(QStringLiteral("salePrice")));
        ASSERT_TRUE(storedPrice);
        EXPECT_EQ(*storedPrice, line->salePrice()) << "the price stored is the price read";
        // The order total is the order price times 3 units, rounded to 2 places. For example,
        // 12.34 × 3 gives 37.02.
        EXPECT_EQ(reread(*order)->total(), (D(c.orderPrice) * D("3")).rounded(2));
    }
}

TEST_F(LineConversionTest, SupplierOrderTakesTheCostCurrencyOfTheLastLine)
{
    auto quote = documentOfType(Doc::Quote);
    auto first = customLine(quote, "10");
    EXPECT_TRUE(first->setCostOfGoodsCurrencyCode(QStringLiteral("USD")));
    first->setCostOfGoods(D("4"));
    auto second = customLine(quote, "10");
    EXPECT_TRUE(second->setCostOfGoodsCurrencyCode(QStringLiteral("EUR")));
    second->setCostOfGoods(D("3"));
    ASSERT_TRUE(save());

    auto order = documentOfType(Doc::SupplierOrder);
    // The lines carry USD and EUR costs. The order is expected to take the last line's EUR and set
    // every line to sell in EUR, while each line keeps its own cost amount unconverted.
    convert(quote, order, ZVBRLineItem::SupplierOrderBehaviour);
    auto stored = reread(*order);
    EXPECT_EQ(stored->currencyCode(), "EUR");
    const auto lines = stored->lineItems();
    ASSERT_EQ(lines.size(), 2);
    for (const auto &line : lines)
        EXPECT_EQ(line->salesCurrencyCode(), "EUR");
    EXPECT_EQ(lines.at(0)->costOfGoods(), D("4")) << "each keeps its own cost";
    EXPECT_EQ(lines.at(1)->costOfGoods(), D("3"));
}

TEST_F(LineConversionTest, PackingSlipsCarryTheSerialNumbers)
{
    // The second entry has an extra "comment" key, to check that whole maps are carried and not
    // just the numbers.
    const QVariantList serials{QVariantMap{{"serialNumber", "A1"}}, QVariantMap{{"serialNumber", "B2"}, {"comment", "boxed"}}};
    auto invoice = documentOfType(Doc::Invoice);
    auto line = customLine(invoice, "10", "2");
    line->setSerialNumberData(serials);
    line->setFreight(D("8"));
    ASSERT_TRUE(save());

    // The packing-slip behaviour carries the serial numbers across, and with the units unchanged
    // the freight of 8 comes across whole.
    auto slip = convert(invoice, documentOfType(Doc::PackingSlip), ZVBRLineItem::PackingSlipBehaviour);
    ASSERT_EQ(slip.size(), 1);
    EXPECT_EQ(reread(*slip.first())->serialNumberData(), serials);
    EXPECT_EQ(reread(*slip.first())->freight(), D("8")) << "unchanged units keep the freight";

    // An empty behaviour, "nil" and an unknown string all act as a plain copy: serial numbers are
    // dropped and the freight is kept.
    for (const QString &plain : {QString(), QStringLiteral("nil"), QStringLiteral("anything")}) {
        auto copy = convert(invoice, documentOfType(Doc::Quote), plain);
        ASSERT_EQ(copy.size(), 1);
        EXPECT_TRUE(reread(*copy.first())->serialNumberData().isEmpty()) << plain.toStdString();
        EXPECT_EQ(reread(*copy.first())->freight(), D("8")) << plain.toStdString();
    }
}

TEST_F(LineConversionTest, ZeroUnitsGiveNoFreight)
{
    auto quote = documentOfType(Doc::Quote);
    // Whatever the behaviour, a copy of a zero-unit line is expected to carry no freight, even
    // though the source line has a freight of 5.
    auto line = customLine(quote, "10", "0");
    line->setFreight(D("5"));
    ASSERT_TRUE(save());
    for (const QString &behaviour : {QString(), ZVBRLineItem::PackingSlipBehaviour, ZVBRLineItem::SupplierOrderBehaviour}) {
        auto copies = convert(quote, documentOfType(Doc::Invoice), behaviour);
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(reread(*copies.first())->freight(), D("0")) << behaviour.toStdString();
    }
}

TEST_F(LineConversionTest, ACopyKeepsTheTaxItsSourceResolvedToWhenMade)
{
    // Makes, activates and saves a tax with the given name and rate.
    auto tax = [](const char *name, const char *rate) {
        auto made = std::make_shared<ZVBRTax>();
        made->setName(QString::fromLatin1(name));
        made->setRate(D(rate));
        made->setActive(true);
        EXPECT_TRUE(made->saveChanges());
        return made;
    };
    const auto first = tax("GST", "0.1");
    const auto second = tax("VAT", "0.2");
    ASSERT_TRUE(first->setAsDefaultTax());
    auto quote = documentOfType(Doc::Quote);
    auto source = customLine(quote, "100");
    // With its tax ID cleared, the line reads the default GST, as the assert below confirms.
    source->setTaxID(QVariant()); // no tax of its own: it reads the default
    ASSERT_TRUE(save());
    ASSERT_EQ(source->taxID().toLongLong(), *first->taxID());

    for (const QString &behaviour : {QString(), ZVBRLineItem::PackingSlipBehaviour}) {
        // GST is made the default again on each round because the previous round switched the
        // default to VAT.
        ASSERT_TRUE(first->setAsDefaultTax());
        auto invoice = documentOfType(Doc::Invoice);
        const auto copies = convert(quote, invoice, behaviour);
        ASSERT_EQ(copies.size(), 1);
        // The tax total is taken before the default changes. Afterwards the copy must still hold
        // GST's ID and the same tax total, which shows the copy stored the tax its source resolved
        // to when it was made.
        const Decimal taxBefore = reread(*copies.first())->taxTotal();
        // A later change of the default must not reach a document already made.
        ASSERT_TRUE(second->setAsDefaultTax());
        const auto copy = reread(*copies.first());
        EXPECT_EQ(copy->taxID().toLongLong(), *first->taxID()) << behaviour.toStdString();
        EXPECT_EQ(copy->taxTotal(), taxBefore) << behaviour.toStdString();
    }
}
