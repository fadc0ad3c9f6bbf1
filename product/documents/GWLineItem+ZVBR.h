#pragma once

#include <QString>
#include <QVariant>
#include <memory>

class GWLineItem;
class ZVBRLineItem;
class ZVBRProductService;

// The plug-in's line values on the host line item, for report templates and other key-path
// readers that see host lines: "zvbrSalePriceString", "zvbrUnitsString"... Each key makes a
// fresh line wrapper and answers from it, so a setter's value is what the next key reads.
// Registered with the line's key-value access once, when the plug-in's classes are
// registered.
void zvbrRegisterLineItemReportKeys();

std::shared_ptr<ZVBRLineItem> zvbrLineItem(const std::shared_ptr<GWLineItem> &lineItem);
std::shared_ptr<ZVBRProductService> zvbrProductService(const std::shared_ptr<GWLineItem> &lineItem);
// The invoice lines made from a sales-order line, through a fresh wrapper that stores at once.
void addToZvbrInvoiceLineItemIDs(const std::shared_ptr<GWLineItem> &lineItem, const QVariant &lineItemID);
void removeFromZvbrInvoiceLineItemIDs(const std::shared_ptr<GWLineItem> &lineItem, const QVariant &lineItemID);
// Null when the line is priced in its cost currency.
QString zvbrCurrencyCalculationString(const std::shared_ptr<GWLineItem> &lineItem);
// A line with a product: both currencies become the product's, then the cost and the sale
// price its buy price, each through the line's setters. Lines without a product stay.
void zvbrUpdateWithProductsPlusValuesForSupplierOrder(const std::shared_ptr<GWLineItem> &lineItem);
