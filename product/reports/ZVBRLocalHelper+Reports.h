#pragma once

#include "ZVBRDocument.h"

#include <QHash>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>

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

// The groups of ZVBRLocalHelper::agedReportDataForDocumentType, made one at a time in the
// order they are listed (by the party's name): each group's documents are weighed as it is
// made, so a page that writes its rows as they come shows its first groups before the last
// documents are read. `figures` (when not null) gets those of each document listed in a
// group, and must outlive this. Reads under a snapshot of its own while it lives, on the
// thread it was made on.
class ZVBRAgedGroups
{
public:
    ZVBRAgedGroups(unsigned documentTypeCode, ZVBRAgedFigures *figures);
    ~ZVBRAgedGroups();
    ZVBRAgedGroups(const ZVBRAgedGroups &) = delete;
    ZVBRAgedGroups &operator=(const ZVBRAgedGroups &) = delete;

    // The next group with money outstanding; none after the last, or once the merge that
    // reads them was stopped.
    std::optional<QVariantMap> next();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Every group at once, as ZVBRLocalHelper::agedReportDataForDocumentType gives them.
QVariantList zvbrAgedReportData(unsigned documentTypeCode, ZVBRAgedFigures *figures);
