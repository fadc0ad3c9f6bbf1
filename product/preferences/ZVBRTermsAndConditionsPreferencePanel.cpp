/*
 * Lists the active terms-and-conditions records through the shared configuration-list panel, which
 * fetches them from the loader lambda and wraps them as items. It opens the edit dialog for an
 * item's record, or for a new record when no item is given.
 */
#include "ZVBRTermsAndConditionsPreferencePanel.h"

#include "ZVBRTermsAndConditions.h"
#include "ZVBRTermsAndConditionsEditDialogController.h"

namespace {
using Item = ZVBRConfigurationListItemOf<ZVBRTermsAndConditions>;
}

ZVBRTermsAndConditionsPreferencePanel::ZVBRTermsAndConditionsPreferencePanel()
    : ZVBRConfigurationListPreferencePanel(QStringLiteral("ZVBRTermsAndConditions"), [] {
        return Item::wrap(ZVBRTermsAndConditions::activeTermsAndConditions());
    })
{ }

std::shared_ptr<ZVBRTermsAndConditions>
ZVBRTermsAndConditionsPreferencePanel::recordAtRow(int row) const
{
    return recordAt<ZVBRTermsAndConditions>(row);
}

std::shared_ptr<ZVBRDialogController> ZVBRTermsAndConditionsPreferencePanel::editDialogForItem(
    const std::shared_ptr<ZVBRConfigurationListItem> &item)
{
    // A null item yields a null record, which the dialog's constructor replaces with a new record.
    return ZVBRTermsAndConditionsEditDialogController::initWithTermsAndConditions(
        item ? Item::recordOf(item) : nullptr);
}
