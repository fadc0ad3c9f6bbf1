/*
 * Checks the pricing arithmetic of the product wrapper: cost per buying and selling unit, markup
 * and sale price, quantity breakpoints, currency rates, built products priced from their
 * components, and the fallbacks for zero, negative and missing values. Each test wraps a product
 * record, sets inputs through the wrapper's setters and compares the derived Decimal values. Some
 * tests also check which keys landed in the stored data. Rates are set and saved on currency
 * records before any product that uses them is priced.
 */
#include "ProductFixture.h"

#include "GWConnectorMap+ZVKF.h"
#include "GWProductService.h"
#include "ZVBRCurrency.h"
#include "ZVBRProductService.h"

namespace {

class ProductPricingTest : public ProductFixture
{
protected:
    // Buy price 10, plussage 2, conversion 12, markup 50.
    std::shared_ptr<ZVBRProductService> sampleProduct()
    {
        // With these inputs the cost per buying unit is 10 + 2 = 12, the cost per selling unit is
        // 12 / 12 = 1 and the sale price is 1 × 1.5 = 1.5, the figures CostMarkupAndSalePrice
        // checks.
        auto product = wrap(db->product);
        product->setBuyPrice(D("10"));
        product->setPlussage(D("2"));
        product->setUnitConversionValue(D("12"));
        product->setSalesMarkupPercentage(D("50"));
        return product;
    }
    void setRate(const char *code, const char *rate)
    {
        // A code with no currency record fails here, and the fatal assertion only returns from
        // this helper, so the rate is left unset and the calling test carries on.
        auto currency = ZVBRCurrency::currencyWithCode(QString::fromLatin1(code));
        ASSERT_TRUE(currency);
        currency->setActive(true);
        ASSERT_TRUE(currency->setRate(D(rate)));
        ASSERT_TRUE(currency->saveChanges());
    }
    // Builds one breakpoint row: the quantity it starts at, plus one price field named by key
    // (buyPrice or markup in these tests), both as Decimal variants.
    static QVariantMap row(const char *quantity, const char *key, const char *value)
    {
        return {{QStringLiteral("quantity"), toVariant(D(quantity))}, {QString::fromLatin1(key), toVariant(D(value))}};
    }
};

} // namespace

TEST_F(ProductPricingTest, CostMarkupAndSalePrice)
{
    auto product = sampleProduct();
    EXPECT_EQ(product->buyPrice(), D("10"));
    EXPECT_EQ(product->plussage(), D("2"));
    EXPECT_EQ(product->costOfGoodsPerBuyingUnit(), D("12"));
    EXPECT_EQ(product->costOfGoodsPerSellingUnit(), D("1"));
    // 1 × (1 + 50 / 100) = 1.5; salesMarkupDecimal is the same markup as a fraction.
    EXPECT_EQ(product->salePrice(), D("1.5"));
    EXPECT_EQ(product->salesMarkupDecimal(), D("0.5"));

    const struct
    {
        const char *price;
        const char *markup;
    } cases[] = {{"2.00", "100"}, {"1.00", "0"}, {"1.25", "25"}};
    // Setting a sale price recomputes the markup against the cost per selling unit of 1: 2.00
    // gives (2 / 1 − 1) × 100 = 100, 1.00 gives 0 and 1.25 gives 25, and the price then reads back
    // unchanged.
    for (const auto &c : cases) {
        product->setSalePrice(D(c.price));
        EXPECT_EQ(product->salesMarkupPercentage(), D(c.markup)) << c.price;
        EXPECT_EQ(product->salePrice(), D(c.price)) << c.price;
    }
}

// A cost per selling unit too small for the price rounding (0.01 over 1,000 units) still
// prices the product: the price set is the price read, by this wrapper and a fresh one.
TEST_F(ProductPricingTest, APriceSetOnACostTooSmallToRoundReadsBackAsSet)
{
    auto product = wrap(db->product);
    // The cost per selling unit is 0.01 / 1000 = 0.00001, yet the sign check shows it is kept
    // above zero rather than rounded away.
    product->setBuyPrice(D("0.01"));
    product->setUnitConversionValue(D("1000"));
    for (const char *price : {"1", "0.5", "2.37"}) {
        SCOPED_TRACE(price);
        product->setSalePrice(D(price));
        EXPECT_TRUE(product->costOfGoodsPerSellingUnit().sign() > 0);
        EXPECT_EQ(product->salePrice(), D(price));
        // At 100 units this is still the unit price that was set, not a total.
        EXPECT_EQ(product->salePriceForQuantity(D("100")), D(price));
        EXPECT_EQ(wrap(db->product)->salePrice(), D(price));
    }
    // After the last price, 2.37: (2.37 / 0.00001 − 1) × 100 = (237000 − 1) × 100 = 23699900.
    EXPECT_EQ(product->salesMarkupPercentage(), D("23699900"));
}

TEST_F(ProductPricingTest, UnitPriceRoundingApplies)
{
    // The rounding preference is read each time the cost is computed: the same wrapper gives 10 /
    // 3 at four places, then at two once the preference changes.
    setPreference(QStringLiteral("unitPriceRounding"), 4);
    auto product = wrap(db->product);
    product->setBuyPrice(D("10"));
    product->setUnitConversionValue(D("3"));
    EXPECT_EQ(product->costOfGoodsPerSellingUnit(), D("3.3333"));
    setPreference(QStringLiteral("unitPriceRounding"), 2);
    EXPECT_EQ(product->costOfGoodsPerSellingUnit(), D("3.33"));
}

TEST_F(ProductPricingTest, ZeroCostSellsAtTheFixedPrice)
{
    db->product->setCostOfGoods(D("0")); // no host markup to take over
    auto product = sampleProduct();
    // Breakpoint sale pricing is switched on first, to show that a zero cost switches it off
    // again.
    product->setUseBreakpointSalePricing(true);
    product->setPlussage(std::nullopt);
    // With the plussage cleared and a buy price of 0 there is no cost to put a markup on, so the
    // stored markup key is dropped and the markup reads empty.
    product->setBuyPrice(D("0"));
    EXPECT_FALSE(storedData(*product).contains("salesMarkupPercentage"));
    EXPECT_FALSE(product->useBreakpointSalePricing());
    EXPECT_FALSE(product->salesMarkupPercentage());
    EXPECT_EQ(product->salePrice(), D("0"));
    // On a zero cost the price is kept as a fixed cachedSalePrice instead of a markup.
    product->setSalePrice(D("5"));
    EXPECT_EQ(storedData(*product).value("cachedSalePrice").toString(), "5");
    EXPECT_EQ(product->salePrice(), D("5"));

    // Once there is a cost again, the fixed price is dropped and the markup reads 0 instead of
    // empty.
    product->setBuyPrice(D("3"));
    EXPECT_FALSE(storedData(*product).contains("cachedSalePrice"));
    EXPECT_EQ(product->salesMarkupPercentage(), D("0"));
}

TEST_F(ProductPricingTest, NegativeOrMissingValuesCountAsZero)
{
    auto product = wrap(db->product);
    // Negative and missing buy prices read as 0, and a negative plussage is not stored at all.
    product->setBuyPrice(D("-4"));
    EXPECT_EQ(product->buyPrice(), D("0"));
    product->setBuyPrice(std::nullopt);
    EXPECT_EQ(product->buyPrice(), D("0"));
    product->setPlussage(D("-1"));
    EXPECT_FALSE(storedData(*product).contains("plussageValue"));
}

TEST_F(ProductPricingTest, BuyPriceAboveZeroMarksTheProductBought)
{
    auto product = wrap(db->product);
    // While the product is not bought, the plussage reads 0 even though 2 was set. A positive buy
    // price turns isBought on, and the stored plussage then shows through.
    product->setIsBought(false);
    product->setPlussage(D("2"));
    EXPECT_EQ(product->buyPrice(), D("0"));
    EXPECT_EQ(product->plussage(), D("0"));
    product->setBuyPrice(D("5"));
    EXPECT_TRUE(product->isBought());
    EXPECT_EQ(product->plussage(), D("2"));
}

TEST_F(ProductPricingTest, NotBoughtServiceKeepsItsBuyPrice)
{
    // A service, unlike the product in the previous test, keeps its buy price when it is not
    // bought; only the plussage reads 0.
    auto service = wrap(db->service);
    service->setBuyPrice(D("8"));
    service->setIsBought(false);
    EXPECT_EQ(service->buyPrice(), D("8"));
    EXPECT_EQ(service->plussage(), D("0"));
}

TEST_F(ProductPricingTest, HostCostAndProfitAreTakenOver)
{
    // The host's cost of goods and profit are taken over when the wrapper is made: buy price 4 and
    // markup 1 / 4 × 100 = 25, which is also written to stored data.
    db->product->setCostOfGoods(D("4"));
    db->product->setProfit(D("1"));
    auto product = wrap(db->product);
    EXPECT_EQ(product->buyPrice(), D("4"));
    EXPECT_EQ(product->currencyCode(), "AUD");
    EXPECT_EQ(product->salesMarkupPercentage(), D("25"));
    EXPECT_EQ(storedData(*product).value("salesMarkupPercentage").toString(), "25");
}

TEST_F(ProductPricingTest, BuyBreakpoints)
{
    auto product = wrap(db->product);
    product->setBuyPrice(D("9"));
    product->setUseBreakpointBuyPricing(true);
    // The rows are given in both orders to show that the lookup does not depend on the list being
    // sorted.
    const QVariantList ascending{row("10", "buyPrice", "8"), row("50", "buyPrice", "7")};
    const QVariantList descending{ascending.at(1), ascending.at(0)};
    for (const auto &rows : {ascending, descending}) {
        product->setBuyPricingData(rows);
        const struct
        {
            const char *quantity;
            const char *price;
        } cases[] = {{"9", "9"}, {"10", "8"}, {"49", "8"}, {"50", "7"}, {"1000", "7"}};
        for (const auto &c : cases)
            EXPECT_EQ(product->buyPriceForBuyingUnitQuantity(D(c.quantity)), D(c.price)) << c.quantity;
    }
    product->setUseBreakpointBuyPricing(false);
    EXPECT_EQ(product->buyPriceForBuyingUnitQuantity(D("1000")), D("9"));
}

TEST_F(ProductPricingTest, CostAtQuantityUsesWholeBuyingUnits)
{
    auto product = wrap(db->product);
    // The buy price is 12 per buying unit of 12 selling units, falling to 6 from 10 buying units
    // on, with a 100% markup.
    product->setBuyPrice(D("12"));
    product->setUnitConversionValue(D("12"));
    product->setUseBreakpointBuyPricing(true);
    product->setIncludeBreakpointBuyPricingInSalePriceCalculation(true);
    product->setBuyPricingData(QVariantList{row("10", "buyPrice", "6")});
    product->setSalesMarkupPercentage(D("100"));
    const struct
    {
        const char *quantity;
        const char *cost;
        const char *sale;
    } cases[] = {{"11", "1", "2"}, {"119", "1", "2"}, {"120", "0.5", "1"}};
    for (const auto &c : cases) {
        EXPECT_EQ(product->costOfGoodsForSellingUnitQuantity(D(c.quantity)), D(c.cost)) << c.quantity;
        EXPECT_EQ(product->salePriceForQuantity(D(c.quantity)), D(c.sale)) << c.quantity;
    }
}

TEST_F(ProductPricingTest, SaleBreakpoints)
{
    auto product = wrap(db->product);
    product->setBuyPrice(D("10"));
    product->setSalesMarkupPercentage(D("50"));
    product->setUseBreakpointSalePricing(true);
    // The unit conversion stays at 1, so the cost is 10. Below 5 units the base markup gives 10 ×
    // 1.5 = 15; from 5 on, the row's 40 gives 10 × 1.4 = 14.
    product->setSalePricingData(QVariantList{row("5", "markup", "40")});
    EXPECT_EQ(product->salesMarkupPercentageForQuantity(D("4")), D("50"));
    EXPECT_EQ(product->salesMarkupPercentageForQuantity(D("5")), D("40"));
    EXPECT_EQ(product->salePriceForQuantity(D("4")), D("15"));
    EXPECT_EQ(product->salePriceForQuantity(D("5")), D("14"));
}

TEST_F(ProductPricingTest, ZeroCostOnTheBreakpointPathSellsAtTheFixedPrice)
{
    // A built product with no components has no cost, so the per-quantity path also returns the
    // fixed price instead of a markup on zero.
    auto built = makeProduct(QStringLiteral("Empty kit"));
    built->setIsBuiltProduct(true);
    built->setSalePrice(D("9.99"));
    EXPECT_EQ(built->salePriceForQuantity(D("3")), D("9.99"));
}

TEST_F(ProductPricingTest, CurrencyConversionGoesThroughThePrimaryCurrency)
{
    // Dividing by the rate gives primary-currency amounts: 10 USD / 0.75 = 13.33, cost 12 / 0.75 =
    // 16, sale 18 / 0.75 = 24. NZD then multiplies: 24 × 1.1 = 26.4.
    setRate("USD", "0.75");
    setRate("NZD", "1.1");
    auto product = sampleProduct();
    product->setCurrencyCode(QStringLiteral("USD"));
    product->setUnitConversionValue(D("1"));
    // Buy 10 + plussage 2 = 12 USD; sale 18 USD.
    EXPECT_EQ(product->buyPriceInDefaultCurrency(), D("13.33"));
    EXPECT_EQ(product->costOfGoodsInPrimaryCurrencyForSellingUnitQuantity(D("1")), D("16"));
    EXPECT_EQ(product->salePriceInPrimaryCurrencyForQuantity(D("1")), D("24"));
    EXPECT_EQ(product->salePriceForQuantity(D("1"), QStringLiteral("NZD")), D("26.4"));
    EXPECT_EQ(product->salePriceForCurrencyCode(QStringLiteral("NZD")), D("26.4"));
    EXPECT_EQ(product->salePriceForCurrencyCode(QStringLiteral("AUD")), D("24"));
    // An unknown currency has no rate: the price is not read as if it were in it.
    EXPECT_EQ(product->salePriceForCurrencyCode(QStringLiteral("XYZ")), std::nullopt);
}

TEST_F(ProductPricingTest, BuiltProductCostsItsComponents)
{
    setRate("USD", "0.5");
    auto a = makeProduct(QStringLiteral("A"));
    a->setBuyPrice(D("3"));
    auto b = makeProduct(QStringLiteral("B"));
    b->setBuyPrice(D("4"));
    b->setCurrencyCode(QStringLiteral("USD")); // 8 AUD
    b->setUseBreakpointBuyPricing(true);
    b->setIncludeBreakpointBuyPricingInSalePriceCalculation(true);
    b->setBuyPricingData(QVariantList{row("2", "buyPrice", "2")}); // 4 AUD from 2 on
    // This product is deleted before the kit refers to it, so its component line has no record to
    // price.
    auto gone = makeProduct(QStringLiteral("Gone"));
    const qint64 goneID = gone->productServiceID().toLongLong();
    ASSERT_TRUE(gone->deleteProductService());

    auto kit = makeProduct(QStringLiteral("Kit"));
    kit->setIsBuiltProduct(true);
    // Lines with quantity 0, a deleted product or no productID add nothing to the cost, and the
    // list is still accepted.
    ASSERT_TRUE(kit->setBuiltProductData(QVariantList{
        QVariantMap{{"productID", a->productServiceID()}, {"quantity", qint64(2)}},
        QVariantMap{{"productID", b->productServiceID()}, {"quantity", toVariant(D("0.5"))}},
        QVariantMap{{"productID", a->productServiceID()}, {"quantity", qint64(0)}},
        QVariantMap{{"productID", goneID}, {"quantity", qint64(1)}},
        QVariantMap{{"quantity", qint64(1)}},
    }));
    // Plussage 1 on the kit makes the cost per buying unit 10 + 1 = 11, and at quantity 4 it makes
    // 8 + 1 = 9.
    kit->setPlussage(D("1"));
    // q = 1: 2 × 3 + 0.5 × 8 (B at 0.5 units: no breakpoint) = 10.
    EXPECT_EQ(kit->buyPrice(), D("10"));
    EXPECT_EQ(kit->currencyCode(), "AUD");
    EXPECT_EQ(kit->costOfGoodsPerBuyingUnit(), D("11"));
    // q = 4: B at 2 units reaches its breakpoint: 2 × 3 + 0.5 × 4 = 8.
    EXPECT_EQ(kit->buyPriceForBuyingUnitQuantity(D("4")), D("8"));
    EXPECT_EQ(kit->costOfGoodsForSellingUnitQuantity(D("4")), D("9"));
}

TEST_F(ProductPricingTest, ComponentCyclesAreRefusedAndNeverRecurse)
{
    auto a = makeProduct(QStringLiteral("A"));
    auto b = makeProduct(QStringLiteral("B"));
    a->setIsBuiltProduct(true);
    b->setIsBuiltProduct(true);
    const QVariantMap toA{{"productID", a->productServiceID()}, {"quantity", qint64(1)}};
    const QVariantMap toB{{"productID", b->productServiceID()}, {"quantity", qint64(1)}};
    // A component pointing at the kit itself is refused, and so is one that closes a cycle through
    // another kit; a refused list is not stored.
    EXPECT_FALSE(a->setBuiltProductData(QVariantList{toA})) << "itself";
    ASSERT_TRUE(a->setBuiltProductData(QVariantList{toB}));
    EXPECT_FALSE(b->setBuiltProductData(QVariantList{toA})) << "through another";
    EXPECT_TRUE(b->builtProductData().isEmpty());

    // A cycle stored by other means is cut where it closes.
    QVariantMap data = b->objectData();
    data.insert(QStringLiteral("builtProductData"), QVariantList{toA});
    // Writing the connector row directly bypasses the check. Pricing A then reaches B, which leads
    // back to A; the cycle is cut there, so the price comes out 0 instead of recursing.
    setZvbrJSONDictionaryForForeignDatabase(*b->connectorMap(), data);
    EXPECT_EQ(wrap(a->productService())->buyPrice(), D("0"));
}

TEST_F(ProductPricingTest, FormattedPrices)
{
    auto product = wrap(db->product);
    product->setBuyPrice(D("1234.5"));
    // Prices are formatted with a currency sign, grouping and two decimals, and an unset plussage
    // formats as zero.
    EXPECT_EQ(product->buyPriceString(), "$1,234.50");
    EXPECT_EQ(product->plussageString(), "$0.00");
}

TEST_F(ProductPricingTest, PricingKeys)
{
    auto product = sampleProduct();
    EXPECT_EQ(product->valueForKey(QStringLiteral("salePrice")).value<Decimal>(), D("1.5"));
    EXPECT_EQ(product->valueForKey(QStringLiteral("costOfGoodsPerSellingUnit")).value<Decimal>(), D("1"));
    // Setting salePrice by key recomputes the markup just like the setter does: 2 / 1 − 1 = 100%.
    EXPECT_TRUE(product->setValueForKey(toVariant(D("2")), QStringLiteral("salePrice")));
    EXPECT_EQ(product->salesMarkupPercentage(), D("100"));
}
