#pragma once

#include "DLPlugin.h"
#include "NotificationCenter.h"
#include "ZVBRPreferenceItem.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class Bundle;
class DLPObjectContext;
class ZVBRAbstractPluginModule;
class ZVBRPluginSession;

// The one plug-in object: created by the host, it is the shared plug-in everything else
// reaches. It follows sign-in and sign-off through notifications, owns the session of the
// current sign-in, and is where errors end up to be logged and shown.
class ZVBRPlugin : public DLPlugin
{
    Q_OBJECT
public:
    static constexpr const char *UserSignedInNotification = "ZVBRUserSignedInNotification";
    static constexpr const char *UserSignedOffNotification = "ZVBRUserSignedOffNotification";
    static constexpr const char *ReceivedObjectContextNotification = "ZVBRReceivedObjectContextNotification";
    static constexpr const char *DocumentDidCloseNotification = "MCDocumentDidCloseNotification";
    static constexpr const char *WindowDidBecomeMainNotification = "NSWindowDidBecomeMainNotification";
    static constexpr const char *LoginControllerClassName = "DLLoginController";
    static constexpr const char *ProductName = "Vendamo";

    explicit ZVBRPlugin(QObject *parent = nullptr);
    ~ZVBRPlugin() override;

    static ZVBRPlugin *sharedPlugin();

    // Fixed answers.
    QString displayName() const override;
    // The foreign application name of every connector-map row the plug-in writes. Every
    // concrete plug-in answers it; reaching the base is a programming error.
    virtual QString connectorMapForeignAppName() const;
    QList<QUrl> reportSearchFolderURLs() const override;
    virtual QUrl builtInReportsFolderURL() const { return {}; }
    virtual QUrl builtInReportsSharedResourcesURL() const { return {}; }
    virtual QUrl customReportsFolderURL() const { return {}; }

    qint64 majorDayliteVersionNumber() const { return m_majorDayliteVersionNumber; }
    QString currentOSXVersion() const { return m_currentOSXVersion; }
    static QString getCurrentOSXVersion();
    bool currentOSXVersionIsHigherOrEqualToVersion(const QString &version) const;
    // The first integer of a dotted version ("6.2.1" → 6); 0 when there is none.
    static qint64 majorVersionFromShortVersionString(const QString &version);
    // The first run of two or more dot-separated digit groups; empty when there is none.
    static QString dottedVersionInString(const QString &text);

    QString languageCode() const;
    QString countryCode() const;

    // The signed-in database's object context; filled lazily from the host document.
    DLPObjectContext *objectContext();
    void setObjectContext(DLPObjectContext *context);
    static DLPObjectContext *sharedObjectContext();

    ZVBRPluginSession *session() const { return m_session.get(); }

    QList<ZVBRAbstractPluginModule *> modules() const;
    void addModule(std::unique_ptr<ZVBRAbstractPluginModule> module);
    QList<ZVBRPreferenceItemPtr> preferenceItems() const { return m_preferenceItems; }
    void setPreferenceItems(const QList<ZVBRPreferenceItemPtr> &items) { m_preferenceItems = items; }
    void addPreferenceItem(const ZVBRPreferenceItemPtr &item) { m_preferenceItems.append(item); }

    // The plug-in's preference dialog over preferenceItems, as a sheet on the key window.
    // The dialog is a screen of the product, which installs how it is shown.
    using PreferencesDialogPresenter = std::function<void(const QList<ZVBRPreferenceItemPtr> &items)>;
    static void setPreferencesDialogPresenter(PreferencesDialogPresenter presenter);
    void displayPreferencesDialog();
    // Shows a panel of the tree; nothing here: a plug-in that shows panels overrides it.
    virtual void showPreferencePanelWithItem(const ZVBRPreferenceItemPtr &item) { Q_UNUSED(item); }
    // The first top-level item.
    void showPluginCenterPreferences();
    // The first top-level item with that identifier; reported as an error when none has it.
    void showPreferencePanelWithIdentifier(const QString &identifier);

    // The plug-in bundle and its "Localizable" strings.
    const Bundle *bundle() const;
    QString localizeString(const QString &key) const;

    // Lifecycle, driven by notifications (an override calls the base first).
    void dayliteHasFinishedLaunching() override;
    void userDidSignIn(const NotificationCenter::Notification &notification) override;
    void userDidSignOff(const NotificationCenter::Notification &notification) override;
    virtual void didReceiveObjectContext(const NotificationCenter::Notification &notification);
    virtual void gotCloseNotification(const NotificationCenter::Notification &notification);

    // Central error handlers: one log line, then a modal alert titled "Vendamo".
    void reportErrorWithLocalizableMessage(const QString &messageKey);
    void handleException(const QString &name, const QString &description);
    void handleException(const std::exception &exception);
    void handleError(const QString &errorDescription);
    // false (and nothing shown) without an error; otherwise handleError and true.
    bool checkError(const std::optional<QString> &errorDescription);
    void checkError(const std::optional<QString> &errorDescription, bool abortIfNecessary);
    // The application's error presentation; answers whether recovery succeeded (never here).
    bool presentError(const QString &errorDescription);
    void presentMessageWithTitle(const QString &title, const QString &subtitle, const QString &message);
    // The debug-mode unlock prompt; loops until the password matches or the user quits.
    void showPasswordAlert();
    static constexpr const char *DebugPassword = "vernabluxom";
    static constexpr const char *DevelopersFeatureID = "Zenvika_developers";

    // What "terminate the host application" does; tests replace it.
    static void setTerminateHandler(std::function<void()> handler);
    static void terminateApplication();

    // Per-user folders (XDG data and cache folders in place of Application Support and
    // Caches); each is created before its path is returned.
    static QString dayliteBundleIdentifier();
    static QString pathToApplicationSupportDirectoryWithSubpath(const QString &subpath = QString());
    static QString pathToPluginsDirectoryWithSubpath(const QString &subpath = QString());
    static QString pathToCachesDirectoryWithSubpath(const QString &subpath = QString());
    QString pathToPluginCachesDirectoryWithSubpath(const QString &subpath = QString()) const;

    // Sign-in detection state (process-wide).
    static bool signInPosted();
    static bool launchFinished();
    // Forgets the sign-in detection state (tests start each case from a fresh process state).
    static void resetSignInState();

protected:
    // Called for every window that becomes main (sign-in detection).
    void windowDidBecomeMain(const NotificationCenter::Notification &notification);

private:
    static QString ensureFolder(const QString &path);

    qint64 m_majorDayliteVersionNumber = 0;
    QString m_currentOSXVersion;
    DLPObjectContext *m_objectContext = nullptr;
    std::unique_ptr<ZVBRPluginSession> m_session;
    std::vector<std::unique_ptr<ZVBRAbstractPluginModule>> m_modules;
    QList<ZVBRPreferenceItemPtr> m_preferenceItems;
};
