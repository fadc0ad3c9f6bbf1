#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

class ZVBRDocument;

// Why an approval is refused when the PDF stored now is not the one shown.
inline constexpr const char *ZVBRApprovalOfReplacedPDFReason
    = "Another user has cleared or replaced this PDF since it was shown here. "
      "Look at the document as it is now before approving it.";

// Records the user as the approver of the document's PDF, whose file the user was shown as
// `shownPDF`, and saves. Refused (false, nothing recorded, the reason in `error`) when the PDF
// stored now is another one (another user has cleared or replaced it since: the reason is
// ZVBRApprovalOfReplacedPDFReason), for nobody approves a PDF they have not seen, or when the
// database refuses the write (its error).
[[nodiscard]] bool zvbrApproveShownPDF(ZVBRDocument &document, const QVariant &userID,
                                       const QByteArray &shownPDF, QString *error = nullptr);
