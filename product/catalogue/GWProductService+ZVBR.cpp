/*
 * Puts the plug-in's product values on the host product record in two ways: as free functions
 * declared in the header, and as key-value access added to the host's ProductService entity by
 * zvbrRegisterProductServiceKeys. Both routes go through zvbrProductService, which builds a new
 * ZVBRProductService wrapper on each call, so nothing is cached between reads. Key reads translate
 * a host key through readableKeys() to the wrapper's key, and writes are accepted only for keys
 * that writableWrapperKey lets through. When no wrapper can be made, each getter returns its own
 * fixed fallback and each setter does nothing.
 */
#include "GWProductService+ZVBR.h"

#include "GWOrganization.h"
#include "GWProductService.h"
#include "ZVBRProductGrouping.h"
#include "ZVBRProductService.h"

#include <QHash>
#include <QSet>

// The forwarders below all have one of two shapes: read through the product's wrapper
// (a fallback when the record has none), or write through it.
#define ZVBR_PRODUCT_GETTER(Type, name, call, fallback)                                          \
    Type name(const std::shared_ptr<GWProductService> &product)                                  \
    {                                                                                            \
        auto wrapper = zvbrProductService(product);                                              \
        return wrapper ? Type(wrapper->call) : Type(fallback);                                   \
    }
// The setter shape returns nothing, so a caller cannot tell whether a wrapper existed and the
// write happened.
#define ZVBR_PRODUCT_SETTER(name, ParamType, call)                                               \
    void name(const std::shared_ptr<GWProductService> &product, ParamType value)                 \
    {                                                                                            \
        if (auto wrapper = zvbrProductService(product))                                          \
            wrapper->call(value);                                                                \
    }

namespace {

// Passed to registerCategoryKeys together with the entity name "ProductService".
const QString kOwner = QStringLiteral("GWProductService(ZVBR)");

// Host key → the wrapper's key. Most follow the rule zvbrName → name; the rest are named
// differently on the wrapper.
const QHash<QString, QString> &readableKeys()
{
    // A function-local static, built once on first use; the key getter treats any "zvbr" key
    // missing here as not its own. For example, "zvbrTotalStock" is looked up on the wrapper as
    // "totalStockQuantity".
    static const QHash<QString, QString> keys{
        {"zvbrBuyingUnit", "buyingUnit"},
        {"zvbrSellingUnit", "sellingUnit"},
        {"zvbrUnitConversionValue", "unitConversionValue"},
        {"zvbrIsTimeBased", "isTimeBased"},
        {"zvbrCanBeBought", "canBeBought"},
        {"zvbrIsBought", "isBought"},
        {"zvbrCogsBaseCurrencyCode", "currencyCode"},
        {"zvbrCogsBaseCurrencyValue", "buyPrice"},
        {"zvbrPlussageValue", "plussage"},
        {"zvbrCostOfGoods", "costOfGoodsPerSellingUnit"},
        {"zvbrIsSold", "isSold"},
        {"zvbrSalesMarkupPercentage", "salesMarkupPercentage"},
        {"zvbrSalePrice", "salePrice"},
        {"zvbrIsTaxExempt", "isTaxExempt"},
        {"zvbrUseBreakpointBuyPricing", "useBreakpointBuyPricing"},
        {"zvbrUseBreakpointPricing", "useBreakpointSalePricing"},
        {"zvbrIncludeBreakpointBuyPricingInSalePriceCalculation", "includeBreakpointBuyPricingInSalePriceCalculation"},
        {"zvbrBuyPricingData", "buyPricingData"},
        {"zvbrPricingData", "salePricingData"},
        {"zvbrIsBuiltProduct", "isBuiltProduct"},
        {"zvbrBuiltProductData", "builtProductData"},
        {"zvbrSupplierOrg", "supplierOrg"},
        {"zvbrSupplierOrgID", "supplierOrgID"},
        {"zvbrSupplierProductCode", "supplierProductCode"},
        {"zvbrReorderQty", "reorderQty"},
        {"zvbrLeadTimeDays", "leadTimeDays"},
        {"zvbrItemWeight", "itemWeight"},
        {"zvbrCogsAccountCode", "cogsAccountCode"},
        {"zvbrSalesAccountCode", "salesAccountCode"},
        {"zvbrStockAccountCode", "stockAccountCode"},
        {"zvbrProductGroupingID", "productGroupingID"},
        {"zvbrProductGrouping", "productGrouping"},
        {"zvbrBuyPriceString", "buyPriceString"},
        {"zvbrPlussageString", "plussageString"},
        {"zvbrLastImportDate", "lastImportDate"},
        {"zvbrCanBeInventoried", "canBeInventoried"},
        {"zvbrIsInventoried", "isInventoried"},
        {"zvbrTotalStock", "totalStockQuantity"},
        {"zvbrCalculatedTotalStock", "calculatedTotalStockQuantity"}
    };
    // The same table backs writableWrapperKey, so adding a key here also makes it writable unless
    // it is listed as computed there.
    return keys;
}

// The readable keys a host record may also set: all but those the wrapper works out.
QString writableWrapperKey(const QString &key)
{
    // Keys the wrapper only reports; writes to them are refused so a template cannot overwrite a
    // derived figure such as cost of goods or total stock.
    static const QSet<QString> computed{"zvbrIsTimeBased",    "zvbrCanBeBought",      "zvbrCostOfGoods",
                                        "zvbrBuyPriceString", "zvbrPlussageString",   "zvbrCanBeInventoried",
                                        "zvbrTotalStock",     "zvbrCalculatedTotalStock"};
    // An empty result means "not writable": for example, "zvbrCostOfGoods" yields empty,
    // "zvbrSalePrice" yields "salePrice", and "zvbrProductService" yields empty because it is
    // absent from readableKeys().
    return computed.contains(key) ? QString() : readableKeys().value(key);
}

std::shared_ptr<GWProductService> productOf(const DLPObject &record)
{
    // Relies on the record already being held by a shared_ptr so that shared_from_this can hand
    // one out; const_pointer_cast drops the const imposed by the getter's signature, and
    // dynamic_pointer_cast gives nullptr for a record that is not a GWProductService.
    return std::dynamic_pointer_cast<GWProductService>(std::const_pointer_cast<DLPObject>(record.shared_from_this()));
}

} // namespace

std::shared_ptr<ZVBRProductService> zvbrProductService(const std::shared_ptr<GWProductService> &product)
{
    // No caching: each call asks initWithProductService for a new wrapper, which is nullptr when
    // the product cannot be wrapped.
    return ZVBRProductService::initWithProductService(product);
}

void zvbrRegisterProductServiceKeys()
{
    // The first lambda answers key reads and the second answers writes; each sets *handled to tell
    // the host whether the key belonged to this category.
    DLPObject::registerCategoryKeys(
        QStringLiteral("ProductService"), kOwner,
        [](const DLPObject &record, const QString &key, bool *handled) -> QVariant {
            *handled = false;
            // Host keys without the prefix are left unhandled before any wrapper is built.
            if (!key.startsWith(QLatin1String("zvbr")))
                return {};
            // Built for every "zvbr" key, including ones that turn out to be unknown below.
            auto wrapper = zvbrProductService(productOf(record));
            // Hands the wrapper itself to templates, wrapped for key-value use; it may be empty
            // when the product cannot be wrapped.
            if (key == QLatin1String("zvbrProductService")) {
                *handled = true;
                return KVC::wrap(wrapper);
            }
            const QString wrapperKey = readableKeys().value(key);
            // An unknown "zvbr" key stays unhandled so the host's own lookup can still try it.
            if (wrapperKey.isEmpty())
                return {};
            *handled = true;
            // A known key on a product that cannot be wrapped is still claimed, so the lookup ends
            // here with an invalid QVariant instead of falling through.
            if (!wrapper)
                return {};
            // The grouping is answered as its objectData() rather than as the object; no grouping
            // gives an invalid QVariant.
            if (wrapperKey == QLatin1String("productGrouping")) {
                const auto grouping = wrapper->productGrouping();
                return grouping ? QVariant(grouping->objectData()) : QVariant();
            }
            // Every other key goes through the wrapper's own key-value lookup under its translated
            // name.
            return wrapper->valueForKey(wrapperKey);
        },
        [](DLPObject &record, const QVariant &value, const QString &key, bool *handled) {
            *handled = false;
            // There is no prefix check here; writableWrapperKey gives empty both for non-"zvbr"
            // keys and for computed ones, and those stay unhandled.
            const QString wrapperKey = writableWrapperKey(key);
            if (wrapperKey.isEmpty())
                return false;
            *handled = true;
            // The wrapper is built only after the key is known to be writable.
            auto wrapper = zvbrProductService(productOf(record));
            // A claimed key still reports false when the product cannot be wrapped or the wrapper
            // rejects the value.
            return wrapper && wrapper->setValueForKey(value, wrapperKey);
        });
}

// Each macro line defines one free function declared in the header. The fallbacks are each type's
// empty value, except that the unit conversion falls back to 1 (a one-to-one unit relation) and
// the markup percentage falls back to nullopt. Getters without a matching setter, such as
// zvbrIsTimeBased and zvbrCostOfGoods, are read-only.
ZVBR_PRODUCT_GETTER(QString, zvbrBuyingUnit, buyingUnit(), QString())
ZVBR_PRODUCT_SETTER(setZvbrBuyingUnit, const QString &, setBuyingUnit)
ZVBR_PRODUCT_GETTER(QString, zvbrSellingUnit, sellingUnit(), QString())
ZVBR_PRODUCT_SETTER(setZvbrSellingUnit, const QString &, setSellingUnit)
ZVBR_PRODUCT_GETTER(Decimal, zvbrUnitConversionValue, unitConversionValue(), Decimal(1))
ZVBR_PRODUCT_SETTER(setZvbrUnitConversionValue, const std::optional<Decimal> &, setUnitConversionValue)
ZVBR_PRODUCT_GETTER(bool, zvbrIsTimeBased, isTimeBased(), false)
ZVBR_PRODUCT_GETTER(bool, zvbrCanBeBought, canBeBought(), false)
ZVBR_PRODUCT_GETTER(bool, zvbrIsBought, isBought(), false)
ZVBR_PRODUCT_SETTER(setZvbrIsBought, bool, setIsBought)
ZVBR_PRODUCT_GETTER(QString, zvbrCogsBaseCurrencyCode, currencyCode(), QString())
ZVBR_PRODUCT_SETTER(setZvbrCogsBaseCurrencyCode, const QString &, setCurrencyCode)
ZVBR_PRODUCT_GETTER(Decimal, zvbrCogsBaseCurrencyValue, buyPrice(), Decimal(0))
ZVBR_PRODUCT_SETTER(setZvbrCogsBaseCurrencyValue, const std::optional<Decimal> &, setBuyPrice)
ZVBR_PRODUCT_GETTER(Decimal, zvbrPlussageValue, plussage(), Decimal(0))
ZVBR_PRODUCT_SETTER(setZvbrPlussageValue, const std::optional<Decimal> &, setPlussage)
ZVBR_PRODUCT_GETTER(Decimal, zvbrCostOfGoods, costOfGoodsPerSellingUnit(), Decimal(0))
ZVBR_PRODUCT_GETTER(bool, zvbrIsSold, isSold(), false)
ZVBR_PRODUCT_SETTER(setZvbrIsSold, bool, setIsSold)
ZVBR_PRODUCT_GETTER(std::optional<Decimal>, zvbrSalesMarkupPercentage, salesMarkupPercentage(), std::nullopt)
ZVBR_PRODUCT_SETTER(setZvbrSalesMarkupPercentage, const std::optional<Decimal> &, setSalesMarkupPercentage)
ZVBR_PRODUCT_GETTER(Decimal, zvbrSalePrice, salePrice(), Decimal(0))
ZVBR_PRODUCT_SETTER(setZvbrSalePrice, const std::optional<Decimal> &, setSalePrice)
ZVBR_PRODUCT_GETTER(bool, zvbrIsTaxExempt, isTaxExempt(), false)
ZVBR_PRODUCT_SETTER(setZvbrIsTaxExempt, bool, setIsTaxExempt)
ZVBR_PRODUCT_GETTER(bool, zvbrUseBreakpointBuyPricing, useBreakpointBuyPricing(), false)
ZVBR_PRODUCT_SETTER(setZvbrUseBreakpointBuyPricing, bool, setUseBreakpointBuyPricing)
ZVBR_PRODUCT_GETTER(bool, zvbrUseBreakpointPricing, useBreakpointSalePricing(), false)
ZVBR_PRODUCT_SETTER(setZvbrUseBreakpointPricing, bool, setUseBreakpointSalePricing)
ZVBR_PRODUCT_GETTER(bool, zvbrIncludeBreakpointBuyPricingInSalePriceCalculation, includeBreakpointBuyPricingInSalePriceCalculation(), false)
ZVBR_PRODUCT_SETTER(setZvbrIncludeBreakpointBuyPricingInSalePriceCalculation, bool, setIncludeBreakpointBuyPricingInSalePriceCalculation)
ZVBR_PRODUCT_GETTER(QVariantList, zvbrBuyPricingData, buyPricingData(), QVariantList())
ZVBR_PRODUCT_SETTER(setZvbrBuyPricingData, const std::optional<QVariantList> &, setBuyPricingData)
ZVBR_PRODUCT_GETTER(QVariantList, zvbrPricingData, salePricingData(), QVariantList())
ZVBR_PRODUCT_SETTER(setZvbrPricingData, const std::optional<QVariantList> &, setSalePricingData)

Decimal zvbrBuyPriceForQuantity(const std::shared_ptr<GWProductService> &product, const Decimal &quantity)
{
    // Quantity-based prices take arguments, so they are written out by hand rather than through
    // the macro; without a wrapper the price is 0.
    auto wrapper = zvbrProductService(product);
    return wrapper ? Decimal(wrapper->buyPriceForBuyingUnitQuantity(quantity)) : Decimal(Decimal(0));
}

Decimal zvbrCostOfGoodsForQuantity(const std::shared_ptr<GWProductService> &product, const Decimal &quantity)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? Decimal(wrapper->costOfGoodsForSellingUnitQuantity(quantity)) : Decimal(Decimal(0));
}

std::optional<Decimal> zvbrCostOfGoodsInPrimaryCurrencyForQuantity(const std::shared_ptr<GWProductService> &product, const Decimal &quantity)
{
    auto wrapper = zvbrProductService(product);
    // Without a wrapper the Decimal(0) becomes an engaged optional, so the caller sees 0 rather
    // than nullopt; only the wrapper itself can return nullopt.
    return wrapper ? wrapper->costOfGoodsInPrimaryCurrencyForSellingUnitQuantity(quantity) : Decimal(0);
}

std::optional<Decimal> zvbrSalesMarkupPercentageForQuantity(const std::shared_ptr<GWProductService> &product, const Decimal &quantity)
{
    auto wrapper = zvbrProductService(product);
    // In contrast with the cost above, a product without a wrapper gives nullopt here.
    return wrapper ? std::optional<Decimal>(wrapper->salesMarkupPercentageForQuantity(quantity)) : std::optional<Decimal>(std::nullopt);
}

Decimal zvbrSalePriceForQuantity(const std::shared_ptr<GWProductService> &product, const Decimal &quantity)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? Decimal(wrapper->salePriceForQuantity(quantity)) : Decimal(Decimal(0));
}

// Built-product, supplier, ordering, account, grouping, import and inventory values.
// zvbrProductGrouping returns the grouping object itself, unlike the key lookup, which returns its
// objectData(). The two price strings and zvbrCanBeInventoried have no setter.
ZVBR_PRODUCT_GETTER(bool, zvbrIsBuiltProduct, isBuiltProduct(), false)
ZVBR_PRODUCT_SETTER(setZvbrIsBuiltProduct, bool, setIsBuiltProduct)
ZVBR_PRODUCT_GETTER(QVariantList, zvbrBuiltProductData, builtProductData(), QVariantList())
ZVBR_PRODUCT_SETTER(setZvbrBuiltProductData, const std::optional<QVariantList> &, setBuiltProductData)
ZVBR_PRODUCT_GETTER(std::shared_ptr<GWOrganization>, zvbrSupplierOrg, supplierOrg(), nullptr)
ZVBR_PRODUCT_SETTER(setZvbrSupplierOrg, const std::shared_ptr<GWOrganization> &, setSupplierOrg)
ZVBR_PRODUCT_GETTER(std::optional<qint64>, zvbrSupplierOrgID, supplierOrgID(), std::nullopt)
ZVBR_PRODUCT_SETTER(setZvbrSupplierOrgID, const std::optional<qint64> &, setSupplierOrgID)
ZVBR_PRODUCT_GETTER(QString, zvbrSupplierProductCode, supplierProductCode(), QString())
ZVBR_PRODUCT_SETTER(setZvbrSupplierProductCode, const QString &, setSupplierProductCode)
ZVBR_PRODUCT_GETTER(Decimal, zvbrReorderQty, reorderQty(), Decimal(0))
ZVBR_PRODUCT_SETTER(setZvbrReorderQty, const std::optional<Decimal> &, setReorderQty)
ZVBR_PRODUCT_GETTER(Decimal, zvbrLeadTimeDays, leadTimeDays(), Decimal(0))
ZVBR_PRODUCT_SETTER(setZvbrLeadTimeDays, const std::optional<Decimal> &, setLeadTimeDays)
ZVBR_PRODUCT_GETTER(Decimal, zvbrItemWeight, itemWeight(), Decimal(0))
ZVBR_PRODUCT_SETTER(setZvbrItemWeight, const std::optional<Decimal> &, setItemWeight)
ZVBR_PRODUCT_GETTER(QString, zvbrCogsAccountCode, cogsAccountCode(), QString())
ZVBR_PRODUCT_SETTER(setZvbrCogsAccountCode, const QString &, setCogsAccountCode)
ZVBR_PRODUCT_GETTER(QString, zvbrSalesAccountCode, salesAccountCode(), QString())
ZVBR_PRODUCT_SETTER(setZvbrSalesAccountCode, const QString &, setSalesAccountCode)
ZVBR_PRODUCT_GETTER(QString, zvbrStockAccountCode, stockAccountCode(), QString())
ZVBR_PRODUCT_SETTER(setZvbrStockAccountCode, const QString &, setStockAccountCode)
ZVBR_PRODUCT_GETTER(std::optional<qint64>, zvbrProductGroupingID, productGroupingID(), std::nullopt)
ZVBR_PRODUCT_SETTER(setZvbrProductGroupingID, const std::optional<qint64> &, setProductGroupingID)
ZVBR_PRODUCT_GETTER(std::shared_ptr<ZVBRProductGrouping>, zvbrProductGrouping, productGrouping(), nullptr)
ZVBR_PRODUCT_SETTER(setZvbrProductGrouping, const std::shared_ptr<ZVBRProductGrouping> &, setProductGrouping)
ZVBR_PRODUCT_GETTER(QString, zvbrBuyPriceString, buyPriceString(), QString())
ZVBR_PRODUCT_GETTER(QString, zvbrPlussageString, plussageString(), QString())
ZVBR_PRODUCT_GETTER(QDateTime, zvbrLastImportDate, lastImportDate(), QDateTime())
ZVBR_PRODUCT_SETTER(setZvbrLastImportDate, const QDateTime &, setLastImportDate)
ZVBR_PRODUCT_GETTER(bool, zvbrCanBeInventoried, canBeInventoried(), false)
ZVBR_PRODUCT_GETTER(bool, zvbrIsInventoried, isInventoried(), false)
ZVBR_PRODUCT_SETTER(setZvbrIsInventoried, bool, setIsInventoried)

Decimal zvbrStockAtWarehouseID(const std::shared_ptr<GWProductService> &product, const QVariant &warehouseID)
{
    // The warehouse ID is passed through to the wrapper unchanged as a QVariant; each stock query
    // below returns 0 without a wrapper.
    auto wrapper = zvbrProductService(product);
    return wrapper ? Decimal(wrapper->stockQuantityAtWarehouseID(warehouseID)) : Decimal(Decimal(0));
}

Decimal zvbrReservedStockForWarehouseID(const std::shared_ptr<GWProductService> &product, const QVariant &warehouseID)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? Decimal(wrapper->reservedStockQuantityForWarehouseID(warehouseID)) : Decimal(Decimal(0));
}

Decimal zvbrAvailableStockForWarehouseID(const std::shared_ptr<GWProductService> &product, const QVariant &warehouseID)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? Decimal(wrapper->availableStockQuantityForWarehouseID(warehouseID)) : Decimal(Decimal(0));
}

// Total stock values are read-only here and are also listed as computed, so they cannot be written
// by key either.
ZVBR_PRODUCT_GETTER(Decimal, zvbrTotalStock, totalStockQuantity(), Decimal(0))
ZVBR_PRODUCT_GETTER(Decimal, zvbrCalculatedTotalStock, calculatedTotalStockQuantity(), Decimal(0))

Decimal zvbrCalculatedStockAtWarehouseID(const std::shared_ptr<GWProductService> &product, const QVariant &warehouseID)
{
    // Without a wrapper the calculated stock is 0, the same as the plain stock queries.
    auto wrapper = zvbrProductService(product);
    return wrapper ? Decimal(wrapper->calculatedStockQuantityAtWarehouseID(warehouseID)) : Decimal(Decimal(0));
}

QString zvbrWarehouseLocationForWarehouseID(const std::shared_ptr<GWProductService> &product, const QVariant &warehouseID)
{
    auto wrapper = zvbrProductService(product);
    // Without a wrapper the location is an empty string.
    return wrapper ? QString(wrapper->warehouseLocationForWarehouseID(warehouseID)) : QString(QString());
}

std::optional<Decimal> zvbrSalesPriceForQuantity(const std::shared_ptr<GWProductService> &product, const Decimal &quantity, const QString &currencyCode)
{
    auto wrapper = zvbrProductService(product);
    // Like the cost in primary currency, a product without a wrapper yields an engaged 0 rather
    // than nullopt.
    return wrapper ? wrapper->salePriceForQuantity(quantity, currencyCode) : Decimal(0);
}

void zvbrAddStockToWarehouseID(const std::shared_ptr<GWProductService> &product, const QVariant &warehouseID, const Decimal &quantity)
{
    // Stock changes are dropped silently when the product cannot be wrapped; no result is reported
    // either way.
    if (auto wrapper = zvbrProductService(product))
        wrapper->addStockToWarehouseID(warehouseID, quantity);
}

void zvbrRemoveStockFromWarehouseID(const std::shared_ptr<GWProductService> &product, const QVariant &warehouseID, const Decimal &quantity)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->removeStockFromWarehouseID(warehouseID, quantity);
}

// Takes the location before the warehouse ID, the reverse of the add and remove functions'
// argument order.
void setZvbrWarehouseLocation(const std::shared_ptr<GWProductService> &product, const QString &location, const QVariant &warehouseID)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setWarehouseLocation(location, warehouseID);
}
