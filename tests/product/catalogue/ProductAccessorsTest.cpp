/*
 * Checks the free functions and key-value keys that a product host record exposes over its
 * product-service wrapper. Values go in through the wrapper, the setters or setValueForKey. They
 * are read back through the forwarders, through valueForKey, or from the stored row. Computed
 * values cannot be set through the keys, and an organization record does not answer them. Each
 * test gets a fresh fixture with the database objects and the helpers D, wrap, toVariant,
 * storedData and enableStockControl.
 */
#include "ProductFixture.h"

#include "GWOrganization.h"
#include "GWProductService+ZVBR.h"
#include "GWProductService.h"
#include "ZVBRProductService.h"
#include "ZVBRWarehouse.h"

namespace {

using ProductAccessorsTest = ProductFixture;

} // namespace

TEST_F(ProductAccessorsTest, ForwardersReadTheWrapperValues)
{
    auto product = wrap(db->product);
    product->setBuyPrice(D("10"));
    product->setPlussage(D("2"));
    product->setUnitConversionValue(D("12"));
    product->setSalesMarkupPercentage(D("50"));
    // The base-currency value is the buy price, 10. The expected cost of goods works out as (10 +
    // 2) / 12 = 1, and the sale price as 1 plus 50 percent, 1.5.
    EXPECT_EQ(zvbrCogsBaseCurrencyValue(db->product), D("10"));
    EXPECT_EQ(zvbrCostOfGoods(db->product), D("1"));
    EXPECT_EQ(zvbrSalePrice(db->product), D("1.5"));
    EXPECT_EQ(zvbrCogsBaseCurrencyCode(db->product), "AUD");
    EXPECT_EQ(zvbrSalesPriceForQuantity(db->product, D("1"), QStringLiteral("AUD")), D("1.5"));
    EXPECT_TRUE(zvbrProductService(db->product));
    // A null product gives no service and an empty buying unit.
    EXPECT_FALSE(zvbrProductService(nullptr));
    EXPECT_EQ(zvbrBuyingUnit(nullptr), QString());

    // Once the product is not bought, the base-currency value reads 0, not the 10 set above.
    product->setIsBought(false);
    EXPECT_EQ(zvbrCogsBaseCurrencyValue(db->product), D("0")) << "the buy price, not the stored value";
}

TEST_F(ProductAccessorsTest, SettersOneAfterAnotherBothPersist)
{
    // All three setters run before any read, so a later setter must not overwrite what an earlier
    // one stored.
    setZvbrBuyingUnit(db->product, QStringLiteral("box"));
    setZvbrSellingUnit(db->product, QStringLiteral("pc"));
    setZvbrSupplierOrg(db->product, db->organization);
    EXPECT_EQ(zvbrBuyingUnit(db->product), "box");
    EXPECT_EQ(zvbrSellingUnit(db->product), "pc");
    EXPECT_EQ(zvbrSupplierOrg(db->product), db->organization);
}

TEST_F(ProductAccessorsTest, StockForwarders)
{
    // Stock control is switched on before any stock call.
    enableStockControl();
    zvbrAddStockToWarehouseID(db->product, qint64(1), D("5"));
    zvbrRemoveStockFromWarehouseID(db->product, qint64(1), D("2"));
    setZvbrWarehouseLocation(db->product, QStringLiteral("Bin 4"), qint64(1));
    // Adding 5 and removing 2 leaves 3 at warehouse 1. Nothing is reserved here, so 3 is also the
    // available stock and the total across warehouses.
    EXPECT_EQ(zvbrStockAtWarehouseID(db->product, qint64(1)), D("3"));
    EXPECT_EQ(zvbrAvailableStockForWarehouseID(db->product, qint64(1)), D("3"));
    EXPECT_EQ(zvbrTotalStock(db->product), D("3"));
    EXPECT_EQ(zvbrWarehouseLocationForWarehouseID(db->product, qint64(1)), "Bin 4");
}

TEST_F(ProductAccessorsTest, HostRecordAnswersTheKeysByName)
{
    auto product = wrap(db->product);
    product->setBuyPrice(D("10"));
    product->setSalesMarkupPercentage(D("50"));
    const struct
    {
        const char *key;
        QVariant expected;
    } cases[] = {
        {"zvbrCogsBaseCurrencyValue", toVariant(D("10"))},
        {"zvbrSalePrice", toVariant(D("15"))},
        {"zvbrCostOfGoods", toVariant(D("10"))},
        {"zvbrBuyingUnit", QStringLiteral("ea")},
        {"zvbrIsSold", true},
        {"zvbrCogsBaseCurrencyCode", QStringLiteral("AUD")},
    };
    for (const auto &c : cases) {
        const QVariant value = db->product->valueForKey(QString::fromLatin1(c.key));
        // Decimal results are compared by value after unwrapping; all other results are compared
        // as QVariants.
        if (c.expected.metaType() == QMetaType::fromType<Decimal>())
            EXPECT_EQ(value.value<Decimal>(), c.expected.value<Decimal>()) << c.key;
        else
            EXPECT_EQ(value, c.expected) << c.key;
    }
    // The service key returns a wrapped object, and key paths can go through it.
    EXPECT_TRUE(KVC::unwrap<ZVBRProductService>(db->product->valueForKey(QStringLiteral("zvbrProductService"))));
    EXPECT_FALSE(db->product->valueForKey(QStringLiteral("zvbrNoSuchKey")).isValid());
    EXPECT_EQ(KVC::valueForKeyPath(KVC::wrap(db->product), QStringLiteral("zvbrProductService.sellingUnit")), "ea");

    EXPECT_TRUE(db->product->setValueForKey(QStringLiteral("kg"), QStringLiteral("zvbrSellingUnit")));
    EXPECT_EQ(wrap(db->product)->sellingUnit(), "kg");
    // An organization is set through the key only after KVC::wrap, and a reread through the
    // wrapper shows it was stored.
    EXPECT_TRUE(db->product->setValueForKey(KVC::wrap(db->organization), QStringLiteral("zvbrSupplierOrg")));
    EXPECT_EQ(wrap(db->product)->supplierOrg(), db->organization);
    // What the wrapper works out is read-only.
    for (const char *key : {"zvbrIsTimeBased", "zvbrCanBeBought", "zvbrCostOfGoods", "zvbrBuyPriceString",
                            "zvbrPlussageString", "zvbrCanBeInventoried", "zvbrTotalStock", "zvbrCalculatedTotalStock"})
        EXPECT_FALSE(db->product->setValueForKey(1, QString::fromLatin1(key))) << key;
    // Other entities are not given the keys.
    EXPECT_FALSE(db->organization->valueForKey(QStringLiteral("zvbrSalePrice")).isValid());
}

// Texts in every script, empty and long go through the forwarders and the keys of the host
// record as written, and are what another reader of the stored row finds.
TEST_F(ProductAccessorsTest, TextsInEveryScriptAreStoredAsWritten)
{
    // Escaped non-Latin texts, a 5000-character string and an empty string.
    const QString values[] = {
        QStringLiteral("\u03BA\u03B9\u03B2\u03CE\u03C4\u03B9\u03BF"),
        QStringLiteral("\u0635\u0646\u062F\u0648\u0642"),
        QStringLiteral("\u7BB1\u5B50"),
        QStringLiteral("e\u0301tui"),
        QStringLiteral("\U0001F4E6"),
        QString(5000, QLatin1Char('x')),
        QString(),
    };
    for (const QString &value : values) {
        // Traces only the first 20 characters, so the long value does not flood a failure message.
        SCOPED_TRACE(value.left(20).toStdString());
        setZvbrBuyingUnit(db->product, value);
        setZvbrSupplierProductCode(db->product, value);
        ASSERT_TRUE(db->product->setValueForKey(value, QStringLiteral("zvbrSellingUnit")));
        // An empty unit reads as the default unit, an empty supplier code as the host's code.
        const QString unit = value.isEmpty() ? QStringLiteral("ea") : value;
        EXPECT_EQ(zvbrBuyingUnit(db->product), unit);
        EXPECT_EQ(zvbrSellingUnit(db->product), unit);
        EXPECT_EQ(db->product->valueForKey(QStringLiteral("zvbrSupplierProductCode")).toString(),
                  value.isEmpty() ? wrap(db->product)->idCode() : value);
        // The stored row keeps each value as written, the empty one included, even where the
        // readers substitute a default.
        const QVariantMap stored = storedData(*wrap(db->product));
        EXPECT_EQ(stored.value(QStringLiteral("buyingUnit")).toString(), value);
        EXPECT_EQ(stored.value(QStringLiteral("supplierProductCode")).toString(), value);
    }
}
