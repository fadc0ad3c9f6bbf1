/*
 * Sets up the configuration list panel for line item groupings: a loader wrapping the active
 * groupings as list items, NewRecordName, and a factory wrapping a new, empty grouping.
 */
#include "ZVBRLineItemGroupingPreferencePanel.h"

#include "ZVBRLineItemGrouping.h"

ZVBRLineItemGroupingPreferencePanel::ZVBRLineItemGroupingPreferencePanel()
    : ZVBRConfigurationListPreferencePanel(
        QStringLiteral("ZVBRLineItemGrouping"),
        [] {
            return ZVBRConfigurationListItemOf<ZVBRLineItemGrouping>::wrap(
                ZVBRLineItemGrouping::activeLineItemGroupings());
        },
        QString::fromLatin1(NewRecordName),
        [] {
            return std::make_shared<ZVBRConfigurationListItemOf<ZVBRLineItemGrouping>>(
                std::make_shared<ZVBRLineItemGrouping>());
        })
{ }
