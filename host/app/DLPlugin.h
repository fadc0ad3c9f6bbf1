#pragma once

#include <QObject>

class QAction;
class QMenu;

// What the host calls on a bundle's principal class. A plug-in derives its principal
// class from this and registers it with the ClassRegistry under the name its Info.plist
// gives as "NSPrincipalClass".
class DLPlugin : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~DLPlugin() override = default;

    // Called once, after the principal class is created and before any window shows.
    virtual void pluginDidLoad() {}
    virtual void dayliteHasFinishedLaunching() {}
    virtual void addSubmenusForPluginsMenu(QMenu *menu) { Q_UNUSED(menu); }
    virtual bool validateMenuItem(QAction *item)
    {
        Q_UNUSED(item);
        return true;
    }
};
