/*
 * Approves a document's PDF only while the stored PDF is byte-for-byte the one shown, checking and
 * saving under row locks in a single transaction. On failure it puts the document's data back as
 * it was.
 */
#include "ZVBRDocument+Approval.h"

#include "DLPObjectContext.h"
#include "GWEstimate.h"
#include "GWFileStorage.h"
#include "ZVBRDocument.h"

bool zvbrApproveShownPDF(ZVBRDocument &document, const QVariant &userID, const QByteArray &shownPDF, QString *error)
{
    const auto estimate = document.nativeEstimate();
    DLPObjectContext *context = estimate ? estimate->objectContext() : nullptr;
    if (!context || !estimate->hasPrimaryKey()) {
        // Nothing stored yet that another user could have changed.
        document.setApprovedByID(userID);
        return true;
    }
    // This snapshot lets a refused transaction's setApprovedByID be undone in memory.
    const QVariantMap before = document.objectData();
    const bool approved = context->performAsOneTransaction([&](QString *failure) {
        // Both rows are locked before the PDF is read, so a concurrent replacement either waits
        // for this check or finishes before it.
        if (!context->lockObject(estimate, failure) || !document.lockDataRow(failure))
            return false;
        const auto stored = estimate->estimatePDF();
        if (!stored || stored->rawData() != shownPDF) {
            *failure = QString::fromLatin1(ZVBRApprovalOfReplacedPDFReason);
            return false;
        }
        document.setApprovedByID(userID);
        return context->saveChanges(failure);
    }, error);
    // Nothing was stored: the document reads as before, still pending approval.
    if (!approved)
        document.setObjectData(before);
    return approved;
}
