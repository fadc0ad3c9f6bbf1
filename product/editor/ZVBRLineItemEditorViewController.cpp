#include "ZVBRLineItemEditorViewController.h"

#include "ZVBRLineItem.h"

ZVBRLineItemEditorViewController::ZVBRLineItemEditorViewController(std::shared_ptr<ZVBRLineItem> lineItem)
    : m_lineItem(std::move(lineItem))
{ }
