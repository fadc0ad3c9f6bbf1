/*
 * Drives the program from start to sign-off. start registers host classes, loads plug-ins and
 * passes their names and resource folders to the rest of the host, makes the demo database when
 * the default location is in use, and shows a DLLoginController wired to three callbacks here.
 * Those callbacks share one pending context kept for the location last looked at, so listing
 * users, adding one and signing in all reuse a single open database. signIn hands that context to
 * a DLDocument with one main window. When the document closes, the login window comes back for the
 * same location, and closing the login window quits.
 */
#include "HostApplication.h"

#include "Bundle.h"
#include "DLDocument.h"
#include "DLGeneralPreferencePane.h"
#include "DLHostClassRegistration.h"
#include "DLImageLibrary.h"
#include "DLMainWindowController.h"
#include "DLPObjectContext.h"
#include "DLPlugin.h"
#include "DLPluginsMenu.h"
#include "DemoData.h"
#include "GWContact.h"
#include "GWUser.h"
#include "Interaction.h"
#include "Logging.h"
#include "MainWindowTracker.h"
#include "TextAsWritten.h"
#include "WebView.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

namespace {

// Wait after the main window is shown before starting the web engine.
constexpr int WebEngineWarmUpDelayMs = 500;

} // namespace

QString HostApplication::defaultDatabasePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(folder).filePath(QStringLiteral("vendamo.sqlite"));
}

// Precedence is the option, then the environment, then the fallback. A whitespace-only option or
// environment value counts as absent. Example: an option of "  a.sqlite " yields "a.sqlite".
QString HostApplication::chooseDatabaseLocation(const QString &option, const QString &environment,
                                                const QString &fallback)
{
    if (!option.trimmed().isEmpty())
        return option.trimmed();
    if (!environment.trimmed().isEmpty())
        return environment.trimmed();
    return fallback;
}

// Locations that match these schemes skip the file checks in openContext.
bool HostApplication::isDatabaseUrl(const QString &location)
{
    return location.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
           || location.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

HostApplication::HostApplication(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    // The default path must be filled before databaseLocation copies it, because start compares
    // the two to decide on the demo database.
    if (m_options.defaultDatabasePath.isEmpty())
        m_options.defaultDatabasePath = defaultDatabasePath();
    if (m_options.databaseLocation.isEmpty())
        m_options.databaseLocation = m_options.defaultDatabasePath;
    // The login window decides when the program ends, not the last window closing: the
    // main window closes on sign-off while the login window is still to come.
    QApplication::setQuitOnLastWindowClosed(false);
    // Closes the document on quit, before the application object goes away.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &HostApplication::closeDocument);
}

HostApplication::~HostApplication()
{
    // The document closes before the login controller is deleted. Because QCoreApplication is not
    // closing down here, onDocumentClosed may still use m_login at this point.
    closeDocument();
    delete m_login;
}

void HostApplication::start()
{
    // Obtained before any window shows, so the tracker is in place when the login window becomes
    // main.
    MainWindowTracker::shared();
    TextAsWritten::ensureInstalled();
    dlRegisterHostClasses();

    if (m_options.loadPlugins) {
        const QStringList folders = m_options.pluginFolders.isEmpty() ? PluginLoader::defaultPluginFolders()
                                                                      : m_options.pluginFolders;
        const int loaded = m_loader.loadPluginsFromFolders(folders);
        HLOG(QStringLiteral("%1 plug-in(s) loaded").arg(loaded));
    }
    QStringList names;
    // Runs even when loading was switched off, in which case the loader may have nothing to give.
    for (const auto &plugin : m_loader.plugins()) {
        DLImageLibrary::addSearchFolder(plugin.bundle->resourcePath());
        names << plugin.principal->displayName();
    }
    DLGeneralPreferencePane::setLoadedPluginNames(names);

    // The demo database is made only for the default location. A failure is only logged, and the
    // login window still shows.
    if (m_options.databaseLocation == m_options.defaultDatabasePath) {
        QString error;
        if (!ensureDemoDatabase(m_options.defaultDatabasePath, &error))
            HLOG(QStringLiteral("the demo database could not be made: %1").arg(error));
    }

    m_login = new DLLoginController();
    m_login->setUsersProvider([this](const QString &location, bool create, QString *error) {
        return usersForDatabase(location, create, error);
    });
    m_login->setUserAdder([this](const QString &location, const QString &name, QString *error) {
        return addUser(location, name, error);
    });
    m_login->setSignInHandler([this](const QString &location, const QVariant &user, QString *error) {
        return signIn(location, user, error);
    });
    // Closing the login window ends the program.
    connect(m_login, &MCWindowController::windowWillClose, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    // The location is set before the window shows, so the window opens on it.
    m_login->setDatabaseLocation(m_options.databaseLocation);
    m_login->showWindow();
}

// The pointers belong to the loader and follow its order.
std::vector<DLPlugin *> HostApplication::plugins() const
{
    std::vector<DLPlugin *> result;
    for (const auto &plugin : m_loader.plugins())
        result.push_back(plugin.principal);
    return result;
}

DLMainWindowController *HostApplication::mainWindowController() const
{
    return m_document ? m_document->firstOrderedMainWindowController() : nullptr;
}

// An existing file is left as it is, whatever it holds. A new database that already has users is
// not filled.
bool HostApplication::ensureDemoDatabase(const QString &path, QString *error)
{
    if (QFileInfo::exists(path))
        return true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString openError;
    auto context = DLPObjectContext::open(path, &openError);
    if (!context) {
        if (error)
            *error = openError;
        return false;
    }
    if (context->resultCountForEntityNamed(QStringLiteral("User")) > 0)
        return true;
    if (!DemoData::populate(*context, error, DemoData::Purpose::Showcase)) {
        // The context is closed before its file is removed.
        context.reset();
        QFile::remove(path); // a half-made database would not be made again next time
        return false;
    }
    HLOG(QStringLiteral("made the demo database %1").arg(path));
    return true;
}

// error must be non-null: each caller here passes a valid pointer. URLs and "sqlite:" locations go
// straight to open. A missing file is an error unless create is set, in which case its folder is
// made first.
std::unique_ptr<DLPObjectContext> HostApplication::openContext(const QString &location, bool create, QString *error)
{
    if (!isDatabaseUrl(location) && !location.startsWith(QLatin1String("sqlite:"))) {
        const QFileInfo file(location);
        if (!file.exists()) {
            if (!create) {
                *error = tr("There is no database at “%1”. Use New… to make one.").arg(location);
                return nullptr;
            }
            QDir().mkpath(file.absolutePath());
        } else if (file.isDir()) {
            *error = tr("“%1” is a folder, not a database.").arg(location);
            return nullptr;
        }
    }
    QString openError;
    auto context = DLPObjectContext::open(location, &openError);
    if (!context) {
        *error = tr("The database could not be opened: %1").arg(openError);
        HLOG(*error);
    }
    return context;
}

// Keeps one open context per location. Example: listing users for A opens A, and adding a user to
// A reuses it. Listing users for B closes A first. On failure both fields stay cleared, so no
// stale context is left behind.
DLPObjectContext *HostApplication::pendingContext(const QString &location, bool create, QString *error)
{
    if (m_pendingLocation != location || !m_pendingContext) {
        m_pendingContext.reset();
        m_pendingLocation.clear();
        auto context = openContext(location, create, error);
        if (!context)
            return nullptr;
        m_pendingContext = std::move(context);
        m_pendingLocation = location;
    }
    return m_pendingContext.get();
}

namespace {

// Every user is a person of the database: rights, switches and lists are keyed and named by
// that person, so a user without one would share them with every other such user.
std::shared_ptr<GWContact> newPersonNamed(DLPObjectContext &context, const QString &name)
{
    auto person = context.create<GWContact>(QStringLiteral("Contact"));
    // simplified collapses runs of whitespace, so the last blank separates the last word. Example:
    // "Field Office Admin" gives first name "Field Office" and last name "Admin". A single word
    // becomes the first name only.
    const QString given = name.simplified();
    const qsizetype blank = given.lastIndexOf(QLatin1Char(' '));
    if (blank > 0) {
        person->setFirstName(given.left(blank));
        person->setLastName(given.mid(blank + 1));
    } else {
        person->setFirstName(given);
    }
    return person;
}

// Users made before every user got a person (by New User… or as a database's first
// administrator) get one now, once, under the lock that adding users takes.
bool giveEveryUserAPerson(DLPObjectContext &context, QString *error)
{
    // Recomputed inside the transaction, because another session may have given people to the same
    // users between the first check and the lock.
    const auto lacking = [&context] {
        QList<std::shared_ptr<GWUser>> users;
        for (const auto &object : context.objectsForEntityNamed(QStringLiteral("User")))
            if (auto user = std::dynamic_pointer_cast<GWUser>(object); user && !user->contact())
                users << user;
        return users;
    };
    // The check without the lock skips the transaction when nothing needs repair.
    if (lacking().isEmpty())
        return true;
    return context.performAsOneTransaction([&](QString *failure) {
        if (!context.lockName(QStringLiteral("Users"), failure))
            return false;
        for (const auto &user : lacking())
            user->setContact(newPersonNamed(context, user->valueForKey(QStringLiteral("name")).toString()));
        return context.saveChanges(failure);
    }, error);
}

} // namespace

std::optional<QList<DLLoginController::UserChoice>>
HostApplication::usersForDatabase(const QString &location, bool create, QString *error)
{
    QString localError;
    if (!error)
        error = &localError;
    DLPObjectContext *pending = pendingContext(location, create, error);
    if (!pending)
        return std::nullopt;
    DLPObjectContext &context = *pending;
    // An empty database gets its first user named after the account, with the first letter
    // capitalised: "jdoe" becomes "Jdoe", with login name "jdoe". If the account is empty,
    // "Administrator" is used.
    if (context.resultCountForEntityNamed(QStringLiteral("User")) == 0) {
        QString account = qEnvironmentVariable("USER").trimmed();
        if (account.isEmpty())
            account = tr("Administrator");
        QString addError;
        // firstUser lets a concurrent first user win instead of failing.
        if (!addUserUnderLock(context, account.left(1).toUpper() + account.mid(1), account, true, &addError)) {
            *error = tr("The database has no users and none could be added. %1").arg(addError);
            return std::nullopt;
        }
    }
    QString repairError;
    // A failed repair is only logged. The list of users is still returned.
    if (!giveEveryUserAPerson(context, &repairError))
        HLOG(QStringLiteral("error: the users without a person record could not be given one: %1").arg(repairError));
    QList<DLLoginController::UserChoice> users;
    for (const auto &user : context.objectsForEntityNamed(QStringLiteral("User"))) {
        // A missing or null "active" counts as active. Only an explicit false hides a user.
        const QVariant active = user->valueForKey(QStringLiteral("active"));
        if (active.isValid() && !active.isNull() && !active.toBool())
            continue;
        users << DLLoginController::UserChoice{user->primaryKeyValue(),
                                               user->valueForKey(QStringLiteral("name")).toString()};
    }
    return users;
}

std::optional<QVariant> HostApplication::addUser(const QString &location, const QString &name, QString *error)
{
    QString localError;
    if (!error)
        error = &localError;
    // The login name is the lowercased name with spaces turned into dots: "Site Office" becomes
    // "site.office".
    const QString given = name.simplified();
    if (given.isEmpty()) {
        *error = tr("Give the new user a name.");
        return std::nullopt;
    }
    // create is false, so adding a user never makes a new database.
    DLPObjectContext *context = pendingContext(location, false, error);
    if (!context)
        return std::nullopt;
    const auto key = addUserUnderLock(*context, given, given.toLower().replace(QLatin1Char(' '), QLatin1Char('.')),
                                      false, error);
    if (key)
        HLOG(QStringLiteral("added the user %1 to %2").arg(given, location));
    return key;
}

std::optional<QVariant> HostApplication::addUserUnderLock(DLPObjectContext &context, const QString &name,
                                                          const QString &loginName, bool firstUser, QString *error)
{
    // Under a lock, so that people adding themselves (or opening a new shared database) at the
    // same moment make each user once: the names are looked at again after it.
    QVariant key;
    bool taken = false;
    const bool added = context.performAsOneTransaction([&](QString *failure) {
        if (!context.lockName(QStringLiteral("Users"), failure))
            return false;
        const auto users = context.objectsForEntityNamed(QStringLiteral("User"));
        // When another session created the first user meanwhile, that user's key is returned as a
        // success.
        if (firstUser && !users.isEmpty()) {
            key = users.constFirst()->primaryKeyValue(); // someone else was first
            return true;
        }
        // Names are what the others pick from; two alike (inactive users too) would be told
        // apart by no one.
        for (const auto &user : users) {
            // Stored names are simplified and compared case-insensitively with the given name,
            // inactive users included.
            if (user->valueForKey(QStringLiteral("name")).toString().simplified().compare(name, Qt::CaseInsensitive) == 0) {
                *failure = tr("“%1” is a user of this database already.").arg(name);
                taken = true;
                return false;
            }
        }
        auto user = context.create<GWUser>(QStringLiteral("User"));
        user->setValueForKey(name, QStringLiteral("name"));
        user->setValueForKey(loginName, QStringLiteral("loginName"));
        user->setValueForKey(true, QStringLiteral("active"));
        if (firstUser)
            user->setValueForKey(true, QStringLiteral("isAdmin"));
        user->setContact(newPersonNamed(context, name));
        if (!context.saveChanges(failure))
            return false;
        key = user->primaryKeyValue();
        return true;
    }, error);
    // A duplicate keeps its specific message. Any other failure logs the database's text and
    // replaces it with a general one.
    if (!added) {
        // The database's own words go to the log; the person adding a user reads what failed.
        if (!taken) {
            HLOG(QStringLiteral("error: the user %1 could not be added: %2").arg(name, *error));
            *error = tr("“%1” could not be added to the database.").arg(name);
        }
        return std::nullopt;
    }
    return key;
}

bool HostApplication::signIn(const QString &location, const QVariant &userKey, QString *error)
{
    QString localError;
    if (!error)
        error = &localError;
    // Only one document at a time. The second sign-in is refused.
    if (m_document) {
        *error = tr("A database is open already.");
        return false;
    }
    std::unique_ptr<DLPObjectContext> context;
    // The pending context is reused only for the same location. Otherwise a fresh one is opened
    // without create.
    if (m_pendingContext && m_pendingLocation == location)
        context = std::move(m_pendingContext);
    else
        context = openContext(location, false, error);
    // Cleared in every case, so no second context stays open on the same database after sign-in.
    m_pendingContext.reset();
    m_pendingLocation.clear();
    if (!context)
        return false;
    // If the key is unknown, the context is dropped here as its unique_ptr goes out of scope.
    auto user = std::dynamic_pointer_cast<GWUser>(context->objectForEntityNamed(QStringLiteral("User"), userKey));
    if (!user) {
        *error = tr("That user is not in the database.");
        return false;
    }
    // The user is set before the document and main window exist, so they see the signed-in user
    // from the start.
    context->setUser(user);

    // The document takes shared ownership of the context and is parented to this object.
    auto *document = new DLDocument(std::shared_ptr<DLPObjectContext>(std::move(context)), location, this);
    m_document = document;
    auto *main = new DLMainWindowController(document);
    document->addWindowController(main);
    // Filled before the window shows, so each plug-in's items and validation hooks are in place on
    // first open.
    DLPluginsMenu::fill(main->pluginsMenu(), plugins());
    connect(main, &DLMainWindowController::aboutRequested, this, &HostApplication::showAbout);
    connect(document, &DLDocument::documentDidClose, this, &HostApplication::onDocumentClosed);

    // The main window becomes main while the login window is still up, then the login
    // window goes: so the program never has no window.
    main->showWindow();
    // The login window is hidden, not deleted, so onDocumentClosed can show it again.
    if (m_login && m_login->window())
        m_login->window()->hide();
    if (m_options.warmUpWebEngine) {
        // After the window has painted and settled: the engine's start keeps the window
        // thread for a moment, better now than when the first report is asked for.
        QTimer::singleShot(WebEngineWarmUpDelayMs, this, [] { WebView::warmUpEngine(); });
    }
    return true;
}

void HostApplication::closeDocument()
{
    if (m_document)
        m_document->close();
}

void HostApplication::onDocumentClosed()
{
    // m_document is cleared first so a later signIn is allowed and closeDocument has nothing left
    // to close again. deleteLater defers deletion until the document's signal has returned.
    DLDocument *closed = m_document;
    m_document = nullptr;
    const QString location = closed ? closed->location() : QString();
    if (closed)
        closed->deleteLater();
    // While the application is closing down, the login window is not shown again. Otherwise it
    // returns on the location just closed.
    if (m_login && !QCoreApplication::closingDown()) {
        m_login->setDatabaseLocation(location);
        m_login->showWindow();
    }
}

void HostApplication::showAbout()
{
    QStringList lines;
    // Plug-in names are joined with ", " in loader order.
    for (DLPlugin *plugin : plugins())
        lines << plugin->displayName();
    Interaction::current().showMessage(
        tr("Vendamo %1").arg(QCoreApplication::applicationVersion()),
        lines.isEmpty() ? tr("No plug-ins are loaded.") : tr("Plug-ins: %1").arg(lines.join(QStringLiteral(", "))));
}
