#pragma once

#include "ZVBRDocument.h"

#include <QHash>
#include <QVariantList>

// What the ageing of one listed document was worked out from: its balance, the line reading
// behind it, and the object context's read generation then. A page that shows the document's
// figures beside its group reuses them while that generation still holds (nothing changed
// in between), instead of reading every line of it again.
struct ZVBRAgedDocumentFigures
{
    ZVBRDocument::Balance balance;
    ZVBRDocument::LineReading lines;
    quint64 readGeneration = 0;
};
using ZVBRAgedFigures = QHash<const ZVBRDocument *, ZVBRAgedDocumentFigures>;

// ZVBRLocalHelper::agedReportDataForDocumentType, giving in `figures` (when not null) those
// of each document listed in a group.
QVariantList zvbrAgedReportData(unsigned documentTypeCode, ZVBRAgedFigures *figures);
