#include "ZVBRDocumentEditLineItemsViewController.h"

#include "ZVBRDialogController.h"
#include "ZVBRDocument.h"

ZVBRDocumentEditLineItemsViewController::ZVBRDocumentEditLineItemsViewController(
    std::shared_ptr<ZVBRDocument> document, std::weak_ptr<ZVBRDialogController> dialogController)
    : m_document(std::move(document))
    , m_dialogController(std::move(dialogController))
{
    setIdentifier(QStringLiteral("Line Items"));
}
