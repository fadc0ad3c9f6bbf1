/*
 * Tests the per-job figures kept for an opportunity: stored measurements, costs derived from
 * configured rate services, totals, sale prices, tax text, installation systems, contract
 * exclusions and currency conversion. The fixture stores a costed service under a settings key,
 * opens the job for the sample opportunity, builds item rows as maps, and saves groupings and
 * exclusions. A new job is seeded and saved on its first opening, so settings that affect seeding
 * must be in place before the first job() call. Reopening through job() after saveChanges checks
 * the stored form.
 */
#include "LumafenFixture.h"

#include "DLPObjectContext.h"
#include "GWContact.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "GWProductService.h"
#include "GWProject.h"
#include "ZVBRLumafenContractExclusion.h"
#include "ZVBRLumafenHelper.h"
#include "ZVBRLumafenInstallationSystem.h"
#include "ZVBRLumafenObjectiveStatistics.h"
#include "ZVBRProductGrouping.h"
#include "ZVBRProductService.h"
#include "ZVBRCurrency.h"
#include "ZVBRTax.h"

#include <optional>

namespace {

// A job on the sample opportunity, with services whose cost per unit is set.
class LumafenStatisticsTest : public LumafenFixture
{
protected:
    // Makes a product named after the key with the given cost per unit and stores its ID under
    // that key, so the figure reading that key uses this cost as its rate.
    void useService(const char *key, const char *cost)
    {
        setSetting(key, costed(QString::fromLatin1(key), cost)->productServiceID());
    }
    // EXPECT rather than ASSERT because the helper returns a value; a null job then fails at its
    // first use.
    std::shared_ptr<ZVBRLumafenObjectiveStatistics> job()
    {
        auto statistics = ZVBRLumafenObjectiveStatistics::initForModel(db->opportunity);
        EXPECT_NE(statistics, nullptr);
        return statistics;
    }
    // Builds one item row in its stored map form; an invalid units or unitCost is left out rather
    // than stored as null, which is how the tests make rows that add nothing to a total.
    static QVariantMap row(const QVariant &productID, const QVariant &units,
                           const QVariant &unitCost)
    {
        QVariantMap values {{"productServiceID", productID}};
        if (units.isValid())
            values.insert("units", units);
        if (unitCost.isValid())
            values.insert("unitCost", unitCost);
        return values;
    }
    // Saves an active exclusion linked to grouping, or to no grouping when it is nullptr.
    std::shared_ptr<ZVBRLumafenContractExclusion>
    exclusion(const QString &name, const std::shared_ptr<ZVBRProductGrouping> &grouping)
    {
        auto record = std::make_shared<ZVBRLumafenContractExclusion>();
        record->setName(name);
        record->setActive(true);
        record->setProductGrouping(grouping);
        EXPECT_TRUE(record->saveChanges());
        return record;
    }
    std::shared_ptr<ZVBRProductGrouping> grouping(const QString &name)
    {
        auto record = std::make_shared<ZVBRProductGrouping>();
        record->setName(name);
        EXPECT_TRUE(record->saveChanges());
        return record;
    }
};

// nullptr maps to no value, so the case tables can mark a figure as unset.
std::optional<Decimal> opt(const char *text)
{
    if (!text)
        return std::nullopt;
    return D(text);
}

} // namespace

// A job exists only for an opportunity, or for a project that has one; null, a person, or a
// project without an opportunity give nullptr. Opened through a project, the job uses the
// project's opportunity but keeps the project as its model.
TEST_F(LumafenStatisticsTest, OnlyProjectsWithAnOpportunityAndOpportunitiesHaveAJob)
{
    EXPECT_EQ(ZVBRLumafenObjectiveStatistics::initForModel(nullptr), nullptr);
    EXPECT_EQ(ZVBRLumafenObjectiveStatistics::initForModel(db->person), nullptr);
    auto viaProject = ZVBRLumafenObjectiveStatistics::initForModel(db->project);
    ASSERT_NE(viaProject, nullptr);
    EXPECT_EQ(viaProject->opportunity(), db->project->opportunity());
    EXPECT_EQ(viaProject->model(), db->project);

    auto loneProject = db->context().create<GWProject>(QStringLiteral("Project"));
    loneProject->setName(QStringLiteral("No opportunity"));
    ASSERT_TRUE(save());
    EXPECT_EQ(ZVBRLumafenObjectiveStatistics::initForModel(loneProject), nullptr);
}

// A new job's additional rows are seeded from the default product IDs in their stored order, each
// copying the product's units and cost per unit but not its name. An ID whose product was deleted
// is skipped, so three IDs give two rows.
TEST_F(LumafenStatisticsTest, ANewJobStartsWithTheDefaultProductsAndIsSavedAtOnce)
{
    auto sill = costed(QStringLiteral("Sill"), "12.5", 2);
    sill->setUnits(D("4"));
    auto gone = costed(QStringLiteral("Discontinued"), "3", 2);
    auto seal = costed(QStringLiteral("Seal"), "2", 2);
    ASSERT_TRUE(save());
    const QVariant goneID = gone->productServiceID();
    db->context().deleteObject(gone->productService(), true);
    ASSERT_TRUE(save());
    setSetting(ZVBRLumafenHelper::DefaultProductIDsKey,
               QVariantList {sill->productServiceID(), goneID, seal->productServiceID()});

    auto statistics = job();
    const QVariantList rows = statistics->additionalLineItemData();
    ASSERT_EQ(rows.size(), 2);
    const QVariantMap first = rows[0].toMap();
    EXPECT_EQ(first.value("productServiceID"), sill->productServiceID());
    EXPECT_EQ(decimalFromVariant(first.value("units")), D("4"));
    EXPECT_EQ(decimalFromVariant(first.value("unitCost")), D("12.5"));
    EXPECT_FALSE(first.contains("name"));
    EXPECT_EQ(rows[1].toMap().value("productServiceID"), seal->productServiceID());

    // The seeded job is already saved in the opportunity's data under "lumafenStatistics" on first
    // opening, with its exclusion IDs stored too.
    const QVariantMap stored = zvbrObjectData(*db->opportunity).value("lumafenStatistics").toMap();
    EXPECT_EQ(stored.value("additionalLineItemData").toList().size(), 2)
        << "saved when first opened";
    EXPECT_TRUE(stored.contains("contractExclusionIDs"));

    // A second opening reads the job, it does not seed again.
    setSetting(ZVBRLumafenHelper::DefaultProductIDsKey, QVariantList {seal->productServiceID()});
    EXPECT_EQ(job()->additionalLineItemData().size(), 2);
}

// Measurements come back exactly as set, such as 18.375 and 1234.567, and a fresh job reads 0;
// clearing one with nullopt removes its key, and it then reads 0 again.
TEST_F(LumafenStatisticsTest, MeasurementsAreStoredUnroundedAndRemovedByNothing)
{
    auto statistics = job();
    EXPECT_EQ(statistics->numberOfWindows(), Decimal(0));
    statistics->setNumberOfWindows(D("12"));
    statistics->setFrameArea(D("18.375"));
    statistics->setFactoryLabourHours(D("7.25"));
    statistics->setAluminiumCostValue(D("1234.567"));
    ASSERT_TRUE(statistics->saveChanges());

    auto read = job();
    EXPECT_EQ(read->numberOfWindows(), D("12"));
    EXPECT_EQ(read->frameArea(), D("18.375"));
    EXPECT_EQ(read->factoryLabourHours(), D("7.25"));
    EXPECT_EQ(read->aluminiumCostValue(), D("1234.567"));
    read->setFrameArea(std::nullopt);
    EXPECT_FALSE(read->statisticsData().contains("frameArea"));
    EXPECT_EQ(read->frameArea(), Decimal(0));
}

// Single and double glazed areas are kept summing to the glass area: setting one part derives the
// other as glass minus it (10 − 4 = 6, 10 − 7 = 3). Lowering glass to 2 gives double 2 − 3 = −1
// with no clamping, and clearing glass removes all three keys.
TEST_F(LumafenStatisticsTest, GlassAreaSplitStaysWhole)
{
    auto statistics = job();
    statistics->setGlassArea(D("10"));
    EXPECT_EQ(statistics->doubleGlazedArea(), D("10"));
    statistics->setSingleGlazedArea(D("4"));
    EXPECT_EQ(statistics->doubleGlazedArea(), D("6"));
    statistics->setDoubleGlazedArea(D("7"));
    EXPECT_EQ(statistics->singleGlazedArea(), D("3"));
    statistics->setGlassArea(D("2"));
    EXPECT_EQ(statistics->doubleGlazedArea(), D("-1")) << "a negative rest is kept";
    statistics->setGlassArea(std::nullopt);
    for (const char *key : {"glassArea", "doubleGlazedArea", "singleGlazedArea"})
        EXPECT_FALSE(statistics->statisticsData().contains(key)) << key;
}

// Cost is the greater of rate × frame area and the minimum, where a missing service or minimum
// counts as 0; the rate shown is cost ÷ area, or 0 when the area is 0. With rate 50 and area 3,
// 150 is below 200, so the cost is 200 and the rate is 200/3 at full Decimal precision.
TEST_F(LumafenStatisticsTest, FrameInstallationIsTheGreaterOfRateTimesAreaAndTheMinimum)
{
    const struct
    {
        const char *name;
        const char *rate; // nullptr: no frame installation service
        const char *minimum; // nullptr: unset
        const char *area;
        const char *cost;
        const char *ratePerArea;
    } cases[] = {
        {"no service, no minimum", nullptr, nullptr, "5", "0", "0"},
        {"no service, minimum", nullptr, "200", "5", "200", "40"},
        {"minimum in force", "50", "200", "3", "200", "66.666666666666666666666666666666666667"},
        {"rate above minimum", "50", "200", "5", "250", "50"},
        {"rate equals minimum", "50", "200", "4", "200", "50"},
        {"no frame area", "50", "200", "0", "200", "0"},
        {"no minimum", "42.5", nullptr, "2", "85", "42.5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Settings are cleared for each case so that a rate or minimum from the case before does
        // not carry over.
        ASSERT_TRUE(ZVBRLumafenHelper::setLumafenPreferenceData({}));
        if (c.rate)
            useService(ZVBRLumafenHelper::FrameInstallationRateServiceKey, c.rate);
        if (c.minimum)
            setSetting(ZVBRLumafenHelper::MinimumFrameInstallationValueKey,
                       toVariant(D(c.minimum)));
        auto statistics = job();
        statistics->setFrameArea(D(c.area));
        EXPECT_EQ(statistics->frameInstallationCostValue(), D(c.cost));
        EXPECT_EQ(statistics->calculatedFrameInstallationRate(), D(c.ratePerArea));
    }
}

// Each figure takes its rate from the service under its key. Hours and areas multiply it: labour
// 7.5 × 60 = 450, single glazing 4 × 30 = 120, double glazing (10 − 4) × 45.5 = 273.
// Commissioning, delivery, glass delivery and site measure use it once.
TEST_F(LumafenStatisticsTest, CostFiguresUseTheConfiguredRates)
{
    auto statistics = job();
    statistics->setFactoryLabourHours(D("7.5"));
    statistics->setGlassArea(D("10"));
    statistics->setSingleGlazedArea(D("4"));
    const struct
    {
        const char *key;
        std::function<Decimal()> figure;
        const char *rate;
        const char *expected;
    } cases[] = {
        {ZVBRLumafenHelper::FactoryLabourRateServiceKey,
         [&] { return statistics->factoryLabourCostValue(); }, "60", "450"},
        {ZVBRLumafenHelper::SingleGlazingRateServiceKey,
         [&] { return statistics->singleGlazingCostValue(); }, "30", "120"},
        {ZVBRLumafenHelper::DoubleGlazingRateServiceKey,
         [&] { return statistics->doubleGlazingCostValue(); }, "45.5", "273"},
        {ZVBRLumafenHelper::CommissioningServiceKey,
         [&] { return statistics->commissioningCostValue(); }, "150", "150"},
        {ZVBRLumafenHelper::DeliveryServiceKey, [&] { return statistics->deliveryCostValue(); },
         "95", "95"},
        {ZVBRLumafenHelper::GlassDeliveryServiceKey,
         [&] { return statistics->glassDeliveryCostValue(); }, "40", "40"},
        {ZVBRLumafenHelper::SiteMeasureServiceKey,
         [&] { return statistics->siteMeasureCostValue(); }, "120", "120"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.figure(), Decimal(0)) << c.key << " without a service";
    for (const auto &c : cases) {
        // The same job object sees each new service without being reopened, so the figures read
        // the settings each time they are asked.
        useService(c.key, c.rate);
        EXPECT_EQ(c.figure(), D(c.expected)) << c.key;
    }

    statistics->setAluminiumCostValue(D("1000"));
    statistics->setGlassSupplyCostValue(D("500"));
    statistics->setHardwareCostValue(D("250.25"));
    // 1000 + 500 + 250.25 + 450 + 273 + 120 + 150 + 95 + 40 + 120
    EXPECT_EQ(statistics->primaryCostTotal(), D("2998.25"));
}

// A row adds units × unitCost, with units read from a string or a number, and a row missing either
// adds nothing, so the additional total is 2 × 15.5 = 31 and flyscreens give 4 × 25 = 100.
// Optional rows (500) appear in none of these totals. Supply is 1000 + 31 = 1031, or 1131 with
// flyscreens; install adds the minimum 300, as neither area nor rate is set, giving 1331 and 1431.
TEST_F(LumafenStatisticsTest, TotalsAddTheRowsAndFrameInstallationAsTheScopeSays)
{
    auto statistics = job();
    statistics->setAluminiumCostValue(D("1000"));
    statistics->setAdditionalLineItemData(QVariantList {
        row(QVariant(), D("2").toString(), toVariant(D("15.5"))),
        row(QVariant(), 2, QVariant()), // no cost: adds nothing
        row(QVariant(), QVariant(), toVariant(D("99"))), // no units: adds nothing
    });
    statistics->setFlyscreenLineItemData(QVariantList {row(QVariant(), 4, toVariant(D("25")))});
    statistics->setOptionalLineItemData(QVariantList {row(QVariant(), 1, toVariant(D("500")))});
    setSetting(ZVBRLumafenHelper::MinimumFrameInstallationValueKey, 300);

    const struct
    {
        const char *name;
        Decimal value;
        const char *expected;
    } cases[] = {
        {"primary", statistics->primaryCostTotal(), "1000"},
        {"additional", statistics->additionalCostTotal(), "31"},
        {"flyscreens", statistics->flyscreenCostTotal(), "100"},
        {"supply without flyscreens", statistics->supplyWithoutFlyscreensCostTotal(), "1031"},
        {"supply", statistics->supplyCostTotal(), "1131"},
        {"supply and install without flyscreens",
         statistics->supplyAndInstallWithoutFlyscreensCostTotal(), "1331"},
        {"supply and install", statistics->supplyAndInstallCostTotal(), "1431"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.value, D(c.expected)) << c.name;
}

// A sale price is cost × (1 + margin/100) × (1 − discount/100), so 80 at 33.3% is 106.64, less 5%
// gives 101.308. The margin is the stored value if any; otherwise it is the markup setting × 100
// (0.25 gives 25); otherwise 0. A stored 0 wins over the setting.
TEST_F(LumafenStatisticsTest, SalePricesAddTheMarginThenTakeTheDiscount)
{
    const struct
    {
        const char *cost;
        const char *margin; // nullptr: not stored
        const char *markupSetting; // nullptr: not set
        const char *discount;
        const char *marginPercentage;
        const char *sale;
    } cases[] = {
        {"100", "20", nullptr, "10", "20", "108"},       {"100", nullptr, "0.25", "0", "25", "125"},
        {"100", nullptr, nullptr, "0", "0", "100"},      {"100", "0", "0.25", "0", "0", "100"},
        {"80", "33.3", nullptr, "5", "33.3", "101.308"}, {"0", "50", nullptr, "10", "50", "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.cost << " " << (c.margin ? c.margin : "-") << " "
                     << (c.markupSetting ? c.markupSetting : "-") << " " << c.discount);
        ASSERT_TRUE(ZVBRLumafenHelper::setLumafenPreferenceData({}));
        if (c.markupSetting)
            setSetting(ZVBRLumafenHelper::QuoteMarkupPercentageKey, toVariant(D(c.markupSetting)));
        auto statistics = job();
        statistics->setMarginPercentage(opt(c.margin));
        statistics->setDiscountPercentage(D(c.discount));
        EXPECT_EQ(statistics->marginPercentage(), D(c.marginPercentage));
        EXPECT_EQ(statistics->salePriceForCost(D(c.cost)), D(c.sale));
        // A margin taken from the markup setting is not written into the job's data.
        EXPECT_FALSE(!c.margin && statistics->statisticsData().contains("marginPercentage"))
            << "the default is not stored";
    }

    // With margin 20 and discount 10 each sale total is its cost × 1.08: 100 gives 108, the 50
    // flyscreen row raises it to 162, and the 100 minimum frame installation raises each of those
    // by 108, giving 216 and 270.
    auto statistics = job();
    statistics->setMarginPercentage(D("20"));
    statistics->setDiscountPercentage(D("10"));
    statistics->setAluminiumCostValue(D("100"));
    statistics->setFlyscreenLineItemData(QVariantList {row(QVariant(), 1, 50)});
    setSetting(ZVBRLumafenHelper::MinimumFrameInstallationValueKey, 100);
    EXPECT_EQ(statistics->supplyWithoutFlyscreensSaleTotal(), D("108"));
    EXPECT_EQ(statistics->supplySaleTotal(), D("162"));
    EXPECT_EQ(statistics->supplyAndInstallWithoutFlyscreensSaleTotal(), D("216"));
    EXPECT_EQ(statistics->supplyAndInstallSaleTotal(), D("270"));
    // A cleared discount reads as 0 from the data.
    statistics->setDiscountPercentage(std::nullopt);
    EXPECT_EQ(statistics->statisticsData().value("discountPercentage").value<Decimal>(),
              Decimal(0));
}

// The tax text is " + " and the name for a tax with a nonzero rate, and a null string for a zero
// rate. Clearing the tax removes taxID, and tax() then falls back to the default tax, or none if
// there is no default.
TEST_F(LumafenStatisticsTest, TaxTextOnlyForATaxWithARate)
{
    auto gst = std::make_shared<ZVBRTax>();
    gst->setName(QStringLiteral("GST"));
    gst->setRate(D("0.1"));
    ASSERT_TRUE(gst->saveChanges());
    auto nothing = std::make_shared<ZVBRTax>();
    nothing->setName(QStringLiteral("Zero"));
    nothing->setRate(D("0"));
    ASSERT_TRUE(nothing->saveChanges());

    auto statistics = job();
    statistics->setTax(gst);
    EXPECT_EQ(statistics->tax()->name(), "GST");
    EXPECT_EQ(statistics->salesTotalTaxString(), " + GST");
    statistics->setTax(nothing);
    EXPECT_TRUE(statistics->salesTotalTaxString().isNull());
    statistics->setTax(nullptr);
    EXPECT_FALSE(statistics->statisticsData().contains("taxID"));
    const auto fallback = ZVBRTax::defaultTax();
    EXPECT_EQ(statistics->tax() ? statistics->tax()->taxID() : std::nullopt,
              fallback ? fallback->taxID() : std::nullopt);
}

// Systems are kept by ID under one key per role, and one system may fill two roles. Reading looks
// the ID up, so a system carrying an ID with no stored record reads nullptr.
TEST_F(LumafenStatisticsTest, SystemsAreKeptByIDAndGoneSystemsReadAsNone)
{
    auto framing = std::make_shared<ZVBRLumafenInstallationSystem>();
    framing->setName(QStringLiteral("Series 400"));
    framing->setTypeCode(ZVBRLumafenInstallationSystem::FramingTypeCode);
    framing->setActive(true);
    ASSERT_TRUE(framing->saveChanges());

    auto statistics = job();
    EXPECT_EQ(statistics->framingSystem(), nullptr);
    statistics->setFramingSystem(framing);
    statistics->setBushfireSystem(framing);
    ASSERT_TRUE(statistics->saveChanges());
    auto read = job();
    ASSERT_NE(read->framingSystem(), nullptr);
    EXPECT_EQ(read->framingSystem()->name(), "Series 400");
    EXPECT_EQ(read->statisticsData().value("bushfireInstallationSystemID").toLongLong(), 0);
    read->setBushfireSystem(nullptr);
    EXPECT_FALSE(read->statisticsData().contains("bushfireInstallationSystemID"));
    read->setEnergySystem(framing);
    QVariantMap data = read->statisticsData();
    EXPECT_EQ(data.value("energyInstallationSystemID").toLongLong(), 0);

    // A stored ID whose record is not there.
    read->setGlazingSystem(
        std::make_shared<ZVBRLumafenInstallationSystem>(QVariantMap {{"installationSystemID", 9}}));
    EXPECT_EQ(read->glazingSystem(), nullptr);
}

// A new job lists every active exclusion in name order, and the list is recomputed as rows change.
// An exclusion drops out while its grouping is quoted in additional or flyscreen rows; optional
// rows do not count.
TEST_F(LumafenStatisticsTest, ExclusionsApplyUnlessTheJobQuotesTheirGrouping)
{
    auto blindsGrouping = grouping(QStringLiteral("Blinds"));
    auto screensGrouping = grouping(QStringLiteral("Screens"));
    auto blinds = exclusion(QStringLiteral("Blinds"), blindsGrouping);
    auto screens = exclusion(QStringLiteral("Flyscreens"), screensGrouping);
    auto scaffolding = exclusion(QStringLiteral("Scaffolding"), nullptr);
    auto retired = exclusion(QStringLiteral("Asbestos"), nullptr);
    retired->setActive(false);
    ASSERT_TRUE(retired->saveChanges());

    auto roller = costed(QStringLiteral("Roller blind"), "80", 2);
    roller->setProductGrouping(blindsGrouping);
    auto mesh = costed(QStringLiteral("Mesh screen"), "20", 2);
    mesh->setProductGrouping(screensGrouping);
    ASSERT_TRUE(save());

    auto statistics = job();
    const auto ids = [&] {
        QList<qint64> result;
        for (const QVariant &id : statistics->contractExclusionIDs())
            result << id.toLongLong();
        return result;
    };
    const qint64 blindsID = *blinds->exclusionID(), screensID = *screens->exclusionID(),
                 scaffoldingID = *scaffolding->exclusionID();
    EXPECT_EQ(ids(), (QList<qint64> {blindsID, screensID, scaffoldingID}))
        << "every active one, by name";

    statistics->setOptionalLineItemData(QVariantList {row(roller->productServiceID(), 1, 80)});
    EXPECT_EQ(ids(), (QList<qint64> {blindsID, screensID, scaffoldingID}))
        << "optional items do not count";
    statistics->setAdditionalLineItemData(QVariantList {row(roller->productServiceID(), 1, 80)});
    EXPECT_EQ(ids(), (QList<qint64> {screensID, scaffoldingID}));
    statistics->setFlyscreenLineItemData(QVariantList {row(mesh->productServiceID(), 3, 20)});
    EXPECT_EQ(ids(), (QList<qint64> {scaffoldingID}));
    // Clearing the additional rows brings Blinds back, while Flyscreens stays out because the mesh
    // row remains.
    statistics->setAdditionalLineItemData(std::nullopt);
    EXPECT_EQ(ids(), (QList<qint64> {blindsID, scaffoldingID}));

    // Setting nullopt leaves the list empty, and it is not filled again.
    statistics->setContractExclusionIDs(std::nullopt);
    EXPECT_TRUE(statistics->contractExclusionIDs().isEmpty()) << "cleared, not recomputed";
}

// A job's aluminium cost typed as 1000 while AUD is the primary currency, and an item row
// stored before rows named their currency, then the primary changed to USD (0.5 USD per AUD):
// the cost reads 500 USD and the row's 80 AUD reads 40 USD (before: 1000 and 80 USD, the
// same figures read in another currency).
TEST_F(LumafenStatisticsTest, AJobsCostsAreWorthTheSameAfterThePrimaryCurrencyChanges)
{
    // USD is made active with a rate of 0.5 before the change, and the film product costs 80.
    auto usd = ZVBRCurrency::currencyWithCode(QStringLiteral("USD"));
    ASSERT_TRUE(usd);
    usd->setActive(true);
    ASSERT_TRUE(usd->setRate(*Decimal::fromString(QStringLiteral("0.5"))));
    ASSERT_TRUE(usd->saveChanges());
    auto film = costed(QStringLiteral("Window film"), "80");
    ASSERT_TRUE(save());
    {
        auto statistics = job();
        statistics->setAluminiumCostValue(Decimal(1000));
        statistics->setAdditionalLineItemData(QVariantList {row(film->productServiceID(), 1, 80)});
        ASSERT_TRUE(statistics->saveChanges());
    }

    // The reason a change fails is written to reason and printed with the failure.
    QString reason;
    ASSERT_TRUE(ZVBRCurrency::setPrimaryCurrencyCode(QStringLiteral("USD"),
                                                     *Decimal::fromString(QStringLiteral("0.5")),
                                                     &reason))
        << reason.toStdString();
    // After reopening, the stored 1000 reads 500; the row's currency key reads AUD, and
    // rowUnitCost converts its 80 to 40.
    auto statistics = job();
    EXPECT_EQ(statistics->aluminiumCostValue(), Decimal(500))
        << statistics->aluminiumCostValue().toString().toStdString();
    const QVariantMap stored = statistics->additionalLineItemData().value(0).toMap();
    EXPECT_EQ(stored.value(ZVBRLumafenObjectiveStatistics::RowUnitCostCurrencyKey).toString(), "AUD");
    EXPECT_EQ(ZVBRLumafenObjectiveStatistics::rowUnitCost(stored), Decimal(40))
        << ZVBRLumafenObjectiveStatistics::rowUnitCost(stored).toString().toStdString();
}
