// Locking by the stored PDF, and deletion of documents.
#include "ZVBRDocument.h"

#include "Alert+ZVBR.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWConnectorMap.h"
#include "GWEstimate.h"
#include "GWFileStorage.h"
#include "ZVBRLineItem.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRRefusedSave.h"

#include <functional>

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

// Inside an action of the object context: locks the estimate, its data row and its lines'
// rows and reads them again as stored.
bool readStoredLinesUnderLock(ZVBRDocument &document, QString *error)
{
    const auto estimate = document.nativeEstimate();
    DLPObjectContext *context = estimate->objectContext();
    if (estimate->hasPrimaryKey() && !context->lockObject(estimate, error))
        return false;
    if (const auto map = document.connectorMap(); map && map->hasPrimaryKey() && !document.lockDataRow(error))
        return false;
    for (const auto &line : document.lineItems()) {
        const auto map = line->connectorMap();
        if (map && map->hasPrimaryKey() && !context->lockObject(map, error))
            return false;
    }
    return true;
}

// Runs `change` as one action unless `stockMoved` finds that the lines moved stock; then says
// `refusal` and changes nothing. Another user may deliver on a line at the same moment: the
// guard judges the rows as stored, locked until the change is committed. A change the
// database refuses is told with `notStored`; either way false means the user was told.
bool changeUnlessStockMoved(ZVBRDocument &document, bool (*stockMoved)(ZVBRDocument &), const QString &refusal,
                            const QString &notStored,
                            const std::function<bool(DLPObjectContext &, QString *)> &change)
{
    ZVBRRefusalTelling telling;
    const auto estimate = document.nativeEstimate();
    DLPObjectContext *context = estimate ? estimate->objectContext() : nullptr;
    if (!context)
        return false;
    bool stockHasMoved = false;
    QString error;
    const QVariantMap before = document.objectData();
    const bool done = context->performAsOneTransaction([&](QString *failure) {
        if (!readStoredLinesUnderLock(document, failure))
            return false;
        stockHasMoved = stockMoved(document);
        return !stockHasMoved && change(*context, failure);
    }, &error);
    // Nothing was stored: the document reads as before (its status and approval too).
    if (!done)
        document.setObjectData(before);
    if (refused(stockHasMoved, refusal))
        return false;
    if (!done)
        zvbrTellRefusedSave(notStored, error);
    return done;
}

bool hasFulfilledStock(ZVBRDocument &document)
{
    return movesStock(document) && document.hasFulfilledLineItems();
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
    return changeUnlessStockMoved(
        *this, hasFulfilledStock, QStringLiteral("Unable to clear PDF on document with fulfilled stock."),
        QStringLiteral("The PDF could not be cleared."), [this](DLPObjectContext &context, QString *failure) {
            if (auto pdf = m_estimate->estimatePDF()) {
                m_estimate->setEstimatePDF(nullptr);
                context.deleteObject(pdf, true);
            }
            if (paymentAllocations().isEmpty())
                setStatusString(QStringLiteral("draft"));
            setApprovedByID(QVariant());
            return context.saveChanges(failure);
        });
}

bool ZVBRDocument::checkCanBeDeleted()
{
    return changeUnlessStockMoved(*this, hasMovedStock, QStringLiteral("Unable to delete document with fulfilled stock."),
                                  QStringLiteral("The document could not be deleted."),
                                  [](DLPObjectContext &, QString *) { return true; });
}

bool ZVBRDocument::deleteDocument()
{
    return deleteDocument(AllocationRemoval::None);
}

bool ZVBRDocument::deleteDocumentWithAllocations()
{
    return deleteDocument(AllocationRemoval::First);
}

bool ZVBRDocument::deleteDocument(AllocationRemoval allocations)
{
    return changeUnlessStockMoved(
        *this, hasMovedStock, QStringLiteral("Unable to delete document with fulfilled stock."),
        QStringLiteral("The document could not be deleted."), [this, allocations](DLPObjectContext &context, QString *failure) {
            if (allocations == AllocationRemoval::First) {
                for (const auto &allocation : paymentAllocations()) {
                    if (!allocation->deleteAllocation(nullptr, this))
                        return false;
                }
            }
            for (const auto &line : lineItems()) {
                // A line that refuses keeps the document, so no line is left without its document.
                if (!line->deleteLineItem())
                    return false;
            }
            if (const auto row = m_connectorMap ? m_connectorMap : existingDataRow())
                context.deleteObject(row, true);
            context.deleteObject(m_estimate, true);
            return context.saveChanges(failure);
        });
}
