#pragma once

#include "Decimal.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <memory>

class GWEstimate;
class ZVBRPaymentAllocation;
class ZVBRTax;

// The values document templates read from the host estimate by key ("zvbrTotalString",
// "zvbrBillingStreet"...). Every key makes a fresh document over the estimate and answers
// from it: the forwarding keys are the document's own values under the "zvbr" prefix, the
// computed ones are below. Registered with the estimate's key-value access once, when the
// plug-in's classes are registered.
void zvbrRegisterEstimateReportKeys();

Decimal zvbrUnitsTotalForTimeBasedLineItems(const std::shared_ptr<GWEstimate> &estimate);
Decimal zvbrSubtotalForTimeBasedLineItems(const std::shared_ptr<GWEstimate> &estimate);
Decimal zvbrSubtotalForNonTimeBasedLineItems(const std::shared_ptr<GWEstimate> &estimate);
// Both the sum of the lines' cost totals, not rounded.
Decimal zvbrCostOfGoodsTotal(const std::shared_ptr<GWEstimate> &estimate);
Decimal zvbrCostOfGoodsSubtotal(const std::shared_ptr<GWEstimate> &estimate);
Decimal zvbrCostOfGoodsTaxTotal(const std::shared_ptr<GWEstimate> &estimate);
// "h:mm hr" of the time-based units.
QString zvbrUnitsTotalForTimeBasedLineItemsString(const std::shared_ptr<GWEstimate> &estimate);
// The document's tax total of one tax.
Decimal zvbrTaxTotalForTaxID(const std::shared_ptr<GWEstimate> &estimate, const QVariant &taxID);
// Record or drop an allocation's ID in the document, which saves at once.
void addToZvbrPaymentAllocations(const std::shared_ptr<GWEstimate> &estimate, ZVBRPaymentAllocation &allocation);
void removeFromZvbrPaymentAllocations(const std::shared_ptr<GWEstimate> &estimate, ZVBRPaymentAllocation *allocation);
QString zvbrTaxTotalStringForTax(const std::shared_ptr<GWEstimate> &estimate, const ZVBRTax &tax);
// The tax total (subtotal of the tax's lines) converted into the tax's currency: amount ÷
// document-currency rate × tax-currency rate, not rounded before it is written in the tax
// currency. Unconverted while either rate is unknown or 0.
QString zvbrTaxTotalStringInTaxCurrencyForTax(const std::shared_ptr<GWEstimate> &estimate, const ZVBRTax &tax);
QString zvbrSubtotalStringInTaxCurrencyForTax(const std::shared_ptr<GWEstimate> &estimate, const ZVBRTax &tax);
// Null when the tax is in the document currency; else "Calculated at: 1 <tax currency> =
// <rate> <document currency>".
QString zvbrTaxCalculationStringForTax(const std::shared_ptr<GWEstimate> &estimate, const ZVBRTax &tax);

// For templates: one entry per applied tax {"name", "rate" (whole percent), "currencyCode",
// "taxTotalString", "taxTotalStringInTaxCurrency", "subtotalStringInTaxCurrency",
// "calculationString"}.
QVariantList zvbrTaxSummaries(const std::shared_ptr<GWEstimate> &estimate);
// For templates, everything a document's page shows, from one reading of its lines (the
// accessors above each read them afresh, which a long document feels): "groups" (as
// zvbrLineItemGroups, each entry also holding the line's printed values "name", "details",
// "idCode", "sku", "notes", "unitsString", "salePriceString", "discount", "taxName",
// "totalString", "activityWorker", "activityDate"), "subtotalString", "taxTotalString",
// "totalString", "taxSummaries", "paymentTotal", "paymentTotalString",
// "outstandingBalanceString". The totals are the document's own.
QVariantMap zvbrReportSummary(const std::shared_ptr<GWEstimate> &estimate);
// For templates: "recipient", "billing" and "shipping", each {"name", "attention",
// "street", "city", "state", "postcode", "country"} of that party and its address.
QVariantMap zvbrAddressBlocks(const std::shared_ptr<GWEstimate> &estimate);
// For templates: the lines in document order, in runs of one line-item grouping each:
// {"name" (empty for lines without a grouping), "lineItems": [{"number", "lineItem" (the
// host line), "line" (its wrapper)}], "subtotalString"}; numbers run on across groups.
QVariantList zvbrLineItemGroups(const std::shared_ptr<GWEstimate> &estimate);
