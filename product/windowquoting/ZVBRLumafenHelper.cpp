#include "ZVBRLumafenHelper.h"

QList<ZVBRPreferenceItemPtr> ZVBRLumafenHelper::preferenceItems()
{
    static const struct
    {
        const char *className;
        const char *title;
    } panels[] = {
        {"ZVBRLumafenJobSettingsPreferencePanel", "Job Settings"},
        {"ZVBRLumafenSystemsPreferencePanel", "Systems & Ratings"},
        {"ZVBRLumafenContractExclusionsPreferencePanel", "Contract Exclusions"},
        {"ZVBRLumafenAdditionalItemsPreferencePanel", "Default Additional Items"},
    };
    QList<ZVBRPreferenceItemPtr> children;
    for (const auto &panel : panels) {
        const QString className = QString::fromLatin1(panel.className);
        ZVBRPreferenceItem::registerPreferencePanelClass(className, QString::fromUtf8(panel.title));
        children.append(ZVBRPreferenceItem::preferenceItemWithPreferencePanelClass(className));
    }
    auto group = ZVBRPreferenceItem::create(QStringLiteral("ZVBR_LumafenGroup"), QStringLiteral("Lumafen Settings"));
    group->setChildItems(children);
    return {group};
}
