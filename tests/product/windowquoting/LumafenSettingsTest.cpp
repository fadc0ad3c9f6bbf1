/*
 * Tests the window-quoting job settings, which sit in one preference dictionary. It holds the
 * markup, the minimum frame installation value, the flyscreen grouping ID, the default product IDs
 * and, under one key per role, the ID of the product or service used for that role. productGetters
 * pairs each role key with the helper getter that should read it, so one loop can check every
 * role. The last test checks the preference tree the settings panels sit under.
 */
#include "ProductFixture.h"

#include "DLPObjectContext.h"
#include "GWProductService.h"
#include "ZVBRLumafenHelper.h"
#include "ZVBRPreferenceItem.h"
#include "ZVBRProductService.h"

#include <functional>

namespace {

using LumafenSettingsTest = ProductFixture;

// A role key and the getter expected to read it; std::function lets the static getters sit in one
// list and be called alike.
struct ProductGetter
{
    const char *key;
    std::function<std::shared_ptr<ZVBRProductService>()> getter;
};

// All eleven role keys with their getters, used by the tests below both to store and to read.
QList<ProductGetter> productGetters()
{
    using H = ZVBRLumafenHelper;
    return {
        {H::AluminiumProductKey, &H::aluminiumProduct},
        {H::GlassSupplyProductKey, &H::glassSupplyProduct},
        {H::HardwareProductKey, &H::hardwareProduct},
        {H::FrameInstallationRateServiceKey, &H::frameInstallationRateService},
        {H::FactoryLabourRateServiceKey, &H::factoryLabourRateService},
        {H::SingleGlazingRateServiceKey, &H::singleGlazingRateService},
        {H::DoubleGlazingRateServiceKey, &H::doubleGlazingRateService},
        {H::CommissioningServiceKey, &H::commissioningService},
        {H::DeliveryServiceKey, &H::deliveryService},
        {H::GlassDeliveryServiceKey, &H::glassDeliveryService},
        {H::SiteMeasureServiceKey, &H::siteMeasureService},
    };
}

} // namespace

// With nothing stored, numbers read as zero, every getter as nullptr, the flyscreen grouping ID as
// an invalid QVariant and the default product list as empty, rather than failing.
TEST_F(LumafenSettingsTest, NothingStoredGivesZeroAndNoProducts)
{
    EXPECT_TRUE(ZVBRLumafenHelper::lumafenPreferenceData().isEmpty());
    EXPECT_EQ(ZVBRLumafenHelper::quoteMarkupPercentage(), Decimal(0));
    EXPECT_EQ(ZVBRLumafenHelper::minimumFrameInstallationValue(), Decimal(0));
    for (const auto &item : productGetters())
        EXPECT_EQ(item.getter(), nullptr) << item.key;
    EXPECT_FALSE(ZVBRLumafenHelper::flyscreenProductGroupingID().isValid());
    EXPECT_TRUE(ZVBRLumafenHelper::defaultProductIDs().isEmpty());
}

TEST_F(LumafenSettingsTest, EachGetterFindsTheProductUnderItsOwnKey)
{
    QVariantMap settings;
    QHash<QString, QString> names;
    // Each key gets a product named after that key, so a getter reading the wrong key fails on the
    // name and not only on nullptr.
    for (const auto &item : productGetters()) {
        const QString name = QStringLiteral("Product for %1").arg(QLatin1String(item.key));
        settings.insert(QLatin1String(item.key), makeProduct(name)->productServiceID());
        names.insert(QLatin1String(item.key), name);
    }
    // The markup goes in as a Decimal variant and the minimum as a plain int; both read back as
    // Decimal.
    settings.insert(ZVBRLumafenHelper::QuoteMarkupPercentageKey, toVariant(D("0.35")));
    settings.insert(ZVBRLumafenHelper::MinimumFrameInstallationValueKey, 200);
    settings.insert(ZVBRLumafenHelper::FlyscreenProductGroupingIDKey, 3);
    // One call writes the whole dictionary, replacing what was there.
    ASSERT_TRUE(ZVBRLumafenHelper::setLumafenPreferenceData(settings));

    for (const auto &item : productGetters()) {
        const auto product = item.getter();
        ASSERT_NE(product, nullptr) << item.key;
        EXPECT_EQ(product->name(), names.value(QLatin1String(item.key))) << item.key;
    }
    EXPECT_EQ(ZVBRLumafenHelper::quoteMarkupPercentage(), D("0.35"));
    EXPECT_EQ(ZVBRLumafenHelper::minimumFrameInstallationValue(), D("200"));
    EXPECT_EQ(ZVBRLumafenHelper::flyscreenProductGroupingID().toLongLong(), 3);
}

// A stored ID whose product has since been deleted reads as nullptr, the same as having no
// setting.
TEST_F(LumafenSettingsTest, ADeletedProductReadsAsUnset)
{
    auto product = makeProduct(QStringLiteral("Aluminium extrusion"));
    QVariantMap settings;
    settings.insert(ZVBRLumafenHelper::AluminiumProductKey, product->productServiceID());
    ASSERT_TRUE(ZVBRLumafenHelper::setLumafenPreferenceData(settings));
    ASSERT_NE(ZVBRLumafenHelper::aluminiumProduct(), nullptr);

    // The product is deleted and saved through the database context; the settings themselves are
    // not touched.
    db->context().deleteObject(product->productService(), true);
    ASSERT_TRUE(save());
    EXPECT_EQ(ZVBRLumafenHelper::aluminiumProduct(), nullptr);
}

// lumafenPreferenceData returns a copy: changing it stores nothing until it is passed to
// setLumafenPreferenceData, after which readers see the new value at once.
TEST_F(LumafenSettingsTest, ReadersSeeEverySaveAndTheirCopyStoresNothing)
{
    auto copy = ZVBRLumafenHelper::lumafenPreferenceData();
    copy.insert(ZVBRLumafenHelper::QuoteMarkupPercentageKey, toVariant(D("0.2")));
    EXPECT_EQ(ZVBRLumafenHelper::quoteMarkupPercentage(), Decimal(0)) << "an unsaved copy";
    ASSERT_TRUE(ZVBRLumafenHelper::setLumafenPreferenceData(copy));
    EXPECT_EQ(ZVBRLumafenHelper::quoteMarkupPercentage(), D("0.2"));
    // A stored value that is not a number reads as 0 rather than failing.
    copy.insert(ZVBRLumafenHelper::QuoteMarkupPercentageKey, QStringLiteral("not a number"));
    ASSERT_TRUE(ZVBRLumafenHelper::setLumafenPreferenceData(copy));
    EXPECT_EQ(ZVBRLumafenHelper::quoteMarkupPercentage(), Decimal(0));
}

// The settings appear as one group item holding four child panels, checked by view controller
// class name and title in display order.
TEST_F(LumafenSettingsTest, PreferenceGroupHoldsTheFourPanelsInOrder)
{
    const auto items = ZVBRLumafenHelper::preferenceItems();
    ASSERT_EQ(items.size(), 1);
    const auto &group = items.first();
    EXPECT_EQ(group->identifier(), "ZVBR_LumafenGroup");
    EXPECT_EQ(group->title(), "Lumafen Settings");
    EXPECT_TRUE(group->isGroup());
    const auto children = group->childItems();
    ASSERT_EQ(children.size(), 4);
    const QList<QPair<QString, QString>> expected = {
        {"ZVBRLumafenPreferenceViewController", "Job Settings"},
        {"ZVBRLumafenInstallationSystemSummaryViewController", "Systems & Ratings"},
        {"ZVBRLumafenContractExclusionPreferenceView", "Contract Exclusions"},
        {"ZVBRLumafenDefaultAdditionalItemsViewController", "Default Additional Items"},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(children[i]->viewControllerClassName(), expected[i].first) << i;
        EXPECT_EQ(children[i]->title(), expected[i].second) << i;
    }
}
