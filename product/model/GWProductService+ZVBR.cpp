/*
 * Connects host product records to the ZVBR product wrapper in two ways.
 * zvbrRegisterProductServiceKeys installs a getter and a setter on the "ProductService" category,
 * so key-value access with a listed zvbr key is answered by a ZVBRProductService built from the
 * record, with two tables translating host key names into wrapper key names. The free functions do
 * the same work for typed calls. Each one builds the wrapper from the product and forwards to one
 * wrapper member. When no wrapper comes back, a getter returns an empty, zero or null fallback and
 * a setter does nothing. The category hooks answer only after zvbrRegisterProductServiceKeys has
 * run.
 */
#include "GWProductService+ZVBR.h"

#include "GWOrganization.h"
#include "GWProductService.h"
#include "ZVBRProductGrouping.h"
#include "ZVBRProductService.h"

#include <QHash>

namespace {

// Passed as the owner argument of registerCategoryKeys, next to the category name
// "ProductService".
const QString kOwner = QStringLiteral("GWProductService(ZVBR)");

// Host key → the wrapper's key. Most follow the rule zvbrName → name; the rest are named
// differently on the wrapper.
const QHash<QString, QString> &readableKeys()
{
    // This is a function-local static, so the table is built once on the first call and then
    // reused, and C++ makes that first initialisation thread-safe. When a key is missing, value()
    // returns an empty QString, and the getter reads that as "not one of my keys".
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
    return keys;
}

// These are the keys the setter accepts. The set is the readable set minus eight keys that have no
// setter function below: zvbrIsTimeBased, zvbrCanBeBought, zvbrCostOfGoods, zvbrBuyPriceString,
// zvbrPlussageString, zvbrCanBeInventoried, zvbrTotalStock and zvbrCalculatedTotalStock. Writing
// any of those eight is reported as unhandled.
const QHash<QString, QString> &writableKeys()
{
    // This is the same build-once static as the readable table. The right-hand names go unchanged
    // to setValueForKey, and the same pair appears in both tables, so renaming a wrapper property
    // means editing both.
    static const QHash<QString, QString> keys{
        {"zvbrBuyingUnit", "buyingUnit"},
        {"zvbrSellingUnit", "sellingUnit"},
        {"zvbrUnitConversionValue", "unitConversionValue"},
        {"zvbrIsBought", "isBought"},
        {"zvbrCogsBaseCurrencyCode", "currencyCode"},
        {"zvbrCogsBaseCurrencyValue", "buyPrice"},
        {"zvbrPlussageValue", "plussage"},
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
        {"zvbrLastImportDate", "lastImportDate"},
        {"zvbrIsInventoried", "isInventoried"}
    };
    return keys;
}

// Recovers a shared pointer for a record that the hooks receive only by reference.
// const_pointer_cast removes the const carried over from the const record. dynamic_pointer_cast
// yields nullptr when the record is not a GWProductService, and that nullptr is then passed
// straight into zvbrProductService.
std::shared_ptr<GWProductService> productOf(const DLPObject &record)
{
    return std::dynamic_pointer_cast<GWProductService>(std::const_pointer_cast<DLPObject>(record.shared_from_this()));
}

} // namespace

// Every typed accessor below goes through this function. Each caller tests the result for null
// before using it, so all accessors share one fallback path.
std::shared_ptr<ZVBRProductService> zvbrProductService(const std::shared_ptr<GWProductService> &product)
{
    return ZVBRProductService::initWithProductService(product);
}

// Each hook first sets *handled to false and sets it to true only once the key is known to be one
// of its own. Until this runs, zvbr keys on product records are not served by this code.
void zvbrRegisterProductServiceKeys()
{
    DLPObject::registerCategoryKeys(
        QStringLiteral("ProductService"), kOwner,
        [](const DLPObject &record, const QString &key, bool *handled) -> QVariant {
            *handled = false;
            // The prefix test comes first, so keys belonging to anything else return unhandled
            // before any wrapper is built.
            if (!key.startsWith(QLatin1String("zvbr")))
                return {};
            // The wrapper is built before the table lookup. As a result, a zvbr key that is in
            // neither table still costs one initWithProductService call before it is turned away.
            auto wrapper = zvbrProductService(productOf(record));
            // The wrapper itself is exposed under this key, wrapped for key-value access. It is
            // reported as handled even when the wrapper is null.
            if (key == QLatin1String("zvbrProductService")) {
                *handled = true;
                return KVC::wrap(wrapper);
            }
            // Translates the host key into the wrapper's name, for example zvbrPricingData becomes
            // salePricingData and zvbrCostOfGoods becomes costOfGoodsPerSellingUnit. A key missing
            // from the table gives an empty string and stays unhandled.
            const QString wrapperKey = readableKeys().value(key);
            if (wrapperKey.isEmpty())
                return {};
            *handled = true;
            // *handled is already true at this point. So a listed key on a record with no wrapper
            // answers with an invalid QVariant that is still marked as handled.
            if (!wrapper)
                return {};
            // The grouping is returned as its objectData() rather than as the object itself. A
            // product with no grouping gives an invalid QVariant.
            if (wrapperKey == QLatin1String("productGrouping")) {
                const auto grouping = wrapper->productGrouping();
                return grouping ? QVariant(grouping->objectData()) : QVariant();
            }
            // Every other listed key is read through the wrapper's own key-value lookup, using the
            // translated name.
            return wrapper->valueForKey(wrapperKey);
        },
        [](DLPObject &record, const QVariant &value, const QString &key, bool *handled) {
            *handled = false;
            // Unlike the getter, this hook has no prefix test; the writable table alone decides.
            // The lookup runs before the wrapper is built, so unlisted keys never trigger
            // initWithProductService.
            const QString wrapperKey = writableKeys().value(key);
            if (wrapperKey.isEmpty())
                return false;
            *handled = true;
            // The key is reported as handled even when the write fails. The result is false both
            // when no wrapper comes back and when setValueForKey rejects the value.
            auto wrapper = zvbrProductService(productOf(record));
            return wrapper && wrapper->setValueForKey(value, wrapperKey);
        });
}

// Every getter below has this shape: build the wrapper, and if it is null return a fixed fallback
// instead of calling through. Here the fallback is an empty QString.
QString zvbrBuyingUnit(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? QString(wrapper->buyingUnit()) : QString(QString());
}

// Every setter below has this shape too. With no wrapper the value is dropped silently, and
// nothing reports it to the caller.
void setZvbrBuyingUnit(const std::shared_ptr<GWProductService> &product, const QString &value)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setBuyingUnit(value);
}

QString zvbrSellingUnit(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? QString(wrapper->sellingUnit()) : QString(QString());
}

void setZvbrSellingUnit(const std::shared_ptr<GWProductService> &product, const QString &value)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setSellingUnit(value);
}

// This is the only Decimal getter whose fallback is 1 rather than 0, so with no wrapper the
// conversion value still reads as 1.
Decimal zvbrUnitConversionValue(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? Decimal(wrapper->unitConversionValue()) : Decimal(Decimal(1));
}

// The std::optional is forwarded unchanged to setUnitConversionValue, std::nullopt included. The
// other optional Decimal setters below do the same.
void setZvbrUnitConversionValue(const std::shared_ptr<GWProductService> &product, const std::optional<Decimal> &value)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setUnitConversionValue(value);
}

// Read-only: this key has no setter function and is absent from the writable table.
bool zvbrIsTimeBased(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? bool(wrapper->isTimeBased()) : bool(false);
}

// Read-only, like zvbrIsTimeBased; only the isBought flag below has a setter.
bool zvbrCanBeBought(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? bool(wrapper->canBeBought()) : bool(false);
}

bool zvbrIsBought(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? bool(wrapper->isBought()) : bool(false);
}

void setZvbrIsBought(const std::shared_ptr<GWProductService> &product, bool value)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setIsBought(value);
}

// From here the host names and wrapper names differ. The cost-of-goods base currency code is the
// wrapper's currencyCode, and the base currency value below is its buyPrice.
QString zvbrCogsBaseCurrencyCode(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? QString(wrapper->currencyCode()) : QString(QString());
}

void setZvbrCogsBaseCurrencyCode(const std::shared_ptr<GWProductService> &product, const QString &value)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setCurrencyCode(value);
}

// Reads the wrapper's buyPrice and falls back to 0 when there is no wrapper.
Decimal zvbrCogsBaseCurrencyValue(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? Decimal(wrapper->buyPrice()) : Decimal(Decimal(0));
}

void setZvbrCogsBaseCurrencyValue(const std::shared_ptr<GWProductService> &product, const std::optional<Decimal> &value)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setBuyPrice(value);
}

// Plussage as a Decimal; its text form is read by zvbrPlussageString further down.
Decimal zvbrPlussageValue(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? Decimal(wrapper->plussage()) : Decimal(Decimal(0));
}

void setZvbrPlussageValue(const std::shared_ptr<GWProductService> &product, const std::optional<Decimal> &value)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setPlussage(value);
}

// Reads costOfGoodsPerSellingUnit, a per-selling-unit figure. It is read-only, with no setter and
// no entry in the writable table.
Decimal zvbrCostOfGoods(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? Decimal(wrapper->costOfGoodsPerSellingUnit()) : Decimal(Decimal(0));
}

bool zvbrIsSold(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? bool(wrapper->isSold()) : bool(false);
}

void setZvbrIsSold(const std::shared_ptr<GWProductService> &product, bool value)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setIsSold(value);
}

// With no wrapper this returns std::nullopt rather than 0, so the caller can tell a missing
// wrapper from a zero markup.
std::optional<Decimal> zvbrSalesMarkupPercentage(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? std::optional<Decimal>(wrapper->salesMarkupPercentage()) : std::optional<Decimal>(std::nullopt);
}

void setZvbrSalesMarkupPercentage(const std::shared_ptr<GWProductService> &product, const std::optional<Decimal> &value)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setSalesMarkupPercentage(value);
}

// Sale price without a quantity; the quantity-dependent prices come through
// zvbrSalePriceForQuantity.
Decimal zvbrSalePrice(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? Decimal(wrapper->salePrice()) : Decimal(Decimal(0));
}

void setZvbrSalePrice(const std::shared_ptr<GWProductService> &product, const std::optional<Decimal> &value)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setSalePrice(value);
}

bool zvbrIsTaxExempt(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? bool(wrapper->isTaxExempt()) : bool(false);
}

void setZvbrIsTaxExempt(const std::shared_ptr<GWProductService> &product, bool value)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setIsTaxExempt(value);
}

// Buy-side breakpoint flag; the next pair is its sale-side counterpart.
bool zvbrUseBreakpointBuyPricing(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? bool(wrapper->useBreakpointBuyPricing()) : bool(false);
}

void setZvbrUseBreakpointBuyPricing(const std::shared_ptr<GWProductService> &product, bool value)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setUseBreakpointBuyPricing(value);
}

// Despite the shorter host name, this reads and writes the wrapper's useBreakpointSalePricing.
bool zvbrUseBreakpointPricing(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? bool(wrapper->useBreakpointSalePricing()) : bool(false);
}

void setZvbrUseBreakpointPricing(const std::shared_ptr<GWProductService> &product, bool value)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setUseBreakpointSalePricing(value);
}

// Boolean flag, false when there is no wrapper; it is writable both here and through the category
// setter.
bool zvbrIncludeBreakpointBuyPricingInSalePriceCalculation(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? bool(wrapper->includeBreakpointBuyPricingInSalePriceCalculation()) : bool(false);
}

void setZvbrIncludeBreakpointBuyPricingInSalePriceCalculation(const std::shared_ptr<GWProductService> &product, bool value)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setIncludeBreakpointBuyPricingInSalePriceCalculation(value);
}

// Buy breakpoint rows as a QVariantList, or an empty list when there is no wrapper.
QVariantList zvbrBuyPricingData(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? QVariantList(wrapper->buyPricingData()) : QVariantList(QVariantList());
}

// The optional list is forwarded unchanged, std::nullopt included.
void setZvbrBuyPricingData(const std::shared_ptr<GWProductService> &product, const std::optional<QVariantList> &value)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setBuyPricingData(value);
}

// Sale-side rows: zvbrPricingData maps to the wrapper's salePricingData.
QVariantList zvbrPricingData(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? QVariantList(wrapper->salePricingData()) : QVariantList(QVariantList());
}

void setZvbrPricingData(const std::shared_ptr<GWProductService> &product, const std::optional<QVariantList> &value)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setSalePricingData(value);
}

// The quantity is handed unchanged to buyPriceForBuyingUnitQuantity, so it must be given in buying
// units; no conversion happens here.
Decimal zvbrBuyPriceForQuantity(const std::shared_ptr<GWProductService> &product, const Decimal &quantity)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? Decimal(wrapper->buyPriceForBuyingUnitQuantity(quantity)) : Decimal(Decimal(0));
}

// Same pattern, but the quantity goes to the selling-unit cost member.
Decimal zvbrCostOfGoodsForQuantity(const std::shared_ptr<GWProductService> &product, const Decimal &quantity)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? Decimal(wrapper->costOfGoodsForSellingUnitQuantity(quantity)) : Decimal(Decimal(0));
}

// Primary-currency variant of the cost above; 0 when there is no wrapper.
Decimal zvbrCostOfGoodsInPrimaryCurrencyForQuantity(const std::shared_ptr<GWProductService> &product, const Decimal &quantity)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? Decimal(wrapper->costOfGoodsInPrimaryCurrencyForSellingUnitQuantity(quantity)) : Decimal(Decimal(0));
}

// Like zvbrSalesMarkupPercentage, this falls back to std::nullopt rather than 0.
std::optional<Decimal> zvbrSalesMarkupPercentageForQuantity(const std::shared_ptr<GWProductService> &product, const Decimal &quantity)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? std::optional<Decimal>(wrapper->salesMarkupPercentageForQuantity(quantity)) : std::optional<Decimal>(std::nullopt);
}

// Single-argument price lookup. The currency-aware form is zvbrSalesPriceForQuantity near the end.
Decimal zvbrSalePriceForQuantity(const std::shared_ptr<GWProductService> &product, const Decimal &quantity)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? Decimal(wrapper->salePriceForQuantity(quantity)) : Decimal(Decimal(0));
}

// Built-product flag; its component rows are read by zvbrBuiltProductData.
bool zvbrIsBuiltProduct(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? bool(wrapper->isBuiltProduct()) : bool(false);
}

void setZvbrIsBuiltProduct(const std::shared_ptr<GWProductService> &product, bool value)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setIsBuiltProduct(value);
}

// Empty list when there is no wrapper.
QVariantList zvbrBuiltProductData(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? QVariantList(wrapper->builtProductData()) : QVariantList(QVariantList());
}

void setZvbrBuiltProductData(const std::shared_ptr<GWProductService> &product, const std::optional<QVariantList> &value)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setBuiltProductData(value);
}

// Supplier organisation object, or nullptr when there is no wrapper.
std::shared_ptr<GWOrganization> zvbrSupplierOrg(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? std::shared_ptr<GWOrganization>(wrapper->supplierOrg()) : std::shared_ptr<GWOrganization>(nullptr);
}

// Sets the organisation object. The ID has its own setter below, and both keys are also writable
// through the category.
void setZvbrSupplierOrg(const std::shared_ptr<GWProductService> &product, const std::shared_ptr<GWOrganization> &value)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setSupplierOrg(value);
}

// Organisation ID as an optional qint64; std::nullopt when there is no wrapper.
std::optional<qint64> zvbrSupplierOrgID(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? std::optional<qint64>(wrapper->supplierOrgID()) : std::optional<qint64>(std::nullopt);
}

void setZvbrSupplierOrgID(const std::shared_ptr<GWProductService> &product, const std::optional<qint64> &value)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setSupplierOrgID(value);
}

// Supplier's own product code; empty when there is no wrapper.
QString zvbrSupplierProductCode(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? QString(wrapper->supplierProductCode()) : QString(QString());
}

void setZvbrSupplierProductCode(const std::shared_ptr<GWProductService> &product, const QString &value)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setSupplierProductCode(value);
}

// Reorder quantity as a Decimal, 0 when there is no wrapper.
Decimal zvbrReorderQty(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? Decimal(wrapper->reorderQty()) : Decimal(Decimal(0));
}

void setZvbrReorderQty(const std::shared_ptr<GWProductService> &product, const std::optional<Decimal> &value)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setReorderQty(value);
}

// Lead time is held as a Decimal, not an integer, and falls back to 0.
Decimal zvbrLeadTimeDays(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? Decimal(wrapper->leadTimeDays()) : Decimal(Decimal(0));
}

void setZvbrLeadTimeDays(const std::shared_ptr<GWProductService> &product, const std::optional<Decimal> &value)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setLeadTimeDays(value);
}

// Item weight, 0 when there is no wrapper.
Decimal zvbrItemWeight(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? Decimal(wrapper->itemWeight()) : Decimal(Decimal(0));
}

void setZvbrItemWeight(const std::shared_ptr<GWProductService> &product, const std::optional<Decimal> &value)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setItemWeight(value);
}

// The three account codes follow: cost of goods, sales and stock. Each returns an empty string
// when there is no wrapper.
QString zvbrCogsAccountCode(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? QString(wrapper->cogsAccountCode()) : QString(QString());
}

void setZvbrCogsAccountCode(const std::shared_ptr<GWProductService> &product, const QString &value)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setCogsAccountCode(value);
}

QString zvbrSalesAccountCode(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? QString(wrapper->salesAccountCode()) : QString(QString());
}

void setZvbrSalesAccountCode(const std::shared_ptr<GWProductService> &product, const QString &value)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setSalesAccountCode(value);
}

QString zvbrStockAccountCode(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? QString(wrapper->stockAccountCode()) : QString(QString());
}

void setZvbrStockAccountCode(const std::shared_ptr<GWProductService> &product, const QString &value)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setStockAccountCode(value);
}

// Grouping ID as an optional qint64. The grouping object itself is read by the next function.
std::optional<qint64> zvbrProductGroupingID(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? std::optional<qint64>(wrapper->productGroupingID()) : std::optional<qint64>(std::nullopt);
}

void setZvbrProductGroupingID(const std::shared_ptr<GWProductService> &product, const std::optional<qint64> &value)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setProductGroupingID(value);
}

// Returns the grouping object. The category getter, by contrast, returns only its objectData().
std::shared_ptr<ZVBRProductGrouping> zvbrProductGrouping(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? std::shared_ptr<ZVBRProductGrouping>(wrapper->productGrouping()) : std::shared_ptr<ZVBRProductGrouping>(nullptr);
}

void setZvbrProductGrouping(const std::shared_ptr<GWProductService> &product, const std::shared_ptr<ZVBRProductGrouping> &value)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setProductGrouping(value);
}

// Text form of the buy price; read-only, with no setter and no writable key.
QString zvbrBuyPriceString(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? QString(wrapper->buyPriceString()) : QString(QString());
}

// Text form of the plussage; read-only like the buy price string.
QString zvbrPlussageString(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? QString(wrapper->plussageString()) : QString(QString());
}

// Returns a default-constructed, invalid QDateTime when there is no wrapper.
QDateTime zvbrLastImportDate(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? QDateTime(wrapper->lastImportDate()) : QDateTime(QDateTime());
}

void setZvbrLastImportDate(const std::shared_ptr<GWProductService> &product, const QDateTime &value)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setLastImportDate(value);
}

// Read-only. The isInventoried flag below is the writable one.
bool zvbrCanBeInventoried(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? bool(wrapper->canBeInventoried()) : bool(false);
}

bool zvbrIsInventoried(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? bool(wrapper->isInventoried()) : bool(false);
}

void setZvbrIsInventoried(const std::shared_ptr<GWProductService> &product, bool value)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setIsInventoried(value);
}

// The warehouse ID is passed through as a QVariant untouched; the result is 0 when there is no
// wrapper.
Decimal zvbrStockAtWarehouseID(const std::shared_ptr<GWProductService> &product, const QVariant &warehouseID)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? Decimal(wrapper->stockQuantityAtWarehouseID(warehouseID)) : Decimal(Decimal(0));
}

// Reserved quantity at one warehouse, with the same 0 fallback.
Decimal zvbrReservedStockForWarehouseID(const std::shared_ptr<GWProductService> &product, const QVariant &warehouseID)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? Decimal(wrapper->reservedStockQuantityForWarehouseID(warehouseID)) : Decimal(Decimal(0));
}

// Available quantity at one warehouse, with the same 0 fallback.
Decimal zvbrAvailableStockForWarehouseID(const std::shared_ptr<GWProductService> &product, const QVariant &warehouseID)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? Decimal(wrapper->availableStockQuantityForWarehouseID(warehouseID)) : Decimal(Decimal(0));
}

// Stored total, read-only. The calculated total comes from a separate wrapper member below.
Decimal zvbrTotalStock(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? Decimal(wrapper->totalStockQuantity()) : Decimal(Decimal(0));
}

// Calculated total stock, read-only and 0 when there is no wrapper.
Decimal zvbrCalculatedTotalStock(const std::shared_ptr<GWProductService> &product)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? Decimal(wrapper->calculatedTotalStockQuantity()) : Decimal(Decimal(0));
}

// Per-warehouse form of the calculated stock, 0 when there is no wrapper.
Decimal zvbrCalculatedStockAtWarehouseID(const std::shared_ptr<GWProductService> &product, const QVariant &warehouseID)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? Decimal(wrapper->calculatedStockQuantityAtWarehouseID(warehouseID)) : Decimal(Decimal(0));
}

// Location text at one warehouse, empty when there is no wrapper.
QString zvbrWarehouseLocationForWarehouseID(const std::shared_ptr<GWProductService> &product, const QVariant &warehouseID)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? QString(wrapper->warehouseLocationForWarehouseID(warehouseID)) : QString(QString());
}

// Differs from zvbrSalePriceForQuantity only by the currency code, which goes to the wrapper's
// two-argument salePriceForQuantity.
Decimal zvbrSalesPriceForQuantity(const std::shared_ptr<GWProductService> &product, const Decimal &quantity, const QString &currencyCode)
{
    auto wrapper = zvbrProductService(product);
    return wrapper ? wrapper->salePriceForQuantity(quantity, currencyCode) : Decimal(0);
}

// There is no return value, so a caller cannot tell whether the stock changed or whether there was
// no wrapper.
void zvbrAddStockToWarehouseID(const std::shared_ptr<GWProductService> &product, const QVariant &warehouseID, const Decimal &quantity)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->addStockToWarehouseID(warehouseID, quantity);
}

// Mirror of the add call above, with the same silent no-op when there is no wrapper.
void zvbrRemoveStockFromWarehouseID(const std::shared_ptr<GWProductService> &product, const QVariant &warehouseID, const Decimal &quantity)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->removeStockFromWarehouseID(warehouseID, quantity);
}

// The arguments come as location then warehouse ID, the reverse of the stock functions above, and
// they are forwarded in that same order.
void setZvbrWarehouseLocation(const std::shared_ptr<GWProductService> &product, const QString &location, const QVariant &warehouseID)
{
    if (auto wrapper = zvbrProductService(product))
        wrapper->setWarehouseLocation(location, warehouseID);
}
