#pragma once

#include "NotificationCenter.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class QAction;
class QMenu;

// What the host calls on a bundle's principal class. A plug-in derives its principal
// class from this and registers it with the ClassRegistry under the name its Info.plist
// gives as "NSPrincipalClass".
//
// Sign-in and sign-off: this host does not call dayliteHasFinishedLaunching, userDidSignIn
// or userDidSignOff itself. It posts what a plug-in infers them from, on the default
// notification centre: MainWindowTracker::WindowDidBecomeMainNotification whenever a window
// becomes main (the login window's controller is a "DLLoginController"; the main window's a
// "DLMainWindowController", whose document's object context is set by then), and
// DLDocument::DocumentDidCloseNotification ("MCDocumentDidCloseNotification") when the
// database closes.
class DLPlugin : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~DLPlugin() override = default;

    // Called once, after the principal class is created and before any window shows.
    virtual void pluginDidLoad() {}
    virtual void dayliteHasFinishedLaunching() {}
    virtual void userDidSignIn(const NotificationCenter::Notification &notification)
    {
        Q_UNUSED(notification);
    }
    virtual void userDidSignOff(const NotificationCenter::Notification &notification)
    {
        Q_UNUSED(notification);
    }

    // The name shown for the plug-in; the class name unless it says otherwise.
    virtual QString displayName() const { return QString::fromLatin1(metaObject()->className()); }

    // Called once per main window with that window's Plugins menu; the plug-in appends its
    // items (usually one submenu). Before any of the plug-in's items shows, the host asks
    // validateMenuItem for each and enables the item by the answer.
    virtual void addSubmenusForPluginsMenu(QMenu *menu) { Q_UNUSED(menu); }
    virtual bool validateMenuItem(QAction *item)
    {
        Q_UNUSED(item);
        return true;
    }

    // Folders the host's report list searches, in order; none by default.
    virtual QList<QUrl> reportSearchFolderURLs() const { return {}; }
    // The plug-in's user guide; an empty URL for none.
    virtual QUrl urlForUserGuide() const { return QUrl(); }
};
