#pragma once

#include "NotificationCenter.h"
#include "ZVBRPreferenceItem.h"

#include <QList>
#include <QString>

class QMenu;
class ZVBRPlugin;

// An optional module the plug-in forwards its lifecycle to.
class ZVBRAbstractPluginModule
{
public:
    explicit ZVBRAbstractPluginModule(ZVBRPlugin *plugin = nullptr);
    virtual ~ZVBRAbstractPluginModule() = default;

    ZVBRPlugin *plugin() const { return m_plugin; }
    virtual QString featureID() const { return QString(); }
    virtual void addMenuItemsToPluginMenu(QMenu *menu);
    virtual void dayliteHasFinishedLaunching() {}
    virtual void userDidSignIn(const NotificationCenter::Notification &notification);
    virtual void userDidSignOff(const NotificationCenter::Notification &notification);

    QList<ZVBRPreferenceItemPtr> preferenceItems() const { return m_preferenceItems; }
    // Adds the item to this module's list and to the plug-in's preference items.
    void addPreferenceItem(const ZVBRPreferenceItemPtr &item);

private:
    ZVBRPlugin *m_plugin = nullptr;
    QList<ZVBRPreferenceItemPtr> m_preferenceItems;
};
