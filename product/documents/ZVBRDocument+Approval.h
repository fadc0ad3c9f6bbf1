#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

class ZVBRDocument;

// Records the user as the approver of the document's PDF, whose file the user was shown as
// `shownPDF`, and saves. Refused (false, nothing recorded, the reason in `error`) when the PDF
// stored now is another one (another user has cleared or replaced it since): nobody approves
// a PDF they have not seen.
bool zvbrApproveShownPDF(ZVBRDocument &document, const QVariant &userID, const QByteArray &shownPDF,
                         QString *error = nullptr);
