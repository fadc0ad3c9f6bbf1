/*
 * Sets up the configuration list panel for locations: rows wrap the active locations, an added
 * column shows each one's default currency code, and adding or editing opens the location dialog.
 */
#include "ZVBRLocationsPreferencePanel.h"

#include "ZVBRCurrency.h"
#include "ZVBRLocation.h"
#include "ZVBRLocationCreationDialogController.h"

namespace {
using Item = ZVBRConfigurationListItemOf<ZVBRLocation>;
}

ZVBRLocationsPreferencePanel::ZVBRLocationsPreferencePanel()
    : ZVBRConfigurationListPreferencePanel(
        QStringLiteral("ZVBRLocation"), [] { return Item::wrap(ZVBRLocation::activeLocations()); })
{
    addColumn(QStringLiteral("Currency"), [](const ItemPtr &item) {
        const auto location = Item::recordOf(item);
        const auto currency = location ? location->defaultCurrency() : nullptr;
        // A row wrapping no location, or a location without a default currency, shows an empty
        // cell.
        return currency ? currency->currencyCode() : QString();
    });
}

ZVBRLocationsPreferencePanel::~ZVBRLocationsPreferencePanel() = default;

std::shared_ptr<ZVBRLocation> ZVBRLocationsPreferencePanel::recordAtRow(int row) const
{
    return recordAt<ZVBRLocation>(row);
}

std::shared_ptr<ZVBRDialogController> ZVBRLocationsPreferencePanel::editDialogForItem(
    const std::shared_ptr<ZVBRConfigurationListItem> &item)
{
    // A null item gives the dialog a null location, and the dialog then creates a new one.
    return ZVBRLocationCreationDialogController::initWithLocation(item ? Item::recordOf(item)
                                                                       : nullptr);
}
