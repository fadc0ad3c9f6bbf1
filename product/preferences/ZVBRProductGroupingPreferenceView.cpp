/*
 * Builds the product-groupings list panel from the generic configuration-list panel. The first
 * lambda wraps the active groupings as list items, and the second makes a blank grouping for the
 * new-record name passed between them.
 */
#include "ZVBRProductGroupingPreferenceView.h"

#include "ZVBRProductGrouping.h"

ZVBRProductGroupingPreferenceView::ZVBRProductGroupingPreferenceView()
    : ZVBRConfigurationListPreferencePanel(
        QStringLiteral("ZVBRProductGrouping"),
        [] {
            return ZVBRConfigurationListItemOf<ZVBRProductGrouping>::wrap(
                ZVBRProductGrouping::activeProductGroupings());
        },
        QString::fromLatin1(NewRecordName),
        [] {
            return std::make_shared<ZVBRConfigurationListItemOf<ZVBRProductGrouping>>(
                std::make_shared<ZVBRProductGrouping>());
        })
{ }
