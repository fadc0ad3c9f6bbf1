#include "ZVBRTimeAndBudgetAdapter.h"

QList<ZVBRPreferenceItemPtr> ZVBRTimeAndBudgetAdapter::preferenceItems()
{
    const QString panelClass = QStringLiteral("ZVBRTimeAndBudgetServiceMappingPreferencePanel");
    ZVBRPreferenceItem::registerPreferencePanelClass(panelClass, QStringLiteral("Service Mappings"));
    auto group = ZVBRPreferenceItem::create(QStringLiteral("ZVBR_TimeAndBudgetGroup"),
                                            QStringLiteral("Time&Budget Integration Settings"));
    group->setChildItems({ZVBRPreferenceItem::preferenceItemWithPreferencePanelClass(panelClass)});
    return {group};
}
