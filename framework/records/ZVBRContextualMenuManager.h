#pragma once

#include <QString>
#include <QVariantMap>

class QSettings;

// Adds and removes the plug-in's entries in the host's contextual-menu configuration: the
// list under "MCContextualMenuConfiguration" in the host program's settings, one entry per
// host class ("Classname", "MenuItems"), each menu item {"DisplayString",
// "ItemDescription", "Classname", "SelectorName"} or a separator. The overloads without
// settings use the program's own (QSettings()).
class ZVBRContextualMenuManager
{
public:
    static constexpr const char *ConfigurationKey = "MCContextualMenuConfiguration";

    enum Option {
        InsertAtTop = 1,  // the item goes first (else last)
        AddSeparator = 2, // a separator goes after an item at the top, before one at the end
    };

    // Nothing happens when the class has no entry with menu items, or when one of its items
    // already has the selector name.
    static void addMenuItemToContextualMenuForClassNamed(QSettings &settings, const QString &className,
                                                         const QString &displayString, const QString &itemDescription,
                                                         const QString &selectorName, int options);
    static void addMenuItemToContextualMenuForClassNamed(const QString &className, const QString &displayString,
                                                         const QString &itemDescription, const QString &selectorName,
                                                         int options);
    // Removes the first item with the selector name from the class's entries; with
    // `removeSeparatorItems` also the separator just before it or, failing that, just after.
    static void removeMenuItemFromContextualMenuForClassNamed(QSettings &settings, const QString &className,
                                                              const QString &selectorName, bool removeSeparatorItems);
    static void removeMenuItemFromContextualMenuForClassNamed(const QString &className, const QString &selectorName,
                                                              bool removeSeparatorItems);

    // {"MenuItemType": "SeparatorItem", "DisplayString": "--------------------"}
    static QVariantMap separatorItem();
    static bool isSeparatorItem(const QVariant &item);
};
