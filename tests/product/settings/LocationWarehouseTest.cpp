/*
 * Tests for warehouses and locations. Both kinds seed a starting record the first time an empty
 * store is listed: warehouses number from 1 and locations from 0. Some fields are filled in only
 * when read and are never stored. A location's default currency and tax follow the global primary
 * or default until the location pins one of its own.
 */
#include "MoneyFixture.h"

#include "MCUserDefaults.h"
#include "ZVBRCurrency.h"
#include "ZVBRLocation.h"
#include "ZVBRTax.h"
#include "ZVBRWarehouse.h"

using ZVBRWarehouseTest = MoneyFixture;
using ZVBRLocationTest = MoneyFixture;

// Listing an empty store creates warehouse 1, "Default Warehouse". Its "NONE" code comes from a
// read-time default and is absent from the stored dictionary. A second listing finds the seeded
// record and adds none.
TEST_F(ZVBRWarehouseTest, FirstListingOfAnEmptyStoreSeedsTheDefaultWarehouse)
{
    EXPECT_EQ(ZVBRWarehouse::nextWarehouseID(), 1);
    const auto active = ZVBRWarehouse::activeWarehouses();
    ASSERT_EQ(active.size(), 1);
    EXPECT_EQ(active.first()->name(), QStringLiteral("Default Warehouse"));
    EXPECT_EQ(active.first()->warehouseID(), 1);
    EXPECT_EQ(active.first()->warehouseCode(), QStringLiteral("NONE"));
    EXPECT_TRUE(active.first()->active());
    const QVariantMap data = stored(ZVBRWarehouse::WarehouseDataKey);
    EXPECT_EQ(data.keys(), QStringList({"1"}));
    EXPECT_FALSE(data.value("1").toMap().contains("warehouseCode")); // read-time default only
    EXPECT_EQ(ZVBRWarehouse::allWarehouses().size(), 1); // seeded once
}

TEST_F(ZVBRWarehouseTest, IDsRunFromOneAndStay)
{
    // This listing seeds warehouse 1 first, so the new warehouse is numbered 2; saving it again
    // keeps 2.
    ZVBRWarehouse::allWarehouses();
    ZVBRWarehouse second;
    second.setName("Annex");
    ASSERT_TRUE(second.saveChanges());
    EXPECT_EQ(second.warehouseID(), 2);
    second.setWarehouseCode("ANX");
    ASSERT_TRUE(second.saveChanges());
    EXPECT_EQ(second.warehouseID(), 2);
    EXPECT_EQ(stored(ZVBRWarehouse::WarehouseDataKey).size(), 2);
    EXPECT_EQ(ZVBRWarehouse::warehouseWithID("2")->warehouseCode(), QStringLiteral("ANX"));
}

// Once every warehouse is inactive, the store is not empty, so nothing is re-seeded and
// defaultWarehouse returns null.
TEST_F(ZVBRWarehouseTest, EveryWarehouseInactive)
{
    for (const auto &warehouse : ZVBRWarehouse::allWarehouses()) {
        warehouse->setActive(false);
        EXPECT_TRUE(warehouse->saveChanges());
    }
    EXPECT_EQ(ZVBRWarehouse::allWarehouses().size(), 1);
    EXPECT_TRUE(ZVBRWarehouse::activeWarehouses().isEmpty());
    EXPECT_EQ(ZVBRWarehouse::defaultWarehouse(), nullptr);
    EXPECT_EQ(stored(ZVBRWarehouse::WarehouseDataKey).size(), 1); // nothing created
}

TEST_F(ZVBRWarehouseTest, UnknownIDAndAddressFields)
{
    // An unknown or null ID gives an unsaved record carrying the read-time defaults: "Untitled
    // Warehouse", code "NONE", active, no ID.
    const auto unknown = ZVBRWarehouse::warehouseWithID(7);
    EXPECT_EQ(unknown->name(), QStringLiteral("Untitled Warehouse"));
    EXPECT_EQ(unknown->warehouseCode(), QStringLiteral("NONE"));
    EXPECT_TRUE(unknown->active());
    EXPECT_FALSE(unknown->warehouseID().has_value());
    EXPECT_EQ(ZVBRWarehouse::warehouseWithID(QVariant())->name(),
              QStringLiteral("Untitled Warehouse"));

    // A warehouse built over a shared_ptr map writes into that map. Setting a null or an empty
    // city removes the key instead of storing an empty value.
    auto data = std::make_shared<QVariantMap>();
    ZVBRWarehouse shared(data);
    shared.setCity("Hobart");
    EXPECT_EQ(data->value("city"), QStringLiteral("Hobart")); // works on the caller's dictionary
    shared.setCity(QString());
    EXPECT_FALSE(data->contains("city"));
    shared.setCity("Hobart");
    shared.setCity("");
    EXPECT_FALSE(data->contains("city"));
}

TEST_F(ZVBRWarehouseTest, DefaultWarehouseIsTheFirstActiveByDisplayOrder)
{
    ZVBRWarehouse::allWarehouses();
    ZVBRWarehouse front;
    front.setName("Front");
    // Display order -1 sorts ahead of the seeded warehouse, so this one becomes the first active
    // warehouse and therefore the default.
    front.setDisplayOrder(-1);
    EXPECT_TRUE(front.saveChanges());
    EXPECT_EQ(ZVBRWarehouse::defaultWarehouse()->name(), QStringLiteral("Front"));
}

// Locations number from 0: the seeded "Untitled Location" takes ID 0 and nextLocationID moves to
// 1.
TEST_F(ZVBRLocationTest, FirstListingOfAnEmptyStoreSeedsUntitledLocation)
{
    EXPECT_EQ(ZVBRLocation::nextLocationID(), 0);
    const auto active = ZVBRLocation::activeLocations();
    ASSERT_EQ(active.size(), 1);
    EXPECT_EQ(active.first()->name(), QStringLiteral("Untitled Location"));
    EXPECT_EQ(active.first()->locationID(), 0);
    EXPECT_TRUE(active.first()->active());
    EXPECT_EQ(stored(ZVBRLocation::LocationDataKey).keys(), QStringList({"0"}));
    EXPECT_EQ(ZVBRLocation::nextLocationID(), 1);
}

// While unset, the currency follows the primary code: AUD, then NZD after the change. Setting EUR
// pins it. Passing nullptr stores the primary code current at that moment, AUD. An unknown stored
// code such as XYZ resolves to nullptr.
TEST_F(ZVBRLocationTest, AnUnsetCurrencyFollowsThePrimary)
{
    ZVBRLocation location;
    EXPECT_EQ(location.defaultCurrency()->currencyCode(), QStringLiteral("AUD"));
    ZVBRCurrency::setPrimaryCurrencyCode("NZD");
    EXPECT_EQ(location.defaultCurrency()->currencyCode(), QStringLiteral("NZD"));

    location.setDefaultCurrency(ZVBRCurrency::currencyWithCode("EUR").get());
    ZVBRCurrency::setPrimaryCurrencyCode("AUD");
    EXPECT_EQ(location.defaultCurrency()->currencyCode(), QStringLiteral("EUR"));
    location.setDefaultCurrency(nullptr); // pins the primary's code
    EXPECT_EQ(location.valueForKey("defaultCurrencyCode"), QStringLiteral("AUD"));

    location.setValueForKey(QStringLiteral("XYZ"), "defaultCurrencyCode");
    EXPECT_EQ(location.defaultCurrency(), nullptr);
}

// The follows location tracks whichever tax is default. setDefaultTax(nullptr) on pinned stores
// GST's ID at that time, so pinned keeps GST after VAT becomes default, until VAT is set on it
// explicitly.
TEST_F(ZVBRLocationTest, SetDefaultTaxWithNothingPinsTheCurrentDefault)
{
    auto gst = std::make_shared<ZVBRTax>();
    gst->setName("GST");
    gst->setIsCollected(true);
    EXPECT_TRUE(gst->saveChanges());
    auto vat = std::make_shared<ZVBRTax>();
    vat->setName("VAT");
    EXPECT_TRUE(vat->saveChanges());
    ASSERT_TRUE(gst->setAsDefaultTax());

    ZVBRLocation follows;
    EXPECT_EQ(follows.defaultTax()->name(), QStringLiteral("GST"));
    ZVBRLocation pinned;
    pinned.setDefaultTax(nullptr);
    EXPECT_EQ(pinned.valueForKey("defaultTaxID"), QVariant(*gst->taxID()));
    ASSERT_TRUE(vat->setAsDefaultTax());
    EXPECT_EQ(follows.defaultTax()->name(), QStringLiteral("VAT"));
    EXPECT_EQ(pinned.defaultTax()->name(), QStringLiteral("GST"));
    pinned.setDefaultTax(vat.get());
    EXPECT_EQ(pinned.defaultTax()->name(), QStringLiteral("VAT"));
}

TEST_F(ZVBRLocationTest, NoReadTimeNameAndLineFields)
{
    ZVBRLocation location;
    location.setAddressLine(1, "1 Main St");
    location.setDetailsLine(5, "ABN 12 345");
    location.setAddressLine(5, "ignored");
    location.setDetailsLine(0, "ignored");
    ASSERT_TRUE(location.saveChanges());
    const auto loaded = ZVBRLocation::locationWithLocationID(*location.locationID());
    EXPECT_TRUE(loaded->name().isNull());
    EXPECT_EQ(loaded->addressLine1(), QStringLiteral("1 Main St"));
    EXPECT_EQ(loaded->detailsLine5(), QStringLiteral("ABN 12 345"));
    EXPECT_EQ(loaded->objectData().size(), 3); // the ID and the two lines
}
