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

// Invoices and supplier orders move stock by their lines' fulfilled quantities. The stored
// quantity counts even while stock control is off: that stock has moved all the same, and
// removing the lines would lose the record of it.
bool hasMovedStock(ZVBRDocument &document)
{
    const unsigned type = document.documentTypeCode();
    if (type != ZVBRDocument::Invoice && type != ZVBRDocument::SupplierOrder)
        return false;
    for (const auto &line : document.lineItems()) {
        if (!line->storedFulfilledQuantity().isZero())
            return true;
    }
    return false;
}

bool refusedForMovedStock(ZVBRDocument &document, const QString &message)
{
    if (!hasMovedStock(document))
        return false;
    zvbrRunAlert(zvbrAlertWithTitle(QStringLiteral("Vendamo"), message, {QStringLiteral("OK")}));
    return true;
}

} // namespace

bool ZVBRDocument::isLocked() const
{
    return m_estimate && m_estimate->estimatePDF() != nullptr;
}

bool ZVBRDocument::clearPDFDocument()
{
    if (refusedForMovedStock(*this, QStringLiteral("Unable to clear PDF on document with fulfilled stock.")))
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
    return !refusedForMovedStock(*this, QStringLiteral("Unable to delete document with fulfilled stock."));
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
