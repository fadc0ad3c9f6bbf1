/*
 * Tags every action a plug-in adds to the Plugins menu, and every action of any submenu beneath
 * it, with that plug-in as a dynamic property. Each tagged submenu and the top menu are then
 * hooked so that opening them asks the owning plug-in's validateMenuItem for each plain item. fill
 * takes a snapshot of the menu's actions before each plug-in runs, so only the actions that
 * plug-in added are given it as owner.
 */
#include "DLPluginsMenu.h"

#include "DLPlugin.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace {

const char *const OwnerProperty = "_dlPluginOwner";

void markOwner(QMenu *menu, DLPlugin *plugin);

void markAction(QAction *action, DLPlugin *plugin)
{
    action->setProperty(OwnerProperty, QVariant::fromValue<QObject *>(plugin));
    if (QMenu *submenu = action->menu())
        markOwner(submenu, plugin);
}

void markOwner(QMenu *menu, DLPlugin *plugin)
{
    // A menu that is already tagged has already been connected. Returning here stops a second
    // aboutToShow connection and ends the recursion when the same submenu is reached twice.
    if (menu->property(OwnerProperty).isValid())
        return;
    menu->setProperty(OwnerProperty, QVariant::fromValue<QObject *>(plugin));
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { DLPluginsMenu::validate(menu); });
    for (QAction *action : menu->actions())
        markAction(action, plugin);
}

} // namespace

namespace DLPluginsMenu {

void fill(QMenu *menu, const std::vector<DLPlugin *> &plugins)
{
    for (DLPlugin *plugin : plugins) {
        const QList<QAction *> before = menu->actions();
        plugin->addSubmenusForPluginsMenu(menu);
        for (QAction *action : menu->actions()) {
            // Example: the menu holds two actions when the second plug-in runs and four
            // afterwards. Only the two new ones are tagged with the second plug-in.
            if (!before.contains(action))
                markAction(action, plugin);
        }
    }
    // The placeholder carries no owner tag, so validate skips it and it stays disabled.
    if (menu->actions().isEmpty())
        menu->addAction(QObject::tr("No plug-ins"))->setEnabled(false);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { validate(menu); });
}

void validate(QMenu *menu)
{
    // Items a plug-in added to its submenu later belong to the submenu's plug-in.
    auto *menuOwner = qobject_cast<DLPlugin *>(menu->property(OwnerProperty).value<QObject *>());
    // The top menu carries no owner tag, so an untagged action on it has no plug-in and is
    // skipped.
    for (QAction *action : menu->actions()) {
        auto *plugin = qobject_cast<DLPlugin *>(action->property(OwnerProperty).value<QObject *>());
        if (!plugin)
            plugin = menuOwner;
        if (!plugin || action->isSeparator())
            continue;
        // Items that open submenus stay usable; their entries are asked when they open.
        if (!action->menu())
            action->setEnabled(plugin->validateMenuItem(action));
    }
}

} // namespace DLPluginsMenu
