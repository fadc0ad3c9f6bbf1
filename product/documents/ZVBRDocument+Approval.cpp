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
    return context->performAsOneTransaction([&](QString *failure) {
        if (!context->lockObject(estimate, failure) || !document.lockDataRow(failure))
            return false;
        const auto stored = estimate->estimatePDF();
        if (!stored || stored->rawData() != shownPDF) {
            *failure = QStringLiteral("Another user has cleared or replaced this PDF since it was shown here. "
                                      "Look at the document as it is now before approving it.");
            return false;
        }
        document.setApprovedByID(userID);
        return context->saveChanges(failure);
    }, error);
}
