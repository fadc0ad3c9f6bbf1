#pragma once

#include "ViewController.h"

#include <QList>
#include <memory>

class ZVBRLineItem;

// Sets the same values on several lines of a document at once.
class ZVBRLineItemBulkEditViewController : public ViewController
{
    Q_OBJECT
public:
    // Null with fewer than two lines.
    static std::shared_ptr<ZVBRLineItemBulkEditViewController> initWithLineItems(
        const QList<std::shared_ptr<ZVBRLineItem>> &lineItems);
    explicit ZVBRLineItemBulkEditViewController(QList<std::shared_ptr<ZVBRLineItem>> lineItems);

    const QList<std::shared_ptr<ZVBRLineItem>> &lineItems() const { return m_lineItems; }

private:
    QList<std::shared_ptr<ZVBRLineItem>> m_lineItems;
};
