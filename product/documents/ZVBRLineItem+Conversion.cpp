// Copies of lines into another document, adjusted for the new document's type.
#include "ZVBRLineItem.h"

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWLineItem.h"
#include "Logging.h"
#include "ZVBRDocument.h"
#include "ZVBRProductService.h"
#include "ZVBRPluginServices.h"

namespace {

bool stockControlEnabled()
{
    ZVBRPluginServices *plugin = ZVBRPluginServices::instance();
    return plugin && plugin->stockControlEnabled();
}

// What of a sales-order line has not been invoiced yet: its units less the units of the
// invoice lines made from it. Counted from the links, not from the stock figures, so that a
// sales order is invoiced in full whether or not stock control is on; never below 0.
Decimal uninvoicedUnits(const ZVBRLineItem &salesOrderLine)
{
    Decimal invoiced;
    for (const auto &invoiceLine : salesOrderLine.invoiceLineItems())
        invoiced += invoiceLine->units();
    const Decimal remaining = salesOrderLine.units() - invoiced;
    return remaining.sign() < 0 ? Decimal(0) : remaining;
}

} // namespace

const QString ZVBRLineItem::SupplierOrderBehaviour = QStringLiteral("supplierOrder");
const QString ZVBRLineItem::SalesOrderToInvoiceBehaviour = QStringLiteral("salesOrderToInvoice");
const QString ZVBRLineItem::PackingSlipBehaviour = QStringLiteral("packingSlip");

std::shared_ptr<ZVBRLineItem> ZVBRLineItem::duplicateForDocument(const std::shared_ptr<ZVBRDocument> &document)
{
    // A copy, not a new amount: made even when a currency it keeps has no rate any more.
    auto copy = makeLineItemForDocument(document, productService());
    if (!copy)
        return nullptr;
    copy->setName(name());
    copy->setDetails(details());
    copy->setDocumentTypeCode(int(document->documentTypeCode()));
    copy->setUnits(units());
    copy->setNotes(notes());
    // The copy's amounts are in the source's currencies at the source's rates, whatever has
    // become of those currencies since.
    copy->copyCurrenciesFrom(*this);
    // The tax the source resolves to now, the default included: a copy must not follow a
    // later change of the default tax.
    copy->setTaxID(taxID());
    copy->setCostOfGoods(costOfGoods());
    copy->setSalePrice(salePrice());
    if (const QVariant warehouse = warehouseID(); warehouse.isValid())
        copy->setWarehouseID(warehouse);
    copy->setDiscount(discount());
    copy->setFreight(freight());
    return copy;
}

QList<std::shared_ptr<ZVBRLineItem>>
ZVBRLineItem::createLineItemsFromLineItems(const QList<std::shared_ptr<ZVBRLineItem>> &lineItems,
                                           const std::shared_ptr<ZVBRDocument> &document,
                                           const QString &behaviour)
{
    QList<std::shared_ptr<ZVBRLineItem>> created;
    if (!document)
        return created;
    const bool toSupplierOrder = behaviour == SupplierOrderBehaviour;
    for (const auto &source : lineItems) {
        if (!source)
            continue;
        auto copy = source->duplicateForDocument(document);
        if (!copy)
            continue;
        const auto product = source->productService();
        if (toSupplierOrder) {
            // Ordered from the supplier at cost, without what we add on top of the buy price.
            const Decimal sourceCost = source->costOfGoods();
            copy->setCostOfGoods(product ? sourceCost - product->plussage() : sourceCost);
            copy->setMarkup(Decimal(0));
            if (source->documentTypeCode() == int(ZVBRDocument::SalesOrder))
                copy->setParentSalesOrderLineItemID(source->lineItemID());
        }
        if (behaviour == SalesOrderToInvoiceBehaviour) {
            copy->setUnits(uninvoicedUnits(*source));
            copy->setParentSalesOrderLineItemID(source->lineItemID());
            source->addToInvoiceLineItemIDs(copy->lineItemID());
        }
        if (!toSupplierOrder) {
            const Decimal sourceUnits = source->units();
            copy->setFreight(sourceUnits.isZero() ? Decimal(0)
                                                  : source->freight() * (copy->units() / sourceUnits));
        }
        if (toSupplierOrder) {
            const QString costCode = source->costOfGoodsCurrencyCode();
            const Decimal costRate = source->cachedCostOfGoodsCurrencyRate();
            copy->takeCurrency(KeptCurrency::Sales, costCode, costRate);
            // The document gives every line, this one too, the currency anew through fresh
            // wrappers: read this line again so that its later writes keep that.
            if (document->setCurrencyCode(costCode))
                copy = initWithLineItem(copy->lineItem());
            if (!copy)
                continue;
            copy->takeCurrency(KeptCurrency::Freight, costCode, costRate);
            copy->setSalePrice(stockControlEnabled() && product ? product->buyPrice() : source->costOfGoods());
            copy->setFreight(Decimal(0));
            copy->setDiscount(Decimal(0));
            copy->setTaxID(QVariant());
        }
        if (behaviour == PackingSlipBehaviour)
            copy->setSerialNumberData(source->serialNumberData());
        copy->saveToConnectorMap();
        if (DLPObjectContext *context = copy->lineItem()->objectContext()) {
            QString error;
            if (!context->saveChanges(&error))
                HLOG(QStringLiteral("error: %1").arg(error));
        }
        created.append(copy);
    }
    return created;
}
