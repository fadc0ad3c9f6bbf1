// Key-value access of ZVBRProductService by its property names, for report templates, table
// columns and predicates.
#include "ZVBRProductService.h"

#include "GWOrganization.h"
#include "GWProductService.h"
#include "ZVBRCatalogueValues.h"

#include <QHash>

using ZVBRCatalogue::integerFrom;

namespace {

using Product = ZVBRProductService;
using Getter = QVariant (*)(Product &);
using Setter = bool (*)(Product &, const QVariant &);

// Decimal values go through toVariant, the same conversion used for stored decimals elsewhere.
QVariant decimal(const Decimal &value)
{
    return toVariant(value);
}

// A missing value becomes an invalid QVariant. Decimals take the toVariant path and other types
// use QVariant::fromValue.
template<class T>
QVariant optional(const std::optional<T> &value)
{
    if (!value)
        return {};
    if constexpr (std::is_same_v<T, Decimal>)
        return toVariant(*value);
    else
        return QVariant::fromValue(*value);
}

// decimalFromVariant's result passes straight through. A value that yields no decimal clears the
// field on every setter taking std::optional<Decimal>.
std::optional<Decimal> decimalArg(const QVariant &value)
{
    return decimalFromVariant(value);
}

// An invalid or null QVariant clears the list. Any other value goes through toList, so a non-list
// value is stored as an empty list.
std::optional<QVariantList> listArg(const QVariant &value)
{
    return value.isValid() && !value.isNull() ? std::optional<QVariantList>(value.toList()) : std::nullopt;
}

// The table is built once on first use. Its lambdas capture nothing, so each converts to the plain
// Getter pointer type. Keys are the public property names, which differ in places from the stored
// keys, for example "salePricingData" is stored as "pricingData".
const QHash<QString, Getter> &getters()
{
    static const QHash<QString, Getter> table {
        {"productServiceID", [](Product &p) { return p.productServiceID(); }},
        {"productService", [](Product &p) { return KVC::wrap(p.productService()); }},
        {"objectData", [](Product &p) { return QVariant(p.objectData()); }},
        {"isEditable", [](Product &p) { return QVariant(p.isEditable()); }},
        {"typeCode", [](Product &p) { return QVariant(p.typeCode()); }},
        {"isProduct", [](Product &p) { return QVariant(p.isProduct()); }},
        {"isService", [](Product &p) { return QVariant(p.isService()); }},
        {"name", [](Product &p) { return QVariant(p.name()); }},
        {"details", [](Product &p) { return QVariant(p.details()); }},
        {"idCode", [](Product &p) { return QVariant(p.idCode()); }},
        {"modelCode", [](Product &p) { return QVariant(p.modelCode()); }},
        {"sku", [](Product &p) { return QVariant(p.sku()); }},
        {"upc", [](Product &p) { return QVariant(p.upc()); }},
        {"units", [](Product &p) { return decimal(p.units()); }},
        {"extra1", [](Product &p) { return QVariant(p.extra(1)); }},
        {"extra2", [](Product &p) { return QVariant(p.extra(2)); }},
        {"extra3", [](Product &p) { return QVariant(p.extra(3)); }},
        {"extra4", [](Product &p) { return QVariant(p.extra(4)); }},
        {"extra5", [](Product &p) { return QVariant(p.extra(5)); }},
        {"extraDate1", [](Product &p) { return QVariant(p.extraDate1()); }},
        {"imageObject", [](Product &p) { return QVariant(p.imageObject()); }},
        {"comment", [](Product &p) { return QVariant(p.comment()); }},
        {"buyingUnit", [](Product &p) { return QVariant(p.buyingUnit()); }},
        {"sellingUnit", [](Product &p) { return QVariant(p.sellingUnit()); }},
        {"unitConversionValue", [](Product &p) { return decimal(p.unitConversionValue()); }},
        {"isTimeBased", [](Product &p) { return QVariant(p.isTimeBased()); }},
        {"canBeBought", [](Product &p) { return QVariant(p.canBeBought()); }},
        {"isBought", [](Product &p) { return QVariant(p.isBought()); }},
        {"currencyCode", [](Product &p) { return QVariant(p.currencyCode()); }},
        {"isSold", [](Product &p) { return QVariant(p.isSold()); }},
        {"isTaxExempt", [](Product &p) { return QVariant(p.isTaxExempt()); }},
        {"useBreakpointBuyPricing",
         [](Product &p) { return QVariant(p.useBreakpointBuyPricing()); }},
        {"useBreakpointSalePricing",
         [](Product &p) { return QVariant(p.useBreakpointSalePricing()); }},
        {"includeBreakpointBuyPricingInSalePriceCalculation",
         [](Product &p) {
             return QVariant(p.includeBreakpointBuyPricingInSalePriceCalculation());
         }},
        {"buyPricingData", [](Product &p) { return QVariant(p.buyPricingData()); }},
        {"salePricingData", [](Product &p) { return QVariant(p.salePricingData()); }},
        {"isBuiltProduct", [](Product &p) { return QVariant(p.isBuiltProduct()); }},
        {"builtProductData", [](Product &p) { return QVariant(p.builtProductData()); }},
        {"supplierOrgID", [](Product &p) { return optional(p.supplierOrgID()); }},
        {"supplierOrg", [](Product &p) { return KVC::wrap(p.supplierOrg()); }},
        {"supplierProductCode", [](Product &p) { return QVariant(p.supplierProductCode()); }},
        {"reorderQty", [](Product &p) { return decimal(p.reorderQty()); }},
        {"leadTimeDays", [](Product &p) { return decimal(p.leadTimeDays()); }},
        {"itemWeight", [](Product &p) { return decimal(p.itemWeight()); }},
        {"cogsAccountCode", [](Product &p) { return QVariant(p.cogsAccountCode()); }},
        {"salesAccountCode", [](Product &p) { return QVariant(p.salesAccountCode()); }},
        {"stockAccountCode", [](Product &p) { return QVariant(p.stockAccountCode()); }},
        {"productGroupingIDs",
         [](Product &p) {
             // The IDs go out as a QVariantList of integers; this read may also migrate older
             // grouping data.
             QVariantList list;
             for (qint64 id : p.productGroupingIDs())
                 list.append(id);
             return QVariant(list);
         }},
        {"productGroupingID", [](Product &p) { return optional(p.productGroupingID()); }},
        {"defaultLineItemGroupingID",
         [](Product &p) { return optional(p.defaultLineItemGroupingID()); }},
        {"lastImportDate", [](Product &p) { return QVariant(p.lastImportDate()); }},
        // Pricing
        {"buyPrice", [](Product &p) { return optional(p.wholeBuyPrice()); }},
        {"plussage", [](Product &p) { return decimal(p.plussage()); }},
        {"buyPriceInDefaultCurrency",
         [](Product &p) { return optional(p.buyPriceInDefaultCurrency()); }},
        {"costOfGoodsPerBuyingUnit",
         [](Product &p) { return decimal(p.costOfGoodsPerBuyingUnit()); }},
        {"costOfGoodsPerSellingUnit",
         [](Product &p) { return decimal(p.costOfGoodsPerSellingUnit()); }},
        {"salesMarkupPercentage", [](Product &p) { return optional(p.salesMarkupPercentage()); }},
        {"salesMarkupDecimal", [](Product &p) { return optional(p.salesMarkupDecimal()); }},
        {"salePrice", [](Product &p) { return decimal(p.salePrice()); }},
        {"buyPriceString", [](Product &p) { return QVariant(p.buyPriceString()); }},
        {"plussageString", [](Product &p) { return QVariant(p.plussageString()); }},
        // Stock
        {"canBeInventoried", [](Product &p) { return QVariant(p.canBeInventoried()); }},
        {"isInventoried", [](Product &p) { return QVariant(p.isInventoried()); }},
        {"stockData", [](Product &p) { return QVariant(p.stockData()); }},
        {"warehouseLocationData", [](Product &p) { return QVariant(p.warehouseLocationData()); }},
        {"warehouseThresholdData", [](Product &p) { return QVariant(p.warehouseThresholdData()); }},
        {"totalStockQuantity", [](Product &p) { return decimal(p.totalStockQuantity()); }},
        {"thresholdQuantity", [](Product &p) { return decimal(p.thresholdQuantity()); }},
        {"hasStockAlert", [](Product &p) { return QVariant(p.hasStockAlert()); }},
        {"totalReservedQuantity", [](Product &p) { return decimal(p.totalReservedQuantity()); }},
        {"pendingSalesQuantity", [](Product &p) { return decimal(p.pendingSalesQuantity()); }},
        {"pendingSupplierOrderQuantity",
         [](Product &p) { return decimal(p.pendingSupplierOrderQuantity()); }},
        {"calculatedTotalStockQuantity",
         [](Product &p) { return decimal(p.calculatedTotalStockQuantity()); }},
    };
    return table;
}

// Each entry calls a void setter and yields true through the comma operator. Only "typeCode" with
// a non-integer and "builtProductData" refused by the component check return false. Read-only keys
// such as "canBeBought" or "totalStockQuantity" have no entry, so setValueForKey refuses them.
const QHash<QString, Setter> &setters()
{
    static const QHash<QString, Setter> table{
        {"typeCode", [](Product &p, const QVariant &v) { return integerFrom(v) ? (p.setTypeCode(*integerFrom(v)), true) : false; }},
        {"name", [](Product &p, const QVariant &v) { return p.setName(v.toString()), true; }},
        {"details", [](Product &p, const QVariant &v) { return p.setDetails(v.toString()), true; }},
        {"idCode", [](Product &p, const QVariant &v) { return p.setIdCode(v.toString()), true; }},
        {"modelCode", [](Product &p, const QVariant &v) { return p.setModelCode(v.toString()), true; }},
        {"sku", [](Product &p, const QVariant &v) { return p.setSku(v.toString()), true; }},
        {"upc", [](Product &p, const QVariant &v) { return p.setUpc(v.toString()), true; }},
        {"extra1", [](Product &p, const QVariant &v) { return p.setExtra(1, v.toString()), true; }},
        {"extra2", [](Product &p, const QVariant &v) { return p.setExtra(2, v.toString()), true; }},
        {"extra3", [](Product &p, const QVariant &v) { return p.setExtra(3, v.toString()), true; }},
        {"extra4", [](Product &p, const QVariant &v) { return p.setExtra(4, v.toString()), true; }},
        {"extra5", [](Product &p, const QVariant &v) { return p.setExtra(5, v.toString()), true; }},
        {"comment", [](Product &p, const QVariant &v) { return p.setComment(v.toString()), true; }},
        {"buyingUnit", [](Product &p, const QVariant &v) { return p.setBuyingUnit(v.toString()), true; }},
        {"sellingUnit", [](Product &p, const QVariant &v) { return p.setSellingUnit(v.toString()), true; }},
        {"unitConversionValue", [](Product &p, const QVariant &v) { return p.setUnitConversionValue(decimalArg(v)), true; }},
        {"isBought", [](Product &p, const QVariant &v) { return p.setIsBought(v.toBool()), true; }},
        {"currencyCode", [](Product &p, const QVariant &v) { return p.setCurrencyCode(v.toString()), true; }},
        {"isSold", [](Product &p, const QVariant &v) { return p.setIsSold(v.toBool()), true; }},
        {"isTaxExempt", [](Product &p, const QVariant &v) { return p.setIsTaxExempt(v.toBool()), true; }},
        {"useBreakpointBuyPricing", [](Product &p, const QVariant &v) { return p.setUseBreakpointBuyPricing(v.toBool()), true; }},
        {"useBreakpointSalePricing", [](Product &p, const QVariant &v) { return p.setUseBreakpointSalePricing(v.toBool()), true; }},
        {"includeBreakpointBuyPricingInSalePriceCalculation",
         [](Product &p, const QVariant &v) { return p.setIncludeBreakpointBuyPricingInSalePriceCalculation(v.toBool()), true; }},
        {"buyPricingData", [](Product &p, const QVariant &v) { return p.setBuyPricingData(listArg(v)), true; }},
        {"salePricingData", [](Product &p, const QVariant &v) { return p.setSalePricingData(listArg(v)), true; }},
        {"isBuiltProduct", [](Product &p, const QVariant &v) { return p.setIsBuiltProduct(v.toBool()), true; }},
        {"builtProductData", [](Product &p, const QVariant &v) { return p.setBuiltProductData(listArg(v)); }},
        {"supplierOrgID", [](Product &p, const QVariant &v) { return p.setSupplierOrgID(integerFrom(v)), true; }},
        {"supplierProductCode", [](Product &p, const QVariant &v) { return p.setSupplierProductCode(v.toString()), true; }},
        {"reorderQty", [](Product &p, const QVariant &v) { return p.setReorderQty(decimalArg(v)), true; }},
        {"leadTimeDays", [](Product &p, const QVariant &v) { return p.setLeadTimeDays(decimalArg(v)), true; }},
        {"itemWeight", [](Product &p, const QVariant &v) { return p.setItemWeight(decimalArg(v)), true; }},
        {"cogsAccountCode", [](Product &p, const QVariant &v) { return p.setCogsAccountCode(v.toString()), true; }},
        {"salesAccountCode", [](Product &p, const QVariant &v) { return p.setSalesAccountCode(v.isValid() ? v.toString() : QString()), true; }},
        {"stockAccountCode", [](Product &p, const QVariant &v) { return p.setStockAccountCode(v.toString()), true; }},
        {"productGroupingID", [](Product &p, const QVariant &v) { return p.setProductGroupingID(integerFrom(v)), true; }},
        {"defaultLineItemGroupingID", [](Product &p, const QVariant &v) { return p.setDefaultLineItemGroupingID(integerFrom(v)), true; }},
        {"lastImportDate", [](Product &p, const QVariant &v) { return p.setLastImportDate(v.toDateTime()), true; }},
        {"buyPrice", [](Product &p, const QVariant &v) { return p.setBuyPrice(decimalArg(v)), true; }},
        {"plussage", [](Product &p, const QVariant &v) { return p.setPlussage(decimalArg(v)), true; }},
        {"salesMarkupPercentage", [](Product &p, const QVariant &v) { return p.setSalesMarkupPercentage(decimalArg(v)), true; }},
        {"salePrice", [](Product &p, const QVariant &v) { return p.setSalePrice(decimalArg(v)), true; }},
        {"isInventoried", [](Product &p, const QVariant &v) { return p.setIsInventoried(v.toBool()), true; }},
        {"supplierOrg", [](Product &p, const QVariant &v) { return p.setSupplierOrg(KVC::unwrap<GWOrganization>(v)), true; }},
        {"productGrouping",
         [](Product &p, const QVariant &v) {
             // A grouping travels by key as its ID or its dictionary.
             const QVariant id = v.typeId() == QMetaType::QVariantMap ? v.toMap().value(QStringLiteral("groupingID")) : v;
             // For example, {groupingID: 7} and 7 both set grouping 7 first. A value integerFrom
             // cannot read becomes nullopt, which removes the first grouping. This path sets the
             // ID only, so a grouping dictionary without an ID is never saved here.
             return p.setProductGroupingID(integerFrom(id)), true;
         }},
        {"stockData", [](Product &p, const QVariant &v) { return p.setStockData(v.toMap()), true; }},
        {"warehouseLocationData", [](Product &p, const QVariant &v) { return p.setWarehouseLocationData(v.toMap()), true; }},
        {"warehouseThresholdData", [](Product &p, const QVariant &v) { return p.setWarehouseThresholdData(v.toMap()), true; }},
    };
    return table;
}

} // namespace

QVariant ZVBRProductService::valueForKey(const QString &key) const
{
    // Some reads migrate old data and write it back, as the named operations do.
    auto &self = const_cast<ZVBRProductService &>(*this);
    // QHash::value returns a null pointer for an unknown key, so the call is skipped and an
    // invalid QVariant comes back.
    if (const Getter getter = getters().value(key))
        return getter(self);
    return {};
}

bool ZVBRProductService::setValueForKey(const QVariant &value, const QString &key)
{
    // An unknown key returns false, as does a setter that refused its value.
    if (const Setter setter = setters().value(key))
        return setter(*this, value);
    return false;
}
