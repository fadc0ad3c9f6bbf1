#pragma once

#include "ZVBRConfigurationListPreferencePanel.h"

class ZVBRLocation;

// The "Locations" panel: the active trading locations with their currencies, added and
// edited in the location dialog, made inactive with remove, reordered by dragging.
class ZVBRLocationsPreferencePanel : public ZVBRConfigurationListPreferencePanel
{
    Q_OBJECT
public:
    ZVBRLocationsPreferencePanel();
    ~ZVBRLocationsPreferencePanel() override;

    static QString preferencePanelTitle() { return QStringLiteral("Locations"); }

    // The location shown in the row; nullptr outside the rows.
    std::shared_ptr<ZVBRLocation> recordAtRow(int row) const;

protected:
    std::shared_ptr<ZVBRDialogController>
    editDialogForItem(const std::shared_ptr<ZVBRConfigurationListItem> &item) override;
};
