#pragma once

#include "ViewController.h"

#include <memory>

class ZVBRLineItem;

// The editor of one document line. Stands in for the full editor: it holds the line and
// shows an empty view.
class ZVBRLineItemEditorViewController : public ViewController
{
    Q_OBJECT
public:
    explicit ZVBRLineItemEditorViewController(std::shared_ptr<ZVBRLineItem> lineItem);

    std::shared_ptr<ZVBRLineItem> lineItem() const { return m_lineItem; }

private:
    std::shared_ptr<ZVBRLineItem> m_lineItem;
};
