#include "ZVBRSalesOrderLineItemsToSupplierOrdersDialog.h"

#include "ZVBRDocument.h"

ZVBRSalesOrderLineItemsToSupplierOrdersDialog::ZVBRSalesOrderLineItemsToSupplierOrdersDialog(
    std::shared_ptr<ZVBRDocument> salesOrder)
    : m_salesOrder(std::move(salesOrder))
{ }
