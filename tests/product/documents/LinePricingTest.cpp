/*
 * Checks how a line item wrapper prices its host line. The host keeps cost and profit in the
 * primary currency, and the line caches the rates of its cost, sales and freight currencies when
 * each is chosen. Sale price, markup, freight, discount and tax are derived from the primary
 * figures and re-expressed at those cached rates. The fixture fixes rates against AUD and gives
 * each test a fresh quote to build custom lines in; a second fixture runs with no currency records
 * at all. Later tests cover document totals, the balance summary, refused or lapsed currencies,
 * and supplier orders, which price at cost.
 */
#include "DocumentModelFixture.h"

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWEstimate.h"
#include "GWLineItem.h"
#include "GWProductService.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRProductService.h"
#include "ZVBRTax.h"

namespace {

class LinePricingTest : public DocumentModelFixture
{
protected:
    void SetUp() override
    {
        DocumentModelFixture::SetUp();
        // Every figure below assumes AUD is primary. Rates are units per AUD, so 10 USD is 5 AUD
        // and 1 EUR is 2 NZD (1.5 / 0.75).
        ASSERT_EQ(ZVBRCurrency::primaryCurrencyCode(), "AUD");
        useRate("USD", "2");
        useRate("EUR", "0.75");
        useRate("NZD", "1.5");
        document = ZVBRDocument::initWithEstimate(newEstimate());
        document->setDocumentTypeCode(ZVBRDocument::Quote);
    }
    // The line is created in the fixture's quote and takes its currency. The check flags a refused
    // creation, but the line is returned even if it is null.
    std::shared_ptr<ZVBRLineItem> customLine()
    {
        auto line = ZVBRLineItem::createCustomLineItemForDocument(document);
        EXPECT_TRUE(line);
        return line;
    }

    // The quote that each test's custom lines join, made afresh in every SetUp.
    std::shared_ptr<ZVBRDocument> document;
};

} // namespace

// A cost of 10 USD is stored as 5 AUD on the host, and a 0.2 markup stores a profit of 1, so the
// price is 6. A new cost keeps the markup and rescales the profit. A new price keeps the cost and
// recomputes the markup as profit over cost: 5 / 10 = 0.5.
TEST_F(LinePricingTest, CostMarkupAndSalePriceFollowEachOther)
{
    auto line = customLine();
    EXPECT_TRUE(line->setCostOfGoodsCurrencyCode("USD"));
    line->setCostOfGoods(D("10"));
    EXPECT_EQ(line->lineItem()->costOfGoods(), D("5")) << "host cost in the primary currency";
    line->setMarkup(D("0.2"));
    EXPECT_EQ(line->lineItem()->profit(), D("1"));
    EXPECT_EQ(line->salePrice(), D("6"));

    line->setCostOfGoods(D("20"));
    EXPECT_EQ(line->lineItem()->costOfGoods(), D("10"));
    EXPECT_EQ(line->lineItem()->profit(), D("2"));
    EXPECT_EQ(line->salePrice(), D("12"));
    EXPECT_EQ(*line->markup(), D("0.2"));

    line->setSalePrice(D("15"));
    EXPECT_EQ(line->lineItem()->costOfGoods(), D("10"));
    EXPECT_EQ(line->lineItem()->profit(), D("5"));
    EXPECT_EQ(*line->markup(), D("0.5"));
}

// The cached sales rate only re-expresses the stored primary price, so 12 AUD at a rate of 2 reads
// as 24; the host profit is untouched.
TEST_F(LinePricingTest, SalesRateReExpressesThePrimaryPrice)
{
    auto line = customLine();
    line->setCostOfGoods(D("10"));
    line->setSalePrice(D("12"));
    const Decimal profit = line->lineItem()->profit();
    line->setCachedSalesCurrencyRate(D("2"));
    EXPECT_EQ(line->salePrice(), D("24"));
    EXPECT_EQ(line->lineItem()->profit(), profit);
}

// A markup must price at the rate the line cached when its sales currency was set, not at the
// currency's current rate. In the first case (10 + 2) × 0.75 gives 9 EUR rather than 9.6. In the
// second, 15 NZD is 10 AUD; adding 5 profit and multiplying by 2 gives 30 USD rather than 37.5.
TEST_F(LinePricingTest, MarkupPricesAtTheRateTheLineWasPricedAt)
{
    const struct
    {
        const char *name;
        const char *costCode;
        const char *cost;
        const char *salesCode;
        const char *rateNow; // the sales currency's rate after the line cached its own
        const char *markup;
        const char *hostProfit;
        const char *salePrice;
    } cases[] = {
        {"cost in the primary", "AUD", "10", "EUR", "0.8", "0.2", "2", "9"},
        {"cost in a third currency", "NZD", "15", "USD", "2.5", "0.5", "5", "30"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto line = customLine();
        EXPECT_TRUE(line->setCostOfGoodsCurrencyCode(QString::fromLatin1(c.costCode)));
        EXPECT_TRUE(line->setSalesCurrencyCode(QString::fromLatin1(c.salesCode)));
        // This is the rate cached when the sales currency was chosen, read before the live rate
        // changes.
        const Decimal cachedRate = line->cachedSalesCurrencyRate();
        line->setCostOfGoods(D(c.cost));
        // Changing the stored rate after the line has cached its own means any read at the live
        // rate would show up in the checks below.
        useRate(c.salesCode, c.rateNow);

        line->setMarkup(D(c.markup));
        EXPECT_EQ(line->cachedSalesCurrencyRate(), cachedRate);
        EXPECT_EQ(line->lineItem()->profit(), D(c.hostProfit));
        EXPECT_EQ(line->salePrice(), D(c.salePrice));
        EXPECT_EQ(line->markup(), D(c.markup)) << "the sale price keeps the markup it came from";
        EXPECT_EQ(line->subtotalInPrimaryCurrency(), line->lineItem()->salePrice());
    }
}

// Freight of 10 USD is 5 AUD and joins the total, 10 + 5 = 15. Profit is only price less cost: 10
// − 4 = 6.
TEST_F(LinePricingTest, FreightCountsInTheTotalNotTheProfit)
{
    auto line = customLine();
    line->setCostOfGoods(D("4"));
    line->setSalePrice(D("10"));
    EXPECT_TRUE(line->setFreightCurrencyCode("USD"));
    line->setFreight(D("10"));
    EXPECT_EQ(line->freightInSalesCurrency(), D("5"));
    EXPECT_EQ(line->freightInPrimaryCurrency(), D("5"));
    EXPECT_EQ(line->subtotal(), D("10"));
    EXPECT_EQ(line->total(), D("15"));
    EXPECT_EQ(line->profit(), D("6"));
}

// With no units, the per-unit figures come out as zero and the margin as an empty optional.
TEST_F(LinePricingTest, ZeroUnitsGiveZeroRatios)
{
    auto line = customLine();
    line->setSalePrice(D("10"));
    line->setUnits(Decimal(0));
    EXPECT_EQ(line->subtotal(), Decimal(0));
    EXPECT_EQ(line->salePriceIncludingDiscount(), Decimal(0));
    EXPECT_EQ(line->salePriceIncludingFreight(), Decimal(0));
    EXPECT_EQ(line->salePriceIncludingDiscountAndFreight(), Decimal(0));
    EXPECT_FALSE(line->effectiveMargin());
}

// Shown unit prices round to cents before multiplying: 10.005 becomes 10.01, and × 3 gives 30.03.
// The discount is taken from the unrounded host figure instead: 10 % of 30.015 is 3.00. The total
// of 27.03 is taxed at 10 % to 2.70. The tax is mirrored onto the host's first tax slot as a
// percentage, and an ID with no tax record clears it.
TEST_F(LinePricingTest, DiscountTaxAndRoundedValues)
{
    auto gst = std::make_shared<ZVBRTax>();
    gst->setName(QStringLiteral("GST"));
    gst->setRate(D("0.1"));
    gst->setActive(true);
    ASSERT_TRUE(gst->saveChanges());

    auto line = customLine();
    line->setUnits(D("3"));
    line->setCostOfGoods(D("3.333"));
    line->setSalePrice(D("10.005"));
    line->setDiscount(D("10"));
    line->setTaxID(QVariant::fromValue(*gst->taxID()));

    EXPECT_EQ(line->costOfGoods(), D("3.33")) << "unit-price rounding";
    EXPECT_EQ(line->salePrice(), D("10.01"));
    EXPECT_EQ(line->subtotal(), D("30.03"));
    EXPECT_EQ(line->discountInDollars(), D("3.00")) << "host discount of the host sale price 10.005 × 3";
    EXPECT_EQ(line->total(), D("27.03"));
    EXPECT_EQ(line->taxTotal(), D("2.70"));
    EXPECT_EQ(line->totalIncludingTaxes(), D("29.73"));
    EXPECT_EQ(line->taxName(), "GST");
    EXPECT_TRUE(line->lineItem()->useTax1Bool());
    EXPECT_EQ(line->lineItem()->tax1(), D("10"));

    line->setTaxID(999);
    EXPECT_FALSE(line->tax());
    EXPECT_EQ(line->taxTotal(), Decimal(0)) << "no tax record, no tax";
    EXPECT_FALSE(line->lineItem()->useTax1Bool());
}

// The text only appears once the cost and sales currencies differ; 1 EUR is 1 / 0.75 AUD, which at
// 1.5 is 2 NZD.
TEST_F(LinePricingTest, CurrencyCalculationText)
{
    auto line = customLine();
    EXPECT_TRUE(line->currencyCalculationString().isNull());
    EXPECT_TRUE(line->setCostOfGoodsCurrencyCode("NZD"));
    EXPECT_TRUE(line->setSalesCurrencyCode("EUR"));
    EXPECT_EQ(line->currencyCalculationString(), "Calculated at: 1 EUR = 2 NZD");
}

// A code amounts cannot be kept in is refused: the line keeps the currency it has, never
// given the primary one in its place while its amounts stay as they are.
TEST_F(LinePricingTest, UnknownOrRatelessCurrenciesAreRefusedAndTheLineKeepsItsOwn)
{
    auto line = customLine();
    ASSERT_TRUE(line->setCostOfGoodsCurrencyCode("USD"));
    // XYZ has no currency record and is refused; the cost keeps USD and its cached rate of 2.
    EXPECT_FALSE(line->setCostOfGoodsCurrencyCode("XYZ"));
    EXPECT_EQ(line->costOfGoodsCurrencyCode(), "USD");
    EXPECT_EQ(line->cachedCostOfGoodsCurrencyRate(), D("2"));

    // A currency made inactive is refused for a new sales amount just as an unknown code is, and
    // the earlier EUR code and its 0.75 rate stay.
    auto inactive = ZVBRCurrency::currencyWithCode("JPY");
    inactive->setActive(false);
    ASSERT_TRUE(inactive->saveChanges());
    ASSERT_TRUE(line->setSalesCurrencyCode("EUR"));
    EXPECT_FALSE(line->setSalesCurrencyCode("JPY")) << "a currency without a rate is not taken";
    EXPECT_EQ(line->salesCurrencyCode(), "EUR");
    EXPECT_EQ(line->cachedSalesCurrencyRate(), D("0.75"));
}

// A product line takes the product's name and units, turns its markup percentage into a fraction
// (50 becomes 0.5), labels a tax-exempt product Exempt, joins the host estimate's lines and stores
// its document's type code. Without a document, no line is made.
TEST_F(LinePricingTest, LineFromAProduct)
{
    auto product = ZVBRProductService::initWithProductService(db->product);
    ASSERT_TRUE(product);
    product->setUnits(D("2"));
    product->setBuyPrice(D("10"));
    product->setSalesMarkupPercentage(D("50"));
    product->setIsTaxExempt(true);

    auto line = ZVBRLineItem::createLineItemForDocument(document, product);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->name(), "Widget");
    EXPECT_EQ(line->units(), D("2"));
    EXPECT_EQ(line->productServiceID(), db->product->primaryKeyValue());
    ASSERT_TRUE(line->markup());
    EXPECT_EQ(*line->markup(), D("0.5"));
    EXPECT_EQ(line->taxName(), "Exempt");
    EXPECT_TRUE(document->estimate()->lineItems().contains(line->lineItem()));
    EXPECT_EQ(line->objectData().value("documentTypeCode").toLongLong(), 1);

    EXPECT_FALSE(ZVBRLineItem::createLineItemForDocument(nullptr, product));
}

// A product whose cost per selling unit is too small for the price rounding is put on a
// quote at the price set on it, not at nothing.
TEST_F(LinePricingTest, LineOfAProductWithATinyCostPerSellingUnitTakesItsPrice)
{
    auto product = ZVBRProductService::initWithProductService(db->product);
    ASSERT_TRUE(product);
    product->setBuyPrice(D("0.01"));
    // The cost per selling unit from a 0.01 buy price and a conversion value of 1000 is below a
    // cent. The line still prices at the product's set sale price of 1, so 100 units total 100,
    // and the quote does too.
    product->setUnitConversionValue(D("1000"));
    product->setSalePrice(D("1"));
    product->setUnits(D("100"));
    product->setIsTaxExempt(true);

    auto line = ZVBRLineItem::createLineItemForDocument(document, product);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->units(), D("100"));
    EXPECT_EQ(line->salePrice(), D("1"));
    EXPECT_EQ(line->total(), D("100"));
    EXPECT_EQ(document->subtotal(), D("100"));
}

// On a supplier order, setting a cost rewrites the host profit to zero.
TEST_F(LinePricingTest, SupplierOrderLineSellsAtCost)
{
    document->setDocumentTypeCode(ZVBRDocument::SupplierOrder);
    auto line = customLine();
    line->lineItem()->setProfit(D("3"));
    line->setCostOfGoods(D("8"));
    EXPECT_EQ(line->lineItem()->profit(), Decimal(0)) << "pricing the line clears a profit it held";
    // A profit put on the host line some other way is never sold: the line reads at cost, and
    // reading it writes nothing.
    line->lineItem()->setProfit(D("3"));
    EXPECT_EQ(*line->markup(), Decimal(0));
    EXPECT_EQ(line->salePrice(), D("8"));
    EXPECT_EQ(line->lineItem()->profit(), D("3"));
}

// An empty document totals zero, with no margin and no taxes. Two GST lines, one at 100 with a
// cost of 75 and one at 50 with no cost, give a subtotal of 150, tax of 15, profit of 25 + 50 = 75
// and a margin of 75 / 150 = 0.5. Switching the document to USD moves every line's sales currency
// and doubles the subtotal to 300, while the primary total stays 165.
TEST_F(LinePricingTest, DocumentTotals)
{
    EXPECT_EQ(document->subtotal(), Decimal(0));
    EXPECT_EQ(document->total(), Decimal(0));
    EXPECT_FALSE(document->effectiveMargin());
    EXPECT_TRUE(document->appliedTaxes().isEmpty());

    auto gst = std::make_shared<ZVBRTax>();
    gst->setName(QStringLiteral("GST"));
    gst->setRate(D("0.1"));
    ASSERT_TRUE(gst->saveChanges());
    const QVariant gstID = QVariant::fromValue(*gst->taxID());

    auto first = customLine();
    first->setCostOfGoods(D("75"));
    first->setSalePrice(D("100"));
    first->setTaxID(gstID);
    auto second = customLine();
    second->setSalePrice(D("50"));
    second->setTaxID(gstID);
    ASSERT_TRUE(save());

    EXPECT_EQ(document->subtotal(), D("150"));
    EXPECT_EQ(document->taxTotal(), D("15"));
    EXPECT_EQ(document->total(), D("165"));
    EXPECT_EQ(document->taxTotalForTaxID(gstID), D("15"));
    EXPECT_EQ(document->profitTotal(), D("75"));
    EXPECT_EQ(*document->effectiveMargin(), D("0.5"));
    ASSERT_EQ(document->appliedTaxes().size(), 1) << "one tax used twice is listed once";

    ASSERT_TRUE(document->setCurrencyCode("USD"));
    EXPECT_EQ(document->currencyCode(), "USD");
    for (const auto &line : document->lineItems())
        EXPECT_EQ(line->salesCurrencyCode(), "USD");
    EXPECT_EQ(document->subtotal(), D("300")) << "primary prices re-expressed in the new currency";
    EXPECT_EQ(document->totalInPrimaryCurrency(), D("165"));
}

// A balance looks each tax up once for the whole document; its figures must still be each
// line's own: lines of two taxes, an unknown tax and none stored (the default tax).
TEST_F(LinePricingTest, BalanceAgreesWithTheLinesTaxByTax)
{
    const auto taxWithRate = [](const char *name, const char *rate) {
        auto tax = std::make_shared<ZVBRTax>();
        tax->setName(QString::fromLatin1(name));
        tax->setRate(D(rate));
        EXPECT_TRUE(tax->saveChanges());
        return QVariant::fromValue(*tax->taxID());
    };
    const QVariant gst = taxWithRate("GST", "0.1");
    const QVariant vat = taxWithRate("VAT", "0.2");
    // Five lines priced 10.05, 17.38, 24.71, 32.04 and 39.37 take GST, VAT, GST again, an ID with
    // no tax record, and no ID.
    const QVariantList taxIDs{gst, vat, gst, 999, QVariant()};
    Decimal price = D("10.05");
    for (const QVariant &taxID : taxIDs) {
        auto line = customLine();
        line->setSalePrice(price);
        line->setTaxID(taxID);
        price += D("7.33");
    }
    // The document is priced in USD so that the balance has both a sales-currency total and a
    // primary total to agree with.
    ASSERT_TRUE(document->setCurrencyCode("USD"));
    ASSERT_TRUE(save());

    Decimal lines;
    Decimal linesInPrimary;
    for (const auto &line : document->lineItems()) {
        lines += line->totalIncludingTaxes();
        linesInPrimary += line->totalInPrimaryCurrency() + line->taxTotalInPrimaryCurrency();
    }
    ASSERT_GT(document->taxTotal(), D("0"));
    // Asking for WithPrimaryCurrency fills the optional primary total. Both totals must equal the
    // document's own figures and the sums over its lines.
    const auto figures = document->balance(ZVBRDocument::BalanceReading::WithPrimaryCurrency);
    EXPECT_EQ(figures.total, document->total());
    EXPECT_EQ(figures.total, lines);
    ASSERT_TRUE(figures.totalInPrimaryCurrency);
    EXPECT_EQ(*figures.totalInPrimaryCurrency, document->totalInPrimaryCurrency());
    EXPECT_EQ(*figures.totalInPrimaryCurrency, linesInPrimary);
}

// A document made without a currency takes the primary one, stores it under salesCurrencyCode and
// passes it to its new lines.
TEST_F(LinePricingTest, DocumentCurrencyDefaultsToTheJobsOrThePrimary)
{
    auto line = customLine();
    EXPECT_EQ(document->currencyCode(), "AUD");
    EXPECT_EQ(document->objectData().value("salesCurrencyCode"), "AUD") << "stored";
    EXPECT_EQ(line->salesCurrencyCode(), "AUD");
}

namespace {

// A database where no currency was ever stored and the locale names none (the C locale of
// a server or a container): there is no primary currency record at all.
class LinePricingWithoutCurrenciesTest : public DocumentModelFixture
{
protected:
    void SetUp() override
    {
        DocumentModelFixture::SetUp();
        // The C locale names no currency, so with no currency stored the primary code comes back
        // empty.
        QLocale::setDefault(QLocale::c()); // the fixture puts the saved locale back
        ASSERT_TRUE(ZVBRCurrency::primaryCurrencyCode().isEmpty());
        document = ZVBRDocument::initWithEstimate(newEstimate());
        document->setDocumentTypeCode(ZVBRDocument::Invoice);
    }

    std::shared_ptr<ZVBRDocument> document;
};

} // namespace

// With no primary record, the primary code is still accepted for cost and sales and cached at rate
// 1. A named currency without a record is refused, so freight also stays at rate 1. The total is
// 90 × 2 units = 180.
TEST_F(LinePricingWithoutCurrenciesTest, LinesArePricedAtRateOne)
{
    // The way hours are invoiced: a line without product, cost and sale in the primary currency.
    const std::shared_ptr<ZVBRProductService> noProduct;
    auto line = ZVBRLineItem::createLineItemForDocument(document, noProduct);
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->setCostOfGoodsCurrencyCode(ZVBRCurrency::primaryCurrencyCode()));
    line->setCostOfGoods(D("55"));
    EXPECT_TRUE(line->setSalesCurrencyCode(ZVBRCurrency::primaryCurrencyCode()));
    line->setSalePrice(D("90"));
    // No currency has a rate here: one named for a new amount is refused, not read at 1.
    EXPECT_FALSE(line->setFreightCurrencyCode(QStringLiteral("USD")));
    EXPECT_NE(line->freightCurrencyCode(), QStringLiteral("USD"));
    line->setUnits(D("2"));
    ASSERT_TRUE(save());
    EXPECT_EQ(line->cachedCostOfGoodsCurrencyRate(), Decimal(1));
    EXPECT_EQ(line->cachedFreightCurrencyRate(), Decimal(1));
    EXPECT_EQ(line->lineItem()->costOfGoods(), D("55"));
    EXPECT_EQ(line->salePrice(), D("90"));
    EXPECT_EQ(document->total(), D("180"));

    auto custom = ZVBRLineItem::createCustomLineItemForDocument(document);
    ASSERT_TRUE(custom);
    // A custom line's cost here equals a default-constructed Decimal.
    EXPECT_EQ(custom->costOfGoods(), Decimal());
}

// A currency that has lost its rate (made inactive, or its rate gone with a change of the
// primary currency) is still the currency of the lines priced in it: no read, by a report or
// a screen, moves a line's amounts to another currency.
TEST_F(LinePricingTest, NoReadRewritesALinesCurrency)
{
    // Every currency-related key a report template may read, each read on the host line so that a
    // read which rewrites the stored line would be caught.
    const QStringList reportKeys{
        "zvbrCostOfGoodsCurrency", "zvbrSalesCurrency", "zvbrFreightCurrency",
        "zvbrCostOfGoodsCurrencyCode", "zvbrSalesCurrencyCode", "zvbrFreightCurrencyCode",
        "zvbrCachedCostOfGoodsCurrencyRate", "zvbrCachedSalesCurrencyRate",
        "zvbrCachedFreightCurrencyRate", "zvbrCostOfGoods", "zvbrSalePrice", "zvbrMarkup",
        "zvbrFreight", "zvbrCostOfGoodsCurrencyFormatter", "zvbrSalesCurrencyFormatter"};
    // The stored fields that must come back unchanged after the currency lapses and the line is
    // saved again.
    const QStringList kept{"costOfGoodsCurrencyCode", "cachedCostOfGoodsCurrencyRate",
                           "salesCurrencyCode",       "cachedSalesCurrencyRate",
                           "freightCurrencyCode",     "cachedFreightCurrencyRate",
                           "costOfGoods",             "salePrice",
                           "freight"};
    enum class Lost { MadeInactive, RateRemoved };
    // Each pass first sets USD's rate to 2 again, because the previous pass left USD inactive or
    // without a rate.
    for (const Lost lost : {Lost::MadeInactive, Lost::RateRemoved}) {
        SCOPED_TRACE(lost == Lost::MadeInactive ? "made inactive" : "rate removed");
        useRate("USD", "2");
        auto line = customLine();
        EXPECT_TRUE(line->setCostOfGoodsCurrencyCode("USD"));
        line->setCostOfGoods(D("50"));
        EXPECT_TRUE(line->setFreightCurrencyCode("USD"));
        line->setFreight(D("10"));
        line->setSalePrice(D("40"));
        ASSERT_TRUE(save());
        const QVariantMap before = line->objectData();
        ASSERT_EQ(before.value("costOfGoodsCurrencyCode"), QStringLiteral("USD"));

        auto usd = ZVBRCurrency::currencyWithCode("USD");
        if (lost == Lost::MadeInactive)
            usd->setActive(false);
        else
            usd->setRate(std::nullopt);
        ASSERT_TRUE(usd->saveChanges());
        ASSERT_FALSE(ZVBRCurrency::currencyWithCode("USD")->isOfferedForNewAmounts());

        // A report reads each value of the line from a wrapper of its own, as templates do.
        for (const QString &key : reportKeys)
            line->lineItem()->valueForKey(key);
        // A new wrapper on the same host line reads the line afresh after the reports' reads.
        auto reread = ZVBRLineItem::initWithLineItem(line->lineItem());
        EXPECT_EQ(reread->costOfGoods(), D("50"));
        EXPECT_EQ(reread->salePrice(), D("40"));
        EXPECT_EQ(reread->costOfGoodsCurrency()->currencyCode(), QStringLiteral("USD"));
        ASSERT_TRUE(save());
        const QVariantMap after = ZVBRLineItem::initWithLineItem(line->lineItem())->objectData();
        // Values that parse as numbers are compared by value, so a change in text form alone
        // passes; the other fields are compared as text.
        for (const QString &key : kept) {
            const auto number = decimalFromVariant(after.value(key));
            if (number)
                EXPECT_EQ(number, decimalFromVariant(before.value(key))) << key.toStdString();
            else
                EXPECT_EQ(after.value(key).toString(), before.value(key).toString())
                    << key.toStdString();
        }
    }
}

// A supplier order buys at cost: its line stores the cost as its sale price and no profit from
// the moment it is made, priced or converted, so its discount, totals and the host's figures
// all come from the one price it shows, read by this program or any other.
TEST_F(LinePricingTest, ASupplierOrderLineStoresItsPriceAtCostAndNoProfit)
{
    // Each order is a fresh supplier order in the given currency; each case's lambda builds its
    // line differently before units and discount are applied.
    const auto orderIn = [this](const char *code) {
        auto order = ZVBRDocument::initWithEstimate(newEstimate());
        order->setDocumentTypeCode(ZVBRDocument::SupplierOrder);
        EXPECT_TRUE(order->setCurrencyCode(QString::fromLatin1(code)));
        return order;
    };
    const auto custom = [](const std::shared_ptr<ZVBRDocument> &order) {
        auto line = ZVBRLineItem::createCustomLineItemForDocument(order);
        EXPECT_TRUE(line);
        return line;
    };
    // A null price skips the price check for the product line. Worked prices: 7.5 EUR is 10 AUD,
    // which is 20 USD; 50 AUD at an order rate of 2.5 is 125. In every case a markup or a given
    // sale price is ignored.
    const struct
    {
        const char *name;
        const char *currency; // the order's
        std::function<std::shared_ptr<ZVBRLineItem>(const std::shared_ptr<ZVBRDocument> &)> make;
        const char *price;    // the price it reads, in the order's currency
    } cases[] = {
        {"made without a product", "AUD", custom, "0"},
        {"made from a product", "AUD",
         [this](const std::shared_ptr<ZVBRDocument> &order) {
             return ZVBRLineItem::createLineItemForDocument(
                 order, ZVBRProductService::initWithProductService(db->product));
         },
         nullptr},
        {"a cost", "AUD",
         [&](const std::shared_ptr<ZVBRDocument> &order) {
             auto line = custom(order);
             line->setCostOfGoods(D("132.47"));
             return line;
         },
         "132.47"},
        {"a markup given after the cost", "AUD",
         [&](const std::shared_ptr<ZVBRDocument> &order) {
             auto line = custom(order);
             line->setCostOfGoods(D("132.47"));
             line->setMarkup(D("0.17"));
             return line;
         },
         "132.47"},
        {"a sale price given", "AUD",
         [&](const std::shared_ptr<ZVBRDocument> &order) {
             auto line = custom(order);
             line->setCostOfGoods(D("132.47"));
             line->setSalePrice(D("154.99"));
             return line;
         },
         "132.47"},
        {"a cost in another currency, ordered in a third", "USD",
         [&](const std::shared_ptr<ZVBRDocument> &order) {
             auto line = custom(order);
             EXPECT_TRUE(line->setCostOfGoodsCurrencyCode(QStringLiteral("EUR")));
             line->setCostOfGoods(D("7.5"));
             line->setMarkup(D("0.4"));
             return line;
         },
         "20"},
        {"the order's rate changed after the markup", "USD",
         [&](const std::shared_ptr<ZVBRDocument> &order) {
             auto line = custom(order);
             line->setCostOfGoods(D("50"));
             line->setMarkup(D("0.3"));
             line->setCachedSalesCurrencyRate(D("2.5"));
             return line;
         },
         "125"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto line = c.make(orderIn(c.currency));
        ASSERT_TRUE(line);
        // Sixteen units at a 32 % discount. The discount must be 32 % of the shown subtotal,
        // rounded to cents, and the total must be the subtotal less that discount.
        line->setUnits(D("16"));
        line->setDiscount(D("32"));
        ASSERT_TRUE(save());
        // Rereading from the store shows what any reader of the database sees: zero profit and a
        // stored price equal to the cost in the sales currency.
        auto stored = reread(*line);
        EXPECT_EQ(stored->lineItem()->profit(), Decimal(0)) << "no profit stored";
        const auto storedPrice = decimalFromVariant(stored->objectData().value(QStringLiteral("salePrice")));
        ASSERT_TRUE(storedPrice) << "a price stored";
        EXPECT_EQ(*storedPrice, stored->salePrice()) << "the price stored is the price read";
        EXPECT_EQ(stored->salePrice(), stored->costOfGoodsInSalesCurrency()) << "at cost";
        if (c.price) {
            EXPECT_EQ(stored->salePrice(), D(c.price));
        }
        EXPECT_EQ(stored->discountInDollars(), (stored->subtotal() * D("0.32")).rounded(2))
            << "the discount of the price read";
        EXPECT_EQ(stored->total(), stored->subtotal() - stored->discountInDollars());
    }
}
