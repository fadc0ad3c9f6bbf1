#include "ZVBRAbstractPluginModule.h"

#include "ZVBRPlugin.h"

ZVBRAbstractPluginModule::ZVBRAbstractPluginModule(ZVBRPlugin *plugin)
    : m_plugin(plugin)
{}

void ZVBRAbstractPluginModule::addMenuItemsToPluginMenu(QMenu *menu)
{
    Q_UNUSED(menu);
}

void ZVBRAbstractPluginModule::userDidSignIn(const NotificationCenter::Notification &notification)
{
    Q_UNUSED(notification);
}

void ZVBRAbstractPluginModule::userDidSignOff(const NotificationCenter::Notification &notification)
{
    Q_UNUSED(notification);
}

void ZVBRAbstractPluginModule::addPreferenceItem(const ZVBRPreferenceItemPtr &item)
{
    m_preferenceItems.append(item);
    if (m_plugin)
        m_plugin->addPreferenceItem(item);
}
