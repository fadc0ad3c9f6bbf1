/*
 * Implements the shared plug-in object the host creates: construction makes it the process-wide
 * instance and subscribes it to close, sign-in, sign-off, context and window-became-main
 * notifications. A window becoming main runs the one-time launch step and posts sign-in. The
 * sign-in handler then takes the main document's context, replaces the session and tells each
 * module, and sign-off undoes this in reverse. Errors pass through a few handlers that log and
 * then run a modal alert. Process-wide state (sign-in flags, terminate handler, updater,
 * preference presenter) sits in function-local statics so tests can replace or reset it.
 */
#include "ZVBRPlugin.h"

#include "SettingsFile.h"
#include "Bundle.h"
#include "DLPObjectContext.h"
#include "GWUser.h"
#include "Interaction.h"
#include "Logging.h"
#include "NSString+ZVKF.h"
#include "ZVBRAbstractPluginModule.h"
#include "ZVBRFeature.h"
#include "ZVBRHelper.h"
#include "ZVBRPluginBundle.h"
#include "ZVBRPluginSession.h"
#include "ZVBRPluginUpdater.h"
#include "ZVBRTimer.h"
#include "ZVKFReadSnapshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>

namespace {

// Returns a reference so the constructor and destructor can assign the slot; the static is created
// on first call.
ZVBRPlugin *&sharedPluginStorage()
{
    static ZVBRPlugin *plugin = nullptr;
    return plugin;
}

// Process-wide flags, not per instance: signInPosted stops a second sign-in until the login window
// shows again, and launchFinished makes the launch step run once.
struct SignInState
{
    bool signInPosted = false;
    bool launchFinished = false;
    bool subscribed = false;
};

SignInState &signInState()
{
    static SignInState state;
    return state;
}

// Empty until setTerminateHandler installs one; terminateApplication quits the event loop while it
// is empty.
std::function<void()> &terminateHandler()
{
    static std::function<void()> handler;
    return handler;
}

// Shared ownership lets each check hold its own copy for the whole call even if setUpdater
// replaces the stored one meanwhile.
std::shared_ptr<ZVBRPluginUpdater> &updaterStorage()
{
    static std::shared_ptr<ZVBRPluginUpdater> updater;
    return updater;
}

} // namespace

// Prefers the main bundle's short version; an empty or missing entry falls back to the version set
// on QCoreApplication.
QString ZVBRPlugin::hostShortVersionString()
{
    const QString fromInfo = Bundle::mainBundle()->objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString")).toString();
    return fromInfo.isEmpty() ? QCoreApplication::applicationVersion() : fromInfo;
}

ZVBRPlugin::ZVBRPlugin(QObject *parent)
    : DLPlugin(parent)
{
    // The latest-constructed plug-in becomes the shared one; the destructor clears the slot only
    // if it still points here.
    sharedPluginStorage() = this;

    NotificationCenter &center = NotificationCenter::defaultCenter();
    // The same pointer keys every subscription, so the destructor's single removeObserver call
    // drops all five.
    const void *observer = static_cast<const QObject *>(this);
    center.addObserver(observer, QString::fromLatin1(DocumentDidCloseNotification),
                       [this](const NotificationCenter::Notification &n) { gotCloseNotification(n); });
    center.addObserver(observer, QString::fromLatin1(UserSignedOffNotification),
                       [this](const NotificationCenter::Notification &n) { userDidSignOff(n); });
    center.addObserver(observer, QString::fromLatin1(UserSignedInNotification),
                       [this](const NotificationCenter::Notification &n) { userDidSignIn(n); });
    center.addObserver(observer, QString::fromLatin1(ReceivedObjectContextNotification),
                       [this](const NotificationCenter::Notification &n) { didReceiveObjectContext(n); });
    // Sign-in is inferred from windows becoming main: one subscription per plug-in object,
    // the detection state itself lives for the process.
    center.addObserver(observer, QString::fromLatin1(WindowDidBecomeMainNotification),
                       [this](const NotificationCenter::Notification &n) { windowDidBecomeMain(n); });

    // Computed once: a host version "7.3.2" gives 7, and one with no leading integer gives 0.
    m_majorDayliteVersionNumber = majorVersionFromShortVersionString(hostShortVersionString());
    m_currentOSXVersion = getCurrentOSXVersion();

    // The handler looks up the shared plug-in on each call instead of capturing this, so with no
    // plug-in it returns the key unchanged.
    zvbrSetLocalizeStringHandler([](const QString &key) {
        ZVBRPlugin *plugin = sharedPlugin();
        return plugin ? plugin->localizeString(key) : key;
    });

    // Registered at construction so later featureForID lookups, such as the one in
    // showPasswordAlert, can find the features.
    const QString features = bundle()->pathForResource(QStringLiteral("ZVKFFeatures"), QStringLiteral("json"));
    ZVBRFeature::registerFeaturesWithConfigFile(features);
}

ZVBRPlugin::~ZVBRPlugin()
{
    // Releases any held read snapshot first, since it may read from the context this object hands
    // out.
    ZVKFReadSnapshot::releaseHeld();
    NotificationCenter::defaultCenter().removeObserver(static_cast<const QObject *>(this));
    if (m_updateTimer)
        m_updateTimer->invalidate();
    // The shared session pointer is cleared before tearDown, so nothing reaching the session
    // through it sees one being torn down.
    if (m_session) {
        ZVBRPluginSession::setSharedPluginSession(nullptr);
        m_session->tearDown();
        m_session.reset();
    }
    // Only the instance still owning the shared slot clears it and the localization handler; an
    // older instance destroyed after a newer one leaves both alone.
    if (sharedPluginStorage() == this) {
        sharedPluginStorage() = nullptr;
        zvbrSetLocalizeStringHandler({});
    }
}

ZVBRPlugin *ZVBRPlugin::sharedPlugin()
{
    return sharedPluginStorage();
}

QString ZVBRPlugin::displayName() const
{
    return QString::fromLatin1(ProductName);
}

QString ZVBRPlugin::connectorMapForeignAppName() const
{
    // qFatal ends the process even where Q_ASSERT_X compiles away, so the return is never reached;
    // a subclass writing connector-map rows must override this.
    Q_ASSERT_X(false, "ZVBRPlugin::connectorMapForeignAppName", "every concrete plug-in must answer it");
    qFatal("ZVBRPlugin::connectorMapForeignAppName: every concrete plug-in must answer it");
    return {};
}

QList<QUrl> ZVBRPlugin::reportSearchFolderURLs() const
{
    const QUrl builtIn = builtInReportsFolderURL();
    const QUrl custom = customReportsFolderURL();
    // Both empty yields no folders; if only one is set, the list still holds the empty URL for the
    // other.
    if (builtIn.isEmpty() && custom.isEmpty())
        return {};
    return {builtIn, custom};
}

qint64 ZVBRPlugin::majorVersionFromShortVersionString(const QString &version)
{
    // Takes the text before the first dot, trimmed: "6.2.1" gives "6" and then 6, while "" or
    // "beta" fail toLongLong and give 0.
    const QString first = version.split(QLatin1Char('.')).value(0).trimmed();
    bool ok = false;
    const qint64 major = first.toLongLong(&ok);
    return ok ? major : 0;
}

QString ZVBRPlugin::dottedVersionInString(const QString &text)
{
    // At least one dot is needed: "Linux 6.5.0-generic" yields "6.5.0", while a bare "22" has no
    // match and yields an empty string.
    static const QRegularExpression pattern(QStringLiteral("(\\d+\\.)+\\d+"));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(0) : QString();
}

QString ZVBRPlugin::getCurrentOSXVersion()
{
    // The distribution's own version where it is dotted ("22.04.3"), else the kernel's.
    QStringList candidates;
    // The VERSION= and VERSION_ID= lines are tried first in file order, then the product and
    // kernel versions, and the first dotted number wins: VERSION="22.04.3 LTS" yields 22.04.3. A
    // missing file just leaves the system-info candidates.
    QFile osRelease(QStringLiteral("/etc/os-release"));
    if (osRelease.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : osRelease.readAll().split('\n')) {
            if (line.startsWith("VERSION=") || line.startsWith("VERSION_ID="))
                candidates << QString::fromUtf8(line);
        }
    }
    candidates << QSysInfo::productVersion() << QSysInfo::kernelVersion();
    for (const QString &candidate : candidates) {
        const QString version = dottedVersionInString(candidate);
        if (!version.isEmpty())
            return version;
    }
    // Empty only when no candidate holds a dotted number; the version comparison then works on an
    // empty string.
    return {};
}

bool ZVBRPlugin::currentOSXVersionIsHigherOrEqualToVersion(const QString &version) const
{
    // Compares against the value cached at construction, not a fresh reading.
    return zvbrVersionNumberIsGreaterThanOrEqual(m_currentOSXVersion, version);
}

QString ZVBRPlugin::languageCode() const
{
    // The first UI language, such as "de-CH", is preferred; with none, the code of the locale's
    // language is used.
    const QStringList languages = QLocale().uiLanguages();
    if (!languages.isEmpty() && !languages.first().isEmpty())
        return languages.first();
    return QLocale::languageToCode(QLocale().language());
}

QString ZVBRPlugin::countryCode() const
{
    // The territory code of the default locale, such as "CH".
    return QLocale::territoryToCode(QLocale().territory());
}

DLPObjectContext *ZVBRPlugin::objectContext()
{
    // Looked up only while null, so a context set by sign-in or setObjectContext is kept; after
    // sign-off clears it, the next call asks the host document again and may still get null.
    if (!m_objectContext)
        m_objectContext = ZVBRHelper::mainDocumentObjectContext();
    return m_objectContext;
}

void ZVBRPlugin::setObjectContext(DLPObjectContext *context)
{
    // A snapshot held for a paint must not outlive the context it reads.
    ZVKFReadSnapshot::releaseHeld();
    m_objectContext = context;
}

DLPObjectContext *ZVBRPlugin::sharedObjectContext()
{
    ZVBRPlugin *plugin = sharedPlugin();
    // Null without a shared plug-in; otherwise goes through objectContext(), so it may trigger the
    // lazy lookup.
    return plugin ? plugin->objectContext() : nullptr;
}

QList<ZVBRAbstractPluginModule *> ZVBRPlugin::modules() const
{
    QList<ZVBRAbstractPluginModule *> list;
    // The pointers are borrowed: m_modules keeps ownership, so they live as long as this object.
    for (const auto &module : m_modules)
        list.append(module.get());
    return list;
}

void ZVBRPlugin::addModule(std::unique_ptr<ZVBRAbstractPluginModule> module)
{
    // A null module is dropped silently; the rest keep insertion order, which is the order every
    // lifecycle call reaches them.
    if (module)
        m_modules.push_back(std::move(module));
}

const Bundle *ZVBRPlugin::bundle() const
{
    // Resolved on each call, so a later zvbrSetPluginBundle changes what this returns.
    return zvbrPluginBundle();
}

QString ZVBRPlugin::localizeString(const QString &key) const
{
    // An empty default is passed here, whereas zvbrLocalizeString passes the key itself.
    return bundle()->localizedString(key, QString(), QStringLiteral("Localizable"));
}

// Sign-in detection: the first main window with an object context after the login window
// was main signs in; the launch step runs once per process, just before the first sign-in.
void ZVBRPlugin::windowDidBecomeMain(const NotificationCenter::Notification &notification)
{
    SignInState &state = signInState();
    const QVariant controllerValue = notification.userInfo.value(QStringLiteral("windowController"));
    QObject *controller = controllerValue.value<QObject *>();
    // The login window's controller re-arms detection and never signs in, even when a context
    // exists.
    if (controller && controller->inherits(LoginControllerClassName)) {
        state.signInPosted = false;
        return;
    }
    // A window without an active context, or any window after sign-in was posted, is ignored.
    if (!ZVBRHelper::activeMainWindowObjectContext() || state.signInPosted)
        return;
    state.signInPosted = true;
    // The launch step comes before the sign-in is posted, so modules hear launch has finished
    // first.
    if (!state.launchFinished) {
        dayliteHasFinishedLaunching();
        state.launchFinished = true;
    }
    // Sent with this object as sender; the constructor's own subscription turns it into
    // userDidSignIn.
    NotificationCenter::defaultCenter().postNotification(QString::fromLatin1(UserSignedInNotification),
                                                         static_cast<const QObject *>(this));
}

bool ZVBRPlugin::signInPosted()
{
    return signInState().signInPosted;
}

bool ZVBRPlugin::launchFinished()
{
    return signInState().launchFinished;
}

void ZVBRPlugin::resetSignInState()
{
    // Assigning a fresh state clears every flag at once, so the next window with a context runs
    // the launch step again.
    signInState() = SignInState();
}

void ZVBRPlugin::dayliteHasFinishedLaunching()
{
    // Runs once per process, just before the first sign-in: from here on the update check
    // repeats every 12 hours.
    checkForUpdates();
    // Each module is told after the first update check has been started.
    for (const auto &module : m_modules)
        module->dayliteHasFinishedLaunching();
}

void ZVBRPlugin::userDidSignIn(const NotificationCenter::Notification &notification)
{
    // Takes the context fresh from the host document, replacing any cached or explicitly set one;
    // the assert fires only in debug builds.
    m_objectContext = ZVBRHelper::mainDocumentObjectContext();
    Q_ASSERT_X(m_objectContext, "ZVBRPlugin::userDidSignIn", "sign-in without an object context");
    // The old session is unpublished and torn down first; the assignment below then destroys it
    // once the replacement exists.
    if (m_session) {
        ZVBRPluginSession::setSharedPluginSession(nullptr);
        m_session->tearDown();
    }
    m_session = std::make_unique<ZVBRPluginSession>();
    ZVBRPluginSession::setSharedPluginSession(m_session.get());
    // Posted once the new context and session are in place, and before the modules hear of the
    // sign-in.
    NotificationCenter::defaultCenter().postNotification(QString::fromLatin1(ReceivedObjectContextNotification));
    for (const auto &module : m_modules)
        module->userDidSignIn(notification);
}

void ZVBRPlugin::userDidSignOff(const NotificationCenter::Notification &notification)
{
    // Cleared before the modules run, so a module calling objectContext() during sign-off gets a
    // fresh lookup instead of the old context.
    m_objectContext = nullptr;
    for (const auto &module : m_modules)
        module->userDidSignOff(notification);
    // The session is torn down only after the modules' sign-off calls, the reverse of the order at
    // sign-in.
    if (m_session) {
        ZVBRPluginSession::setSharedPluginSession(nullptr);
        m_session->tearDown();
        m_session.reset();
    }
    // Sign-in is re-armed only by the login window becoming main; the host always shows it
    // between closing a database and opening the next.
}

void ZVBRPlugin::didReceiveObjectContext(const NotificationCenter::Notification &notification)
{
    // Does nothing here; an override gets this hook right after each sign-in has set up context
    // and session.
    Q_UNUSED(notification);
}

void ZVBRPlugin::gotCloseNotification(const NotificationCenter::Notification &notification)
{
    Q_UNUSED(notification);
    // A closed document is treated as a sign-off: the posted notification reaches userDidSignOff
    // through the constructor's subscription.
    NotificationCenter::defaultCenter().postNotification(QString::fromLatin1(UserSignedOffNotification));
}

namespace {
ZVBRPlugin::PreferencesDialogPresenter &preferencesDialogPresenter()
{
    // Empty until setPreferencesDialogPresenter installs one; shared by every plug-in object.
    static ZVBRPlugin::PreferencesDialogPresenter presenter;
    return presenter;
}
} // namespace

void ZVBRPlugin::setPreferencesDialogPresenter(PreferencesDialogPresenter presenter)
{
    preferencesDialogPresenter() = std::move(presenter);
}

void ZVBRPlugin::displayPreferencesDialog()
{
    // Without a presenter only a log line is written and nothing is shown.
    if (const auto &presenter = preferencesDialogPresenter())
        presenter(m_preferenceItems);
    else
        HLOG(QStringLiteral("No preference dialog is installed."));
}

void ZVBRPlugin::showPluginCenterPreferences()
{
    // An empty list does nothing; otherwise the first item goes to the overridable panel method,
    // which does nothing in this class.
    if (!m_preferenceItems.isEmpty())
        showPreferencePanelWithItem(m_preferenceItems.constFirst());
}

void ZVBRPlugin::showPreferencePanelWithIdentifier(const QString &identifier)
{
    // Only the top-level list is searched, null items are skipped, and the first match wins.
    for (const ZVBRPreferenceItemPtr &item : std::as_const(m_preferenceItems)) {
        if (item && item->identifier() == identifier) {
            showPreferencePanelWithItem(item);
            return;
        }
    }
    // The localized template's "%@" is replaced by the identifier, so "x" gives "...identifier
    // 'x'"; the result is then passed on as a message key.
    QString message = localizeString(QStringLiteral("Could not find preference item for identifier '%@'"));
    reportErrorWithLocalizableMessage(message.replace(QLatin1String("%@"), identifier));
}

void ZVBRPlugin::reportErrorWithLocalizableMessage(const QString &messageKey)
{
    // The key is localized, then logged and shown under the display name with no subtitle.
    const QString text = localizeString(messageKey);
    HLOG(QStringLiteral("Error: %1").arg(text));
    presentMessageWithTitle(displayName(), QString(), text);
}

void ZVBRPlugin::handleException(const QString &name, const QString &description)
{
    HLOG(QStringLiteral("Unhandled exception: %1: %2").arg(name, description));
    // The exception name becomes the alert's subtitle, shown above the description.
    presentMessageWithTitle(displayName(), name, description);
}

void ZVBRPlugin::handleException(const std::exception &exception)
{
    // Standard exceptions are reported under the fixed name "Exception", with what() decoded as
    // UTF-8.
    handleException(QStringLiteral("Exception"), QString::fromUtf8(exception.what()));
}

void ZVBRPlugin::handleError(const QString &errorDescription)
{
    HLOG(QStringLiteral("Unhandled error: %1").arg(errorDescription));
    presentMessageWithTitle(displayName(), QString(), errorDescription);
}

bool ZVBRPlugin::checkError(const std::optional<QString> &errorDescription)
{
    // An empty optional means success; nothing is logged or shown.
    if (!errorDescription)
        return false;
    handleError(*errorDescription);
    return true;
}

void ZVBRPlugin::checkError(const std::optional<QString> &errorDescription, bool abortIfNecessary)
{
    if (!errorDescription)
        return;
    // Shows the critical alert without a log line, and quits only when asked to and an error is
    // present.
    presentError(*errorDescription);
    if (abortIfNecessary)
        terminateApplication();
}

bool ZVBRPlugin::presentError(const QString &errorDescription)
{
    Interaction::Alert alert;
    // Critical style with a single OK button; the answer is false whatever the user clicks.
    alert.style = Interaction::AlertStyle::Critical;
    alert.title = displayName();
    alert.messageText = errorDescription;
    alert.buttons = {localizeString(QStringLiteral("OK"))};
    Interaction::current().runAlert(alert);
    return false;
}

void ZVBRPlugin::presentMessageWithTitle(const QString &title, const QString &subtitle, const QString &message)
{
    Interaction::Alert alert;
    alert.style = Interaction::AlertStyle::Informational;
    // The window title is always the display name and the title argument becomes the message text;
    // a non-empty subtitle sits above the message after a blank line, so ("Err", "IO", "disk
    // full") shows "IO", a blank line, then "disk full" under "Err".
    alert.title = displayName();
    alert.messageText = title;
    alert.informativeText = subtitle.isEmpty() ? message : QStringLiteral("%1\n\n%2").arg(subtitle, message);
    alert.buttons = {localizeString(QStringLiteral("OK"))};
    Interaction::current().runAlert(alert);
}

void ZVBRPlugin::showPasswordAlert()
{
    Interaction::Alert alert;
    alert.style = Interaction::AlertStyle::Informational;
    alert.title = displayName();
    alert.messageText = displayName();
    alert.informativeText = QStringLiteral("The plugin is running in debug mode. Please enter the valid "
                                           "password to be allowed.\nOtherwise please quit Daylite and "
                                           "deinstall the plugin.");
    alert.buttons = {localizeString(QStringLiteral("OK")), localizeString(QStringLiteral("Quit Daylite"))};
    // A secure text field takes the entry; the dialog repeats until the entry matches or the
    // second button is pressed.
    alert.accessory.kind = Interaction::AccessoryKind::SecureTextField;
    while (true) {
        const Interaction::AlertAnswer answer = Interaction::current().runAlert(alert);
        if (answer.button == Interaction::FirstButton) {
            // A correct entry returns even when the feature or the context is missing; a failed
            // activation only shows the context's last error.
            if (answer.text == QLatin1String(DebugPassword)) {
                DLPObjectContext *context = objectContext();
                ZVBRFeature *feature = ZVBRFeature::featureForID(QString::fromLatin1(DevelopersFeatureID));
                if (feature && context && !feature->setActive(true, context->user())) {
                    Interaction::current().showMessage(
                        localizeString(QStringLiteral("The developer features could not be switched on.")),
                        context->lastError());
                }
                return;
            }
            // A wrong entry shows the same alert again.
            continue;
        }
        // Only the second button quits; Escape or the window's close asks again, as a wrong
        // password does.
        if (answer.button == Interaction::FirstButton + 1) {
            terminateApplication();
            return;
        }
    }
}

void ZVBRPlugin::setTerminateHandler(std::function<void()> handler)
{
    terminateHandler() = std::move(handler);
}

void ZVBRPlugin::terminateApplication()
{
    if (terminateHandler()) {
        // An installed handler replaces quitting completely; QCoreApplication::exit is not called
        // then.
        terminateHandler()();
        return;
    }
    // Asks the running event loop to return with code 0; control comes back here first.
    QCoreApplication::exit(0);
}

QString ZVBRPlugin::ensureFolder(const QString &path)
{
    // mkpath also succeeds when the folder already exists; a failure is logged and shown, but the
    // path is returned anyway.
    if (!QDir().mkpath(path)) {
        const QString message = QStringLiteral("could not create the folder %1").arg(path);
        HLOG(message);
        if (ZVBRPlugin *plugin = sharedPlugin())
            plugin->presentError(message);
    }
    return path;
}

QString ZVBRPlugin::dayliteBundleIdentifier()
{
    // The main bundle's identifier is preferred, then the application name, then a fixed fallback
    // name when both are empty.
    const QString identifier = Bundle::mainBundle()->bundleIdentifier();
    if (!identifier.isEmpty())
        return identifier;
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("vendamo") : name;
}

namespace {
QString joined(const QString &base, const QString &subpath)
{
    // An empty subpath returns the base unchanged; otherwise QDir::filePath joins them, and an
    // absolute subpath replaces the base.
    return subpath.isEmpty() ? base : QDir(base).filePath(subpath);
}
} // namespace

QString ZVBRPlugin::pathToApplicationSupportDirectoryWithSubpath(const QString &subpath)
{
    // With data location D, identifier "app" and subpath "x", the result is D/app/x, created if
    // missing.
    const QString base = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                             .filePath(dayliteBundleIdentifier());
    return ensureFolder(joined(base, subpath));
}

QString ZVBRPlugin::pathToPluginsDirectoryWithSubpath(const QString &subpath)
{
    // The subpath is joined under "Plugins" before the call, so the whole path is created in one
    // mkpath.
    return pathToApplicationSupportDirectoryWithSubpath(joined(QStringLiteral("Plugins"), subpath));
}

QString ZVBRPlugin::pathToCachesDirectoryWithSubpath(const QString &subpath)
{
    const QString base = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
                             .filePath(dayliteBundleIdentifier());
    return ensureFolder(joined(base, subpath));
}

QString ZVBRPlugin::pathToPluginCachesDirectoryWithSubpath(const QString &subpath) const
{
    // Falls back to the display name when the plug-in bundle has no identifier.
    QString identifier = bundle()->bundleIdentifier();
    if (identifier.isEmpty())
        identifier = displayName();
    return pathToCachesDirectoryWithSubpath(joined(identifier, subpath));
}

// Update and upgrade checks ----------------------------------------------------------------

ZVBRPluginUpdater *ZVBRPlugin::updater()
{
    // A raw pointer to the stored updater; the checks below copy the shared pointer instead, so it
    // stays alive across a replacement.
    return updaterStorage().get();
}

void ZVBRPlugin::setUpdater(std::shared_ptr<ZVBRPluginUpdater> updater)
{
    updaterStorage() = std::move(updater);
}

QString ZVBRPlugin::currentVersion() const
{
    // Read from the plug-in bundle, whereas hostShortVersionString reads the main bundle.
    return bundle()->objectForInfoDictionaryKey(QStringLiteral("CFBundleShortVersionString")).toString();
}

void ZVBRPlugin::checkForUpdates()
{
    // Without an update URL or an updater it falls back to the upgrade check, which returns early
    // under the same conditions.
    const QUrl url = urlForUpdateInformation();
    // Keep the updater alive for the call even if a test swaps it meanwhile.
    const std::shared_ptr<ZVBRPluginUpdater> updater = updaterStorage();
    if (url.isEmpty() || !updater)
        checkForUpgrades();
    else
        updater->checkForUpdates(*this, url);

    // One pending check at a time: a check started by hand replaces the scheduled one.
    if (m_updateTimer)
        m_updateTimer->invalidate();
    // The interval is in seconds and is scaled to milliseconds; the callback calls this method
    // again, which invalidates this timer and schedules the next one.
    m_updateTimer = ZVBRTimer::scheduledTimer(UpdateCheckInterval * 1000, false,
                                              [this](ZVBRTimer &) { checkForUpdates(); });
}

void ZVBRPlugin::checkForUpgrades()
{
    const QUrl url = urlForUpgradeInformation();
    const std::shared_ptr<ZVBRPluginUpdater> updater = updaterStorage();
    if (url.isEmpty() || !updater)
        return;
    updater->checkForUpgrades(*this, url);
}

QString ZVBRPlugin::upgradeSkipListUserDefaultsKey() const
{
    // The prefix plus the plug-in bundle's identifier, so each bundle keeps its own list.
    return QString::fromLatin1(UpgradeSkipListKeyFormat) + bundle()->bundleIdentifier();
}

bool ZVBRPlugin::isVersionOnUpgradeSkipList(const QString &version) const
{
    const QSettings settings;
    // A missing key reads as an empty list, so no version is skipped.
    return settings.value(upgradeSkipListUserDefaultsKey()).toStringList().contains(version);
}

void ZVBRPlugin::addVersionToUpgradeSkipList(const QString &version)
{
    QSettings settings;
    const QString key = upgradeSkipListUserDefaultsKey();
    QStringList list = settings.value(key).toStringList();
    // No duplicate check: adding the same version twice lists it twice, which contains() lookups
    // do not notice.
    list.append(version);
    settings.setValue(key, list);
    // Told by the settings file itself, once; the value stays for its next save.
    (void)SettingsFile::save(settings);
}

bool ZVBRPlugin::versionStringIsHigherThan(const QString &version, const QString &other)
{
    return zvbrVersionNumberIsGreaterThan(version, other);
}

bool ZVBRPlugin::versionStringIsHigherThanOrEqualTo(const QString &version, const QString &other)
{
    return zvbrVersionNumberIsGreaterThanOrEqual(version, other);
}
