#include "ZVBRLocationsPreferencePanel.h"

#include "ZVBRCurrency.h"
#include "ZVBRLocationCreationDialogController.h"

ZVBRLocationsPreferencePanel::ZVBRLocationsPreferencePanel() = default;

ZVBRLocationsPreferencePanel::~ZVBRLocationsPreferencePanel() = default;

QList<ZVBRLocationsPreferencePanel::RecordPtr> ZVBRLocationsPreferencePanel::activeRecords() const
{
    return ZVBRLocation::activeLocations();
}

QList<ZVBRLocationsPreferencePanel::Column> ZVBRLocationsPreferencePanel::columns() const
{
    return {{QStringLiteral("Name"), [](const ZVBRLocation &location) { return location.name(); }},
            {QStringLiteral("Currency"), [](const ZVBRLocation &location) {
                 const auto currency = location.defaultCurrency();
                 return currency ? currency->currencyCode() : QString();
             }}};
}

std::shared_ptr<ZVBRDialogController>
ZVBRLocationsPreferencePanel::makeEditDialog(const RecordPtr &record)
{
    return ZVBRLocationCreationDialogController::initWithLocation(record);
}
