#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class MCReportWrapper;

// The plug-in's flags of a report page bundle. They live in the info dictionary's
// sub-dictionary named after the principal class ("ZVDayliteBidrell"), so a flag written at
// the top level means nothing. A missing flag reads as false, or as an empty name.

// The name of the sub-dictionary: the class of the shared plug-in.
QString zvbrReportFlagsDictionaryName();

bool zvbrIsGlobalReport(const MCReportWrapper &wrapper);
bool zvbrUsesTimeframe(const MCReportWrapper &wrapper);
bool zvbrNeedsTimeframe(const MCReportWrapper &wrapper);
bool zvbrUsesFilterList(const MCReportWrapper &wrapper);
QStringList zvbrFilterListEntityNames(const MCReportWrapper &wrapper);
// The feature a user needs to see the report; empty when none.
QString zvbrRequiredFeatureID(const MCReportWrapper &wrapper);

// Whether the signed-in user may see the report: the right to view reports, and the
// required feature (an unknown feature is active for nobody).
bool zvbrIsActiveForCurrentUser(const MCReportWrapper &wrapper);

// "ZVLocalizedDisplayName.<language>" for the user's first preferred language, else the
// bundle's display name.
QString zvbrLocalizedDisplayName(const MCReportWrapper &wrapper);
