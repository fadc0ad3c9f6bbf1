#pragma once

#include <QUrl>

class ZVBRPlugin;

// What fetches the update and upgrade information and talks to the user about it. The plug-in
// base decides when to check and keeps the timer; the updater, installed with
// ZVBRPlugin::setUpdater at class registration, does the network and the windows.
class ZVBRPluginUpdater
{
public:
    virtual ~ZVBRPluginUpdater() = default;
    // Fetches the update information at `url` and offers a newer version; the plug-in's
    // upgrade check runs after it, whatever the outcome.
    virtual void checkForUpdates(ZVBRPlugin &plugin, const QUrl &url) = 0;
    // Fetches the upgrade information at `url` and shows the reminder when it applies.
    virtual void checkForUpgrades(ZVBRPlugin &plugin, const QUrl &url) = 0;
};
