#include "ZVBRLineItemCurrencyRateViewController.h"

#include "ZVBRDocument.h"

ZVBRLineItemCurrencyRateViewController::ZVBRLineItemCurrencyRateViewController(std::shared_ptr<ZVBRDocument> document)
    : m_document(std::move(document))
{ }
