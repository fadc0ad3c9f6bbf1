#pragma once

#include <QString>
#include <QStringList>

class MCMenuManager;
class QObject;

// Registers one action with the host's menu manager: the record {"DisplayString",
// "ItemDescription", "Target", "SelectorName", "ApplicableObjectTypeClassnames",
// "MultipleObjectTypesPerAction", "AlwaysValidates", "MenuItemType": "Normal"}, handed over
// as a one-element list.
void zvbrRegisterMenuItemActionWithDisplayString(MCMenuManager &manager, const QString &displayString,
                                                 const QString &description, QObject *target,
                                                 const QString &selectorName, const QStringList &applicableClassNames,
                                                 bool multipleObjectTypesPerAction, bool alwaysValidates);
