#pragma once

#include "DLDocument.h"
#include "DLLoginController.h"
#include "PluginLoader.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>


class DLMainWindowController;
class DLPObjectContext;

// The host program: loads the plug-ins, shows the login window, opens the chosen database
// for the chosen user in a document with its main window, and goes back to the login
// window when the database closes. The database the program keeps in the user's data
// folder is made with demo data the first time.
class HostApplication : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QStringList pluginFolders;   // PluginLoader::defaultPluginFolders() when empty
        bool loadPlugins = true;
        QString databaseLocation;    // offered in the login window; the default database when empty
        QString defaultDatabasePath; // defaultDatabasePath() when empty
        // Starts the web engine once the main window is up and idle, so that the first
        // report page does not wait for it (the program; tests leave it off).
        bool warmUpWebEngine = false;
    };

    // The SQLite file in the user's data folder.
    static QString defaultDatabasePath();
    // Which database to offer: the command-line option, else the environment's
    // VENDAMO_DATABASE, else the fallback.
    static QString chooseDatabaseLocation(const QString &option, const QString &environment,
                                          const QString &fallback);
    // A server database ("postgresql://…") rather than an SQLite file.
    static bool isDatabaseUrl(const QString &location);

    explicit HostApplication(Options options, QObject *parent = nullptr);
    ~HostApplication() override;

    // Registers the host's classes, loads the plug-ins, makes the demo database when it
    // is missing and shows the login window.
    void start();

    PluginLoader &pluginLoader() { return m_loader; }
    std::vector<DLPlugin *> plugins() const;
    DLLoginController *loginController() const { return m_login; }
    // The database the login window shows, open for listing and adding its users (nullptr
    // when none is: after signing in the document holds it).
    DLPObjectContext *loginContext() const { return m_pendingContext.get(); }
    DLDocument *document() const { return m_document; }
    DLMainWindowController *mainWindowController() const;

    // The active users of a database for the login window. A missing SQLite file is made
    // only with `create`; a database without users gets one (an administrator named after
    // the account), so that someone can sign in.
    std::optional<QList<DLLoginController::UserChoice>> usersForDatabase(const QString &location, bool create,
                                                                        QString *error);
    // Adds a person of that name as an active user of the database (no administrator); their
    // key, or nullopt with *error set (no name, a name taken, a failed save).
    std::optional<QVariant> addUser(const QString &location, const QString &name, QString *error);
    // Opens the database for the user and shows the main window in place of the login
    // window; false with *error set when that fails.
    bool signIn(const QString &location, const QVariant &userKey, QString *error);
    // Closes the open database (the login window comes back).
    void closeDocument();

    // Makes the program's own demo database (the demo data, marked as a showcase) when there
    // is none at `path`; true when it exists afterwards.
    static bool ensureDemoDatabase(const QString &path, QString *error = nullptr);

private:
    static std::optional<QVariant> addUserUnderLock(DLPObjectContext &context, const QString &name,
                                                    const QString &loginName, bool firstUser, QString *error);
    // The database the login window shows, opened once for listing, adding and signing in.
    DLPObjectContext *pendingContext(const QString &location, bool create, QString *error);
    std::unique_ptr<DLPObjectContext> openContext(const QString &location, bool create, QString *error);
    void onDocumentClosed();
    void showAbout();

    Options m_options;
    PluginLoader m_loader;
    QPointer<DLLoginController> m_login;
    QPointer<DLDocument> m_document;
    // The database opened to list its users, kept for signing in to it.
    QString m_pendingLocation;
    std::unique_ptr<DLPObjectContext> m_pendingContext;
};
