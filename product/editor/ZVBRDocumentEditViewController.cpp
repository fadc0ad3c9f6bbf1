#include "ZVBRDocumentEditViewController.h"

#include "ZVBRDialogController.h"
#include "ZVBRDocument.h"

ZVBRDocumentEditViewController::ZVBRDocumentEditViewController(
    std::shared_ptr<ZVBRDocument> document, std::weak_ptr<ZVBRDialogController> dialogController)
    : m_document(std::move(document))
    , m_dialogController(std::move(dialogController))
{
    if (m_document)
        setTitle(m_document->displayName());
}
