#pragma once

#include "ZVBRDialogController.h"

#include <memory>

class ZVBRDocument;

// Makes supplier orders, one per supplier, from a sales order's lines.
class ZVBRSalesOrderLineItemsToSupplierOrdersDialog : public ZVBRDialogController
{
    Q_OBJECT
public:
    explicit ZVBRSalesOrderLineItemsToSupplierOrdersDialog(std::shared_ptr<ZVBRDocument> salesOrder);

    std::shared_ptr<ZVBRDocument> salesOrder() const { return m_salesOrder; }

private:
    std::shared_ptr<ZVBRDocument> m_salesOrder;
};
