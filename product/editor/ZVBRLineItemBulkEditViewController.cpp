#include "ZVBRLineItemBulkEditViewController.h"

#include "ZVBRLineItem.h"

std::shared_ptr<ZVBRLineItemBulkEditViewController> ZVBRLineItemBulkEditViewController::initWithLineItems(
    const QList<std::shared_ptr<ZVBRLineItem>> &lineItems)
{
    if (lineItems.size() < 2)
        return nullptr;
    return std::make_shared<ZVBRLineItemBulkEditViewController>(lineItems);
}

ZVBRLineItemBulkEditViewController::ZVBRLineItemBulkEditViewController(QList<std::shared_ptr<ZVBRLineItem>> lineItems)
    : m_lineItems(std::move(lineItems))
{
    setTitle(QStringLiteral("Bulk edit %1 line items...").arg(m_lineItems.size()));
}
