/*
 * Builds one menu-action record under the menu manager's key constants and registers it as a
 * single-element list.
 */
#include "MCMenuManager+ZVKF.h"

#include "MCMenuManager.h"

#include <QObject>
#include <QVariantMap>

void zvbrRegisterMenuItemActionWithDisplayString(MCMenuManager &manager, const QString &displayString,
                                                 const QString &description, QObject *target,
                                                 const QString &selectorName, const QStringList &applicableClassNames,
                                                 bool multipleObjectTypesPerAction, bool alwaysValidates)
{
    // Each key comes from an MCMenuManager constant converted from Latin-1. The target travels as
    // a QObject pointer inside the QVariant, not as a copy of the object. The item type is always
    // the normal type, so this helper never registers a separator.
    const QVariantMap action{
        {QString::fromLatin1(MCMenuManager::DisplayStringKey), displayString},
        {QString::fromLatin1(MCMenuManager::ItemDescriptionKey), description},
        {QString::fromLatin1(MCMenuManager::TargetKey), QVariant::fromValue(target)},
        {QString::fromLatin1(MCMenuManager::SelectorNameKey), selectorName},
        {QString::fromLatin1(MCMenuManager::ApplicableClassNamesKey), applicableClassNames},
        {QString::fromLatin1(MCMenuManager::MultipleObjectTypesKey), multipleObjectTypesPerAction},
        {QString::fromLatin1(MCMenuManager::AlwaysValidatesKey), alwaysValidates},
        {QString::fromLatin1(MCMenuManager::MenuItemTypeKey), QString::fromLatin1(MCMenuManager::NormalItemType)},
    };
    manager.registerMenuItemActions({action});
}
