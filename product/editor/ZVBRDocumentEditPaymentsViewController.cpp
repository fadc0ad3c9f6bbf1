#include "ZVBRDocumentEditPaymentsViewController.h"

#include "ZVBRDocument.h"

ZVBRDocumentEditPaymentsViewController::ZVBRDocumentEditPaymentsViewController(std::shared_ptr<ZVBRDocument> document)
    : m_document(std::move(document))
{
    setIdentifier(QStringLiteral("Payments"));
}
