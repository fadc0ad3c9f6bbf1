/*
 * Checks how a job's entered statistics become quote line items. The fixture stores costs, areas
 * and three kinds of extra rows on the sample opportunity's statistics and creates an empty quote.
 * Each test then adds settings or scripts an answer to the scope pop-up, or passes a scope string,
 * and calls createAndAddLineItemsForDocument. The scope decides whether flyscreen rows and a frame
 * installation line are added. The tests check line order and names, units, cost of goods, markup,
 * tax, discount and saving, and what happens with a deleted product, a null document, unreadable
 * stored data and a foreign currency.
 */
#include "LumafenFixture.h"

#include "DLPObjectContext.h"
#include "GWEstimate.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "GWProductService.h"
#include "ScriptedInteraction.h"
#include "SqlStore.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRLumafenHelper.h"
#include "ZVBRLumafenObjectiveStatistics.h"
#include "ZVBRProductService.h"
#include "ZVBRTax.h"

namespace {

using Statistics = ZVBRLumafenObjectiveStatistics;

// The ten standard lines in the order they are created when no product or service is configured;
// tests append the names of the extra rows after them.
const QStringList StandardNames = {
    "Aluminium",
    "Glass Supply",
    "Hardware / Components",
    "Factory Labour",
    "Site Glazing - Single Glazed",
    "Site Glazing - Double Glazed",
    "Commissioning",
    "Delivery",
    "Glass Delivery",
    "Site Measure",
};

// A job on the sample opportunity and a new quote for it.
class LumafenQuoteTest : public LumafenFixture
{
protected:
    // With glass area 10 and single-glazed area 4, the double-glazed line gets the other 6 m2, and
    // factory labour gets 6 units, as the first test's table expects.
    void SetUp() override
    {
        ProductFixture::SetUp();
        statistics = Statistics::initForModel(db->opportunity);
        ASSERT_NE(statistics, nullptr);
        statistics->setAluminiumCostValue(D("1000"));
        statistics->setGlassSupplyCostValue(D("400"));
        statistics->setHardwareCostValue(D("150"));
        statistics->setFactoryLabourHours(D("6"));
        statistics->setGlassArea(D("10"));
        statistics->setSingleGlazedArea(D("4"));
        statistics->setFrameArea(D("5"));
        sash = costed(QStringLiteral("Sash lock"), "12", 2);
        screen = costed(QStringLiteral("Flyscreen 900"), "35", 2);
        // The row's own name is ignored: the line is named after the product, "Sash lock".
        statistics->setAdditionalLineItemData(QVariantList {
            row(sash->productServiceID(), "8", "12", QStringLiteral("Row name is not used"))});
        statistics->setFlyscreenLineItemData(
            QVariantList {row(screen->productServiceID(), "3", "35")});
        // No scope exercised here adds a line for this optional row; none of the expected name
        // lists contains it.
        statistics->setOptionalLineItemData(
            QVariantList {row(sash->productServiceID(), "1", "500")});
        // The values must be stored before any test builds lines from them.
        ASSERT_TRUE(statistics->saveChanges());
        quote = ZVBRDocument::createDocumentWithType(ZVBRDocument::Quote, db->opportunity, nullptr);
        ASSERT_NE(quote, nullptr);
    }

    // Builds one row in the map shape the statistics setters take, with the decimals converted
    // through D and toVariant. The name key is only inserted for a non-null string, so the default
    // argument leaves it out while an empty but non-null name would still be stored.
    static QVariantMap row(const QVariant &productID, const char *units, const char *unitCost,
                           const QString &name = QString())
    {
        QVariantMap values {{"productServiceID", productID},
                            {"units", toVariant(D(units))},
                            {"unitCost", toVariant(D(unitCost))}};
        if (!name.isNull())
            values.insert("name", name);
        return values;
    }
    QStringList lineNames() const
    {
        QStringList names;
        for (const auto &line : quote->lineItems())
            names << line->name();
        return names;
    }
    // QList::value returns an empty shared_ptr for an index out of range, so a missing line shows
    // up as a null pointer.
    std::shared_ptr<ZVBRLineItem> line(int index) const { return quote->lineItems().value(index); }

    std::shared_ptr<Statistics> statistics;
    std::shared_ptr<ZVBRDocument> quote;
    std::shared_ptr<ZVBRProductService> sash;
    std::shared_ptr<ZVBRProductService> screen;
};

} // namespace

TEST_F(LumafenQuoteTest, WithoutSettingsTheStandardLinesCarryTheEnteredCosts)
{
    // Accepting the alert keeps its initial pop-up index 0, which is the supply-only scope.
    interaction->acknowledge(); // the scope alert, its pop-up untouched
    statistics->createAndAddLineItemsForDocument(quote);

    ASSERT_EQ(interaction->alerts().size(), 1);
    const auto alert = interaction->alerts().first().alert;
    EXPECT_EQ(alert.messageText, "Vendamo");
    EXPECT_EQ(alert.informativeText, "Message");
    EXPECT_EQ(alert.accessory.kind, Interaction::AccessoryKind::PopUp);
    EXPECT_EQ(alert.accessory.popUpTitles,
              (QStringList {"Supply only", "Supply only (including flyscreens)",
                            "Supply and install", "Supply and install (including flyscreens)"}));
    EXPECT_EQ(alert.accessory.initialIndex, 0);

    EXPECT_EQ(lineNames(), StandardNames + QStringList {"Sash lock"})
        << "supply only: no flyscreens, no installation";
    // With no services configured, the lines after hardware keep their units but cost 0; only the
    // three entered material costs and the additional row carry a price.
    const struct
    {
        const char *units;
        const char *cost;
    } expected[] = {
        {"1", "1000"}, {"1", "400"}, {"1", "150"}, {"6", "0"}, {"4", "0"},  {"6", "0"},
        {"1", "0"},    {"1", "0"},   {"1", "0"},   {"1", "0"}, {"8", "12"},
    };
    const auto lines = quote->lineItems();
    ASSERT_EQ(lines.size(), 11);
    for (int i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i]->units(), D(expected[i].units)) << lines[i]->name().toStdString();
        EXPECT_EQ(lines[i]->costOfGoods(), D(expected[i].cost)) << lines[i]->name().toStdString();
    }

    // Saved: another reader of the database sees the lines.
    auto reread = ZVBRDocument::initWithEstimateID(quote->estimate()->primaryKeyValue());
    EXPECT_EQ(reread->lineItems().size(), 11);
    // The call leaves no unsaved changes behind, so it saves what it adds.
    EXPECT_FALSE(db->context().hasChanges());
}

TEST_F(LumafenQuoteTest, TheScopeDecidesFlyscreensAndFrameInstallation)
{
    const struct
    {
        int popUpIndex;
        bool flyscreens;
        bool installation;
    } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.popUpIndex);
        // Each case starts from a fresh quote so lines from the previous iteration are not counted
        // again.
        quote = ZVBRDocument::createDocumentWithType(ZVBRDocument::Quote, db->opportunity, nullptr);
        ASSERT_NE(quote, nullptr);
        interaction->choosePopUp(c.popUpIndex);
        statistics->createAndAddLineItemsForDocument(quote);
        QStringList expected = StandardNames + QStringList {"Sash lock"};
        if (c.flyscreens)
            expected << "Flyscreen 900";
        // The frame installation line comes after the flyscreen line when both are added.
        if (c.installation)
            expected << "Frame Installation";
        EXPECT_EQ(lineNames(), expected);
    }
}

// A configured product or service replaces a standard line's name with its own and supplies the
// unit cost, except for aluminium, which keeps the job's entered cost.
TEST_F(LumafenQuoteTest, ConfiguredServicesNameAndPriceTheirLines)
{
    using H = ZVBRLumafenHelper;
    const struct
    {
        const char *key;
        const char *name;
        const char *cost;
    } services[] = {
        {H::AluminiumProductKey, "Extrusions", "999"},
        {H::FactoryLabourRateServiceKey, "Factory labour hour", "60"},
        {H::SingleGlazingRateServiceKey, "Single glazing m2", "30"},
        {H::DoubleGlazingRateServiceKey, "Double glazing m2", "45"},
        {H::CommissioningServiceKey, "Commissioning visit", "150"},
        {H::SiteMeasureServiceKey, "Measure up", "120"},
        {H::FrameInstallationRateServiceKey, "Frame install m2", "50"},
    };
    for (const auto &service : services)
        setSetting(service.key,
                   costed(QString::fromLatin1(service.name), service.cost)->productServiceID());
    setSetting(H::MinimumFrameInstallationValueKey, 200);

    // Index 2 installs frames but adds no flyscreens, so twelve lines are expected.
    interaction->choosePopUp(2); // supply and install
    statistics->createAndAddLineItemsForDocument(quote);

    EXPECT_EQ(
        lineNames(),
        (QStringList {"Extrusions", "Glass Supply", "Hardware / Components", "Factory labour hour",
                      "Single glazing m2", "Double glazing m2", "Commissioning visit", "Delivery",
                      "Glass Delivery", "Measure up", "Sash lock", "Frame install m2"}));
    const struct
    {
        int index;
        const char *units;
        const char *cost;
    } expected[] = {
        {0, "1", "1000"}, // the job's cost, not the product's
        {3, "6", "60"},   {4, "4", "30"},  {5, "6", "45"}, {6, "1", "150"},
        {9, "1", "120"},  {11, "5", "50"}, // 5 m2 at 50 is above the minimum of 200
    };
    for (const auto &e : expected) {
        EXPECT_EQ(line(e.index)->units(), D(e.units)) << e.index;
        EXPECT_EQ(line(e.index)->costOfGoods(), D(e.cost)) << e.index;
    }
}

// The installation line is priced per m2 unless area times rate falls below the minimum. Then it
// becomes one unit at the minimum: 3 m2 at 50 is 150, which is under 200, so it becomes 1 unit at
// 200. With no service it is also 1 unit at 200.
TEST_F(LumafenQuoteTest, FrameInstallationLineCostsWhatTheBudgetCounts)
{
    const struct
    {
        const char *name;
        const char *rate; // nullptr: no service
        const char *area;
        const char *units;
        const char *cost;
    } cases[] = {
        {"rate above the minimum", "50", "5", "5", "50"},
        {"minimum in force", "50", "3", "1", "200"},
        {"no service: the minimum", nullptr, "5", "1", "200"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the preferences stops the rate service set in an earlier case from reaching the
        // no-service case.
        ASSERT_TRUE(ZVBRLumafenHelper::setLumafenPreferenceData({}));
        setSetting(ZVBRLumafenHelper::MinimumFrameInstallationValueKey, 200);
        if (c.rate)
            setSetting(ZVBRLumafenHelper::FrameInstallationRateServiceKey,
                       costed(QStringLiteral("Install"), c.rate)->productServiceID());
        statistics->setFrameArea(D(c.area));
        quote = ZVBRDocument::createDocumentWithType(ZVBRDocument::Quote, db->opportunity, nullptr);
        // Passing the scope directly means no pop-up has to be scripted.
        statistics->createAndAddLineItemsForDocument(
            quote, QString::fromLatin1(Statistics::SupplyAndInstallScope));
        const auto installation = quote->lineItems().last();
        EXPECT_EQ(installation->units(), D(c.units));
        EXPECT_EQ(installation->costOfGoods(), D(c.cost));
        // The line's total matches the budget figure, for example 5 × 50 = 250.
        EXPECT_EQ(installation->units() * installation->costOfGoods(),
                  statistics->frameInstallationCostValue());
    }
}

TEST_F(LumafenQuoteTest, EveryLineGetsTheJobsMarkupTaxAndDiscount)
{
    auto gst = std::make_shared<ZVBRTax>();
    gst->setName(QStringLiteral("GST"));
    gst->setRate(D("0.1"));
    ASSERT_TRUE(gst->saveChanges());
    // This line exists before the job's lines are added, so it must stay first and still receive
    // the job's discount and tax.
    auto earlier = ZVBRLineItem::createLineItemForDocument(quote, sash);
    ASSERT_NE(earlier, nullptr);
    ASSERT_TRUE(save());

    statistics->setMarginPercentage(D("20"));
    statistics->setDiscountPercentage(D("10"));
    statistics->setTax(gst);
    statistics->createAndAddLineItemsForDocument(quote,
                                                 QString::fromLatin1(Statistics::SupplyOnlyScope));

    const auto lines = quote->lineItems();
    // One earlier line plus the eleven supply-only lines.
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines.first()->name(), "Sash lock") << "the line that was there first";
    for (const auto &line : lines) {
        SCOPED_TRACE(line->name().toStdString());
        EXPECT_EQ(line->discount(), D("10"));
        EXPECT_EQ(line->taxID().toLongLong(), *gst->taxID());
        // Markup is only checked on lines with a positive cost, because the zero-cost standard
        // lines are not required to carry it.
        if (line->costOfGoods().sign() > 0) {
            EXPECT_EQ(line->markup(), D("0.2"));
        }
    }
    // lines[1] is the first line created from the job, because the earlier line sits at index 0;
    // 1000 at a 20% margin sells for 1200.
    EXPECT_EQ(lines[1]->salePrice(), D("1200")) << "aluminium: 1000 plus 20 %";
}

TEST_F(LumafenQuoteTest, ARowWhoseProductIsGoneGivesAnUnnamedLine)
{
    const QVariant goneID = screen->productServiceID();
    statistics->setAdditionalLineItemData(
        QVariantList {row(goneID, "2", "17.5", QStringLiteral("Old screen"))});
    // The row still refers to the deleted product's ID.
    db->context().deleteObject(screen->productService(), true);
    ASSERT_TRUE(save());

    statistics->createAndAddLineItemsForDocument(quote,
                                                 QString::fromLatin1(Statistics::SupplyOnlyScope));
    const auto last = quote->lineItems().last();
    // Without a product the line gets no name, and the row's "Old screen" is not used as a
    // fallback, while units and cost still come from the row.
    EXPECT_TRUE(last->name().isEmpty());
    EXPECT_EQ(last->units(), D("2"));
    EXPECT_EQ(last->costOfGoods(), D("17.5"));
}

TEST_F(LumafenQuoteTest, NoDocumentDoesNothingAndTheMenuCommandMakesAFilledQuote)
{
    // A null document returns before the scope alert is shown.
    statistics->createAndAddLineItemsForDocument(nullptr);
    EXPECT_TRUE(interaction->alerts().isEmpty());

    interaction->choosePopUp(3);
    auto made = Statistics::createQuoteFromJobStatistics(db->opportunity);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->documentTypeCode(), ZVBRDocument::Quote);
    // Scope 3 gives 13 lines: ten standard lines, the sash row, the flyscreen row and frame
    // installation.
    EXPECT_EQ(made->lineItems().size(), 13);
    EXPECT_EQ(Statistics::createQuoteFromJobStatistics(nullptr), nullptr);
}

// The jobs of all opportunities are stored in one dictionary. When its stored text cannot be
// read, a job opens as a new one and its quote is still made, but nothing is written over the
// stored text: the other opportunities' data in it stays for repair.
TEST_F(LumafenQuoteTest, UnreadableStoredJobsAreKeptAsTheyAre)
{
    SqlStore &store = db->context().store();
    QString error;
    // Stored under the shared opportunity-data key so that initForModel cannot read the jobs back.
    const QByteArray unreadable = "<?xml version=\"1.0\"?><plist><dict><key>7</key><string></></dict>";
    ASSERT_TRUE(store.setUserDefault(QString::fromLatin1(ZVBROpportunityDataKey), unreadable, &error))
        << error.toStdString();

    auto opened = Statistics::initForModel(db->opportunity);
    ASSERT_NE(opened, nullptr);
    quote = ZVBRDocument::createDocumentWithType(ZVBRDocument::Quote, db->opportunity, nullptr);
    ASSERT_NE(quote, nullptr);
    opened->createAndAddLineItemsForDocument(quote, QString::fromLatin1(Statistics::SupplyOnlyScope));
    // The job opened as new, so it has no extra rows and only the standard lines appear.
    EXPECT_EQ(lineNames(), StandardNames);
    opened->setFrameArea(D("3"));
    EXPECT_FALSE(opened->saveChanges()) << "written over what could not be read";

    const auto stored = store.userDefault(QString::fromLatin1(ZVBROpportunityDataKey), &error);
    ASSERT_TRUE(stored.has_value());
    // The stored bytes are exactly the ones written before the test opened the job.
    EXPECT_EQ(*stored, unreadable);
}

// The job's costs are typed in the primary currency: the aluminium product bought in USD
// (rate 0.5) and a job cost of 1000 give a line costing 1000 AUD, selling at 1000 with no
// margin, as the budget says, not 1000 USD (2000 AUD).
TEST_F(LumafenQuoteTest, ACostTakenFromTheJobKeepsTheCurrencyItWasTypedIn)
{
    auto usd = ZVBRCurrency::currencyWithCode(QStringLiteral("USD"));
    usd->setActive(true);
    ASSERT_TRUE(usd->setRate(D("0.5")));
    ASSERT_TRUE(usd->saveChanges());
    auto aluminium = costed(QStringLiteral("Extrusions"), "999");
    aluminium->setCurrencyCode(QStringLiteral("USD"));
    ASSERT_TRUE(aluminium->saveToConnectorMap());
    setSetting(ZVBRLumafenHelper::AluminiumProductKey, aluminium->productServiceID());
    statistics->setMarginPercentage(D("0"));
    ASSERT_TRUE(statistics->saveChanges());

    interaction->choosePopUp(0); // supply only
    statistics->createAndAddLineItemsForDocument(quote);
    // Reading the line again from its stored item checks the saved values rather than the
    // in-memory object.
    auto line = ZVBRLineItem::initWithLineItem(quote->lineItems().first()->lineItem());
    ASSERT_EQ(line->name(), "Extrusions");
    EXPECT_EQ(line->costOfGoods(), D("1000"));
    EXPECT_EQ(line->costOfGoodsCurrencyCode(), "AUD");
    EXPECT_EQ(line->salePrice(), D("1000"));
    // Cost and sale price are in the same currency and amount, so both print the same.
    EXPECT_EQ(line->costOfGoodsString(), line->salePriceString());
}
