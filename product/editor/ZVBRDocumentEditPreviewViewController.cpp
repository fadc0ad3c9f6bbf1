#include "ZVBRDocumentEditPreviewViewController.h"

#include "ZVBRDocument.h"

ZVBRDocumentEditPreviewViewController::ZVBRDocumentEditPreviewViewController(std::shared_ptr<ZVBRDocument> document)
    : m_document(std::move(document))
{
    if (m_document)
        setTitle(m_document->displayName());
}
