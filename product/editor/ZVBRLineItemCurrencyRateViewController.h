#pragma once

#include "ViewController.h"

#include <memory>

class ZVBRDocument;

// A document's lines with their stored and today's currency rates; re-prices chosen lines.
class ZVBRLineItemCurrencyRateViewController : public ViewController
{
    Q_OBJECT
public:
    explicit ZVBRLineItemCurrencyRateViewController(std::shared_ptr<ZVBRDocument> document);

    std::shared_ptr<ZVBRDocument> document() const { return m_document; }

private:
    std::shared_ptr<ZVBRDocument> m_document;
};
