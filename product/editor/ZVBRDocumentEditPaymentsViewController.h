#pragma once

#include "ViewController.h"

#include <memory>

class ZVBRDocument;

// The Payments tab of the document editor (invoices).
class ZVBRDocumentEditPaymentsViewController : public ViewController
{
    Q_OBJECT
public:
    explicit ZVBRDocumentEditPaymentsViewController(std::shared_ptr<ZVBRDocument> document);

    std::shared_ptr<ZVBRDocument> document() const { return m_document; }

private:
    std::shared_ptr<ZVBRDocument> m_document;
};
