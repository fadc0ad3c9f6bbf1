#pragma once

#include "ViewController.h"

#include <memory>

class ZVBRDocument;

// The PDF preview and create-PDF view of one document. Stands in for the full view: it
// holds the document and shows an empty view.
class ZVBRDocumentEditPreviewViewController : public ViewController
{
    Q_OBJECT
public:
    explicit ZVBRDocumentEditPreviewViewController(std::shared_ptr<ZVBRDocument> document);

    std::shared_ptr<ZVBRDocument> document() const { return m_document; }

private:
    std::shared_ptr<ZVBRDocument> m_document;
};
