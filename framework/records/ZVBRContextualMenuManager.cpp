/*
 * Edits a contextual-menu configuration kept in QSettings as a list of entries, each naming a
 * class and holding its menu items. Adding and removing both read the whole list, change one
 * entry's items, write the whole list back and then call SettingsFile::save. Items are matched by
 * selector name. An item is a separator when its MenuItemType is the separator type. The overloads
 * without a QSettings argument work on a default-constructed QSettings.
 */
#include "ZVBRContextualMenuManager.h"

#include "SettingsFile.h"

#include <QSettings>
#include <QVariantList>

namespace {

const QString ClassnameKey = QStringLiteral("Classname");
const QString MenuItemsKey = QStringLiteral("MenuItems");
const QString SelectorNameKey = QStringLiteral("SelectorName");
const QString MenuItemTypeKey = QStringLiteral("MenuItemType");
const QString SeparatorItemType = QStringLiteral("SeparatorItem");

QVariantList configuration(const QSettings &settings)
{
    // A missing value reads as an empty list; adding then returns early and removing finds
    // nothing.
    return settings.value(QLatin1String(ZVBRContextualMenuManager::ConfigurationKey)).toList();
}

void storeConfiguration(QSettings &settings, const QVariantList &entries)
{
    settings.setValue(QLatin1String(ZVBRContextualMenuManager::ConfigurationKey), entries);
    // Told by the settings file itself, once; the value stays for its next save.
    (void)SettingsFile::save(settings);
}

} // namespace

QVariantMap ZVBRContextualMenuManager::separatorItem()
{
    // The dashes are only display text; isSeparatorItem looks at MenuItemType alone.
    return {{MenuItemTypeKey, SeparatorItemType}, {QStringLiteral("DisplayString"), QStringLiteral("--------------------")}};
}

bool ZVBRContextualMenuManager::isSeparatorItem(const QVariant &item)
{
    // An item that is not a map reads as an empty map, so it is never taken for a separator.
    return item.toMap().value(MenuItemTypeKey).toString() == SeparatorItemType;
}

void ZVBRContextualMenuManager::addMenuItemToContextualMenuForClassNamed(QSettings &settings, const QString &className,
                                                                         const QString &displayString,
                                                                         const QString &itemDescription,
                                                                         const QString &selectorName, int options)
{
    QVariantList entries = configuration(settings);
    // Only the first entry for the class that already has a MenuItems key is used. A class without
    // such an entry gets no item, and no entry is created for it.
    qsizetype entryIndex = -1;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QVariantMap entry = entries.at(i).toMap();
        if (entry.value(ClassnameKey).toString() == className && entry.contains(MenuItemsKey)) {
            entryIndex = i;
            break;
        }
    }
    if (entryIndex < 0)
        return;
    QVariantMap entry = entries.at(entryIndex).toMap();
    QVariantList items = entry.value(MenuItemsKey).toList();
    // When an item with the same selector is already there, nothing is added or saved, and that
    // item's display text is not updated.
    for (const QVariant &item : items) {
        if (item.toMap().value(SelectorNameKey).toString() == selectorName)
            return;
    }
    const QVariantMap item{{QStringLiteral("DisplayString"), displayString},
                           {QStringLiteral("ItemDescription"), itemDescription},
                           {ClassnameKey, className},
                           {SelectorNameKey, selectorName}};
    const bool atTop = options & InsertAtTop;
    const qsizetype index = atTop ? 0 : items.size();
    items.insert(index, item);
    // The separator goes after the new item at the top, and before it at the end. Example with
    // items [x,y]: InsertAtTop gives [new, sep, x, y]; without it the separator is inserted at the
    // new item's index 2, which pushes the item on, giving [x, y, sep, new].
    if (options & AddSeparator)
        items.insert(atTop ? 1 : index, separatorItem());
    entry.insert(MenuItemsKey, items);
    entries[entryIndex] = entry;
    storeConfiguration(settings, entries);
}

void ZVBRContextualMenuManager::addMenuItemToContextualMenuForClassNamed(const QString &className,
                                                                         const QString &displayString,
                                                                         const QString &itemDescription,
                                                                         const QString &selectorName, int options)
{
    // A default-constructed QSettings uses the organisation and application names set for the
    // process.
    QSettings settings;
    addMenuItemToContextualMenuForClassNamed(settings, className, displayString, itemDescription, selectorName,
                                             options);
}

void ZVBRContextualMenuManager::removeMenuItemFromContextualMenuForClassNamed(QSettings &settings,
                                                                              const QString &className,
                                                                              const QString &selectorName,
                                                                              bool removeSeparatorItems)
{
    QVariantList entries = configuration(settings);
    // Removal, unlike adding, looks at every entry with the class name, whether or not it has
    // MenuItems, and stops at the first one holding the selector.
    for (qsizetype e = 0; e < entries.size(); ++e) {
        QVariantMap entry = entries.at(e).toMap();
        if (entry.value(ClassnameKey).toString() != className)
            continue;
        QVariantList items = entry.value(MenuItemsKey).toList();
        qsizetype i = -1;
        for (qsizetype k = 0; k < items.size(); ++k) {
            if (items.at(k).toMap().value(SelectorNameKey).toString() == selectorName) {
                i = k;
                break;
            }
        }
        if (i < 0)
            continue;
        // Only the first matching item is removed; after that, i indexes the item that followed
        // it.
        items.removeAt(i);
        // Example: removing b from [a, sep, b, sep, c] leaves [a, sep, sep, c], and the separator
        // at i-1 goes, giving [a, sep, c]. Removing a from [a, sep, b] leaves [sep, b]; i is 0 and
        // 0 < 1, so the separator goes, giving [b].
        if (removeSeparatorItems && !items.isEmpty()) {
            // The separator before the item, or else the one after it while an item still
            // follows that separator; a separator now at the end stays.
            if (i > 0 && isSeparatorItem(items.at(i - 1)))
                items.removeAt(i - 1);
            else if (i < items.size() - 1 && isSeparatorItem(items.at(i)))
                items.removeAt(i);
        }
        entry.insert(MenuItemsKey, items);
        entries[e] = entry;
        // Settings are written only after a removal; when no entry holds the selector, nothing is
        // saved.
        storeConfiguration(settings, entries);
        return;
    }
}

void ZVBRContextualMenuManager::removeMenuItemFromContextualMenuForClassNamed(const QString &className,
                                                                              const QString &selectorName,
                                                                              bool removeSeparatorItems)
{
    QSettings settings;
    removeMenuItemFromContextualMenuForClassNamed(settings, className, selectorName, removeSeparatorItems);
}
