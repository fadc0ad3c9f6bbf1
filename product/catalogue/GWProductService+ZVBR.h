/*
 * Declares free-function access to the plug-in's product values for code that holds only a host
 * GWProductService. Every function takes the host product as its first argument, and each is
 * implemented by making a new ZVBRProductService wrapper and forwarding to it. Argument-less
 * getters and the setters paired with them are also reachable by key once
 * zvbrRegisterProductServiceKeys has run. Functions that take a quantity, a currency or a
 * warehouse are reachable only by direct call.
 */
#pragma once

#include "Decimal.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>
#include <optional>

// Forward declarations are enough because these types appear only inside shared_ptr.
class GWOrganization;
class GWProductService;
class ZVBRProductGrouping;
class ZVBRProductService;

// The plug-in's product values on the host product record itself, for code that holds only
// a host product (report templates read them by key: "zvbrTotalStock", "zvbrSalePrice"...).
// Every function makes a fresh wrapper, so each call loads the product's data again and each
// setter writes it back into the data row (the object context is saved by the caller). A
// caller reading many values of one product takes zvbrProductService once instead.
//
// A product that cannot be wrapped (none, or unsaved) reads as the empty value of each type
// and ignores setters.

// A new wrapper of the product; nullptr when it cannot be made.
std::shared_ptr<ZVBRProductService> zvbrProductService(const std::shared_ptr<GWProductService> &product);

// Adds the argument-less getters and the setters below to the host product's key-value
// access ("zvbrBuyingUnit", "setZvbrBuyingUnit:" as the key "zvbrBuyingUnit"...), and
// "zvbrProductService". Called once when the plug-in's classes are registered.
void zvbrRegisterProductServiceKeys();

// Units are plain strings; empty when the product cannot be wrapped.
QString zvbrBuyingUnit(const std::shared_ptr<GWProductService> &product);
void setZvbrBuyingUnit(const std::shared_ptr<GWProductService> &product, const QString &value);
QString zvbrSellingUnit(const std::shared_ptr<GWProductService> &product);
void setZvbrSellingUnit(const std::shared_ptr<GWProductService> &product, const QString &value);
// Falls back to 1 rather than 0 when the product cannot be wrapped.
Decimal zvbrUnitConversionValue(const std::shared_ptr<GWProductService> &product);
// Decimal setters take an optional, so a caller can pass nullopt on to the wrapper's setter.
void setZvbrUnitConversionValue(const std::shared_ptr<GWProductService> &product, const std::optional<Decimal> &value);
// Only a getter is declared, and the key is listed as computed, so this value cannot be set from
// outside.
bool zvbrIsTimeBased(const std::shared_ptr<GWProductService> &product);
bool zvbrCanBeBought(const std::shared_ptr<GWProductService> &product);
bool zvbrIsBought(const std::shared_ptr<GWProductService> &product);
void setZvbrIsBought(const std::shared_ptr<GWProductService> &product, bool value);
// Read by key as "zvbrCogsBaseCurrencyCode", which maps to the wrapper's currencyCode.
QString zvbrCogsBaseCurrencyCode(const std::shared_ptr<GWProductService> &product);
void setZvbrCogsBaseCurrencyCode(const std::shared_ptr<GWProductService> &product, const QString &value);
// The key maps to the wrapper's buyPrice, and the fallback is 0.
Decimal zvbrCogsBaseCurrencyValue(const std::shared_ptr<GWProductService> &product);
void setZvbrCogsBaseCurrencyValue(const std::shared_ptr<GWProductService> &product, const std::optional<Decimal> &value);
Decimal zvbrPlussageValue(const std::shared_ptr<GWProductService> &product);
void setZvbrPlussageValue(const std::shared_ptr<GWProductService> &product, const std::optional<Decimal> &value);
// Cost of goods per selling unit; read-only, both here and by key.
Decimal zvbrCostOfGoods(const std::shared_ptr<GWProductService> &product);
bool zvbrIsSold(const std::shared_ptr<GWProductService> &product);
void setZvbrIsSold(const std::shared_ptr<GWProductService> &product, bool value);
// The only argument-less Decimal value returned as an optional; nullopt when the product cannot be
// wrapped.
std::optional<Decimal> zvbrSalesMarkupPercentage(const std::shared_ptr<GWProductService> &product);
void setZvbrSalesMarkupPercentage(const std::shared_ptr<GWProductService> &product, const std::optional<Decimal> &value);
Decimal zvbrSalePrice(const std::shared_ptr<GWProductService> &product);
void setZvbrSalePrice(const std::shared_ptr<GWProductService> &product, const std::optional<Decimal> &value);
bool zvbrIsTaxExempt(const std::shared_ptr<GWProductService> &product);
void setZvbrIsTaxExempt(const std::shared_ptr<GWProductService> &product, bool value);
bool zvbrUseBreakpointBuyPricing(const std::shared_ptr<GWProductService> &product);
void setZvbrUseBreakpointBuyPricing(const std::shared_ptr<GWProductService> &product, bool value);
// The key "zvbrUseBreakpointPricing" maps to the wrapper's useBreakpointSalePricing.
bool zvbrUseBreakpointPricing(const std::shared_ptr<GWProductService> &product);
void setZvbrUseBreakpointPricing(const std::shared_ptr<GWProductService> &product, bool value);
bool zvbrIncludeBreakpointBuyPricingInSalePriceCalculation(const std::shared_ptr<GWProductService> &product);
void setZvbrIncludeBreakpointBuyPricingInSalePriceCalculation(const std::shared_ptr<GWProductService> &product, bool value);
// Breakpoint tables as variant lists; an empty list when the product cannot be wrapped.
QVariantList zvbrBuyPricingData(const std::shared_ptr<GWProductService> &product);
void setZvbrBuyPricingData(const std::shared_ptr<GWProductService> &product, const std::optional<QVariantList> &value);
QVariantList zvbrPricingData(const std::shared_ptr<GWProductService> &product);
void setZvbrPricingData(const std::shared_ptr<GWProductService> &product, const std::optional<QVariantList> &value);
// Quantity functions take an argument, so they are not registered as keys; buy price and cost of
// goods fall back to 0.
Decimal zvbrBuyPriceForQuantity(const std::shared_ptr<GWProductService> &product, const Decimal &quantity);
Decimal zvbrCostOfGoodsForQuantity(const std::shared_ptr<GWProductService> &product, const Decimal &quantity);
// Falls back to an engaged 0, not nullopt, when the product cannot be wrapped.
std::optional<Decimal> zvbrCostOfGoodsInPrimaryCurrencyForQuantity(const std::shared_ptr<GWProductService> &product, const Decimal &quantity);
// Falls back to nullopt when the product cannot be wrapped.
std::optional<Decimal> zvbrSalesMarkupPercentageForQuantity(const std::shared_ptr<GWProductService> &product, const Decimal &quantity);
Decimal zvbrSalePriceForQuantity(const std::shared_ptr<GWProductService> &product, const Decimal &quantity);
// The built-product data is a variant list; empty when the product cannot be wrapped.
bool zvbrIsBuiltProduct(const std::shared_ptr<GWProductService> &product);
void setZvbrIsBuiltProduct(const std::shared_ptr<GWProductService> &product, bool value);
QVariantList zvbrBuiltProductData(const std::shared_ptr<GWProductService> &product);
void setZvbrBuiltProductData(const std::shared_ptr<GWProductService> &product, const std::optional<QVariantList> &value);
// The supplier organisation is nullptr when the product cannot be wrapped.
std::shared_ptr<GWOrganization> zvbrSupplierOrg(const std::shared_ptr<GWProductService> &product);
void setZvbrSupplierOrg(const std::shared_ptr<GWProductService> &product, const std::shared_ptr<GWOrganization> &value);
// IDs are optional integers; nullopt when the product cannot be wrapped or no ID is set.
std::optional<qint64> zvbrSupplierOrgID(const std::shared_ptr<GWProductService> &product);
void setZvbrSupplierOrgID(const std::shared_ptr<GWProductService> &product, const std::optional<qint64> &value);
QString zvbrSupplierProductCode(const std::shared_ptr<GWProductService> &product);
void setZvbrSupplierProductCode(const std::shared_ptr<GWProductService> &product, const QString &value);
// Reorder quantity, lead time and weight fall back to 0.
Decimal zvbrReorderQty(const std::shared_ptr<GWProductService> &product);
void setZvbrReorderQty(const std::shared_ptr<GWProductService> &product, const std::optional<Decimal> &value);
Decimal zvbrLeadTimeDays(const std::shared_ptr<GWProductService> &product);
void setZvbrLeadTimeDays(const std::shared_ptr<GWProductService> &product, const std::optional<Decimal> &value);
Decimal zvbrItemWeight(const std::shared_ptr<GWProductService> &product);
void setZvbrItemWeight(const std::shared_ptr<GWProductService> &product, const std::optional<Decimal> &value);
// Account codes are strings; empty when the product cannot be wrapped.
QString zvbrCogsAccountCode(const std::shared_ptr<GWProductService> &product);
void setZvbrCogsAccountCode(const std::shared_ptr<GWProductService> &product, const QString &value);
QString zvbrSalesAccountCode(const std::shared_ptr<GWProductService> &product);
void setZvbrSalesAccountCode(const std::shared_ptr<GWProductService> &product, const QString &value);
QString zvbrStockAccountCode(const std::shared_ptr<GWProductService> &product);
void setZvbrStockAccountCode(const std::shared_ptr<GWProductService> &product, const QString &value);
// The grouping is available both by ID and as an object.
std::optional<qint64> zvbrProductGroupingID(const std::shared_ptr<GWProductService> &product);
void setZvbrProductGroupingID(const std::shared_ptr<GWProductService> &product, const std::optional<qint64> &value);
// Returns the grouping object, while the key "zvbrProductGrouping" returns its objectData().
std::shared_ptr<ZVBRProductGrouping> zvbrProductGrouping(const std::shared_ptr<GWProductService> &product);
void setZvbrProductGrouping(const std::shared_ptr<GWProductService> &product, const std::shared_ptr<ZVBRProductGrouping> &value);
// Read-only text forms; no setters are declared.
QString zvbrBuyPriceString(const std::shared_ptr<GWProductService> &product);
QString zvbrPlussageString(const std::shared_ptr<GWProductService> &product);
// An invalid QDateTime when the product cannot be wrapped.
QDateTime zvbrLastImportDate(const std::shared_ptr<GWProductService> &product);
void setZvbrLastImportDate(const std::shared_ptr<GWProductService> &product, const QDateTime &value);
// zvbrCanBeInventoried is read-only, while zvbrIsInventoried can be set.
bool zvbrCanBeInventoried(const std::shared_ptr<GWProductService> &product);
bool zvbrIsInventoried(const std::shared_ptr<GWProductService> &product);
void setZvbrIsInventoried(const std::shared_ptr<GWProductService> &product, bool value);
// Warehouse queries take the warehouse ID as a QVariant and fall back to 0.
Decimal zvbrStockAtWarehouseID(const std::shared_ptr<GWProductService> &product, const QVariant &warehouseID);
Decimal zvbrReservedStockForWarehouseID(const std::shared_ptr<GWProductService> &product, const QVariant &warehouseID);
Decimal zvbrAvailableStockForWarehouseID(const std::shared_ptr<GWProductService> &product, const QVariant &warehouseID);
// Read-only totals; no setters are declared.
Decimal zvbrTotalStock(const std::shared_ptr<GWProductService> &product);
Decimal zvbrCalculatedTotalStock(const std::shared_ptr<GWProductService> &product);
Decimal zvbrCalculatedStockAtWarehouseID(const std::shared_ptr<GWProductService> &product, const QVariant &warehouseID);
// An empty string when the product cannot be wrapped.
QString zvbrWarehouseLocationForWarehouseID(const std::shared_ptr<GWProductService> &product, const QVariant &warehouseID);
// Falls back to an engaged 0, not nullopt, when the product cannot be wrapped.
std::optional<Decimal> zvbrSalesPriceForQuantity(const std::shared_ptr<GWProductService> &product, const Decimal &quantity, const QString &currencyCode);
// Stock changes do nothing when the product cannot be wrapped.
void zvbrAddStockToWarehouseID(const std::shared_ptr<GWProductService> &product, const QVariant &warehouseID, const Decimal &quantity);
void zvbrRemoveStockFromWarehouseID(const std::shared_ptr<GWProductService> &product, const QVariant &warehouseID, const Decimal &quantity);
// The location comes before the warehouse ID.
void setZvbrWarehouseLocation(const std::shared_ptr<GWProductService> &product, const QString &location, const QVariant &warehouseID);
