// Locking by the stored PDF, and deletion of documents.
#include "ZVBRDocument.h"

#include "Alert+ZVBR.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWConnectorMap.h"
#include "GWEstimate.h"
#include "GWFileStorage.h"
#include "Logging.h"
#include "ZVBRLineItem.h"

namespace {

bool movesStock(ZVBRDocument &document)
{
    const unsigned type = document.documentTypeCode();
    return type == ZVBRDocument::Invoice || type == ZVBRDocument::SupplierOrder;
}

// Invoices and supplier orders move stock by their lines' fulfilled quantities. For deletion
// the stored quantity counts even while stock control is off: that stock has moved all the
// same, and removing the lines would lose the record of it.
bool hasMovedStock(ZVBRDocument &document)
{
    if (!movesStock(document))
        return false;
    for (const auto &line : document.lineItems()) {
        if (!line->storedFulfilledQuantity().isZero())
            return true;
    }
    return false;
}

bool refused(bool refuse, const QString &message)
{
    if (refuse)
        zvbrRunAlert(
            zvbrAlertWithTitle(QStringLiteral("Vendamo"), message, {QStringLiteral("OK")}));
    return refuse;
}

} // namespace

bool ZVBRDocument::isLocked() const
{
    return m_estimate && m_estimate->estimatePDF() != nullptr;
}

bool ZVBRDocument::clearPDFDocument()
{
    // Clearing keeps the lines and what they moved, so only fulfilled stock under stock
    // control holds the document to its PDF.
    if (refused(movesStock(*this) && hasFulfilledLineItems(),
                QStringLiteral("Unable to clear PDF on document with fulfilled stock.")))
        return false;
    if (auto pdf = m_estimate->estimatePDF()) {
        m_estimate->setEstimatePDF(nullptr);
        if (DLPObjectContext *context = m_estimate->objectContext())
            context->deleteObject(pdf, true);
    }
    if (paymentAllocations().isEmpty())
        setStatusString(QStringLiteral("draft"));
    setApprovedByID(QVariant());
    return saveContext();
}

bool ZVBRDocument::checkCanBeDeleted()
{
    return !refused(hasMovedStock(*this),
                    QStringLiteral("Unable to delete document with fulfilled stock."));
}

bool ZVBRDocument::deleteDocument()
{
    if (!checkCanBeDeleted())
        return false;
    DLPObjectContext *context = m_estimate->objectContext();
    if (!context)
        return false;
    for (const auto &line : lineItems()) {
        // A line that refuses keeps the document, so no line is left without its document.
        if (!line->deleteLineItem())
            return false;
    }
    if (m_connectorMap)
        context->deleteObject(m_connectorMap, true);
    context->deleteObject(m_estimate, true);
    return saveContext();
}
