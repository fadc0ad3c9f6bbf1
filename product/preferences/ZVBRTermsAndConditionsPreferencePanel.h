#pragma once

#include "ZVBRConfigurationListPreferencePanel.h"

class ZVBRTermsAndConditions;

// The "Terms and Conditions" panel: the active texts by display order; add and edit open
// the edit dialog, remove makes the selected texts inactive, dragging reorders.
class ZVBRTermsAndConditionsPreferencePanel : public ZVBRConfigurationListPreferencePanel
{
    Q_OBJECT
public:
    ZVBRTermsAndConditionsPreferencePanel();

    static QString preferencePanelTitle() { return QStringLiteral("Terms and Conditions"); }

    // The record shown in the row; nullptr outside the rows.
    std::shared_ptr<ZVBRTermsAndConditions> recordAtRow(int row) const;

protected:
    std::shared_ptr<ZVBRDialogController>
    editDialogForItem(const std::shared_ptr<ZVBRConfigurationListItem> &item) override;
};
