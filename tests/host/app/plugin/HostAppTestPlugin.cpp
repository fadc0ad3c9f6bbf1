#include "HostAppTestPlugin.h"

#include "ClassRegistry.h"

#include <QAction>
#include <QMenu>

HostAppTestPlugin::HostAppTestPlugin(QObject *parent)
    : DLPlugin(parent)
{}

void HostAppTestPlugin::addSubmenusForPluginsMenu(QMenu *menu)
{
    QMenu *submenu = menu->addMenu(QStringLiteral("Test Plug-in"));
    submenu->addAction(QStringLiteral("Allowed item"));
    submenu->addSeparator();
    submenu->addAction(QStringLiteral("Refused item"));
}

bool HostAppTestPlugin::validateMenuItem(QAction *item)
{
    ++validations;
    return item->text() != QLatin1String("Refused item");
}

extern "C" __attribute__((visibility("default"))) void DLPluginRegisterClasses(const char *)
{
    REGISTER_CLASS_NAMED(HostAppTestPlugin, "HostAppTestPlugin");
}
