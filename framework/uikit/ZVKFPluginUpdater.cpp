/*
 * Checks a plugin for newer versions, then installs them or reminds about them. checkForUpdates
 * fetches the update information and, for a newer version, offers it in an alert. Accepting
 * downloads the archive, checks its listing with tar, unpacks it beside the installed bundle,
 * swaps it in by rename and offers a restart. Short of an offered update, and after one, control
 * passes to the plugin's checkForUpgrades. The upgrade check here fetches separate information and
 * shows a reminder sheet. fetch keeps each request alive in m_operations. m_installing,
 * m_offering, m_installedVersion and m_reminder keep offers from overlapping or repeating.
 */
#include "ZVKFPluginUpdater.h"

#include "Bundle.h"
#include "CommandRunner.h"
#include "Interaction.h"
#include "Json.h"
#include "Logging.h"
#include "NetworkError.h"
#include "PropertyList.h"
#include "SafeSave.h"
#include "ZVBRAFHTTPRequestOperation.h"
#include "ZVBRAFNetworking.h"
#include "ZVBRHelper.h"
#include "ZVBRLogger.h"
#include "ZVBRPlugin.h"
#include "ZVBRPluginBundle.h"
#include "ZVBRUpgradeReminderDialogController.h"
#include "ZVKFUpdateProgressDialogController.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>

namespace {

QString localized(const char *key)
{
    return ZVBRHelper::ZVKFlocalizeString(QString::fromLatin1(key));
}

QString format(const char *key, const QVariantList &arguments)
{
    return ZVBRLogger::stringWithFormat(localized(key), arguments);
}

// A member that must be text when it is there.
bool optionalText(const QVariantMap &object, const QString &key, QString *error)
{
    // Returns true for a missing key or one holding text. error is written only on failure.
    if (!object.contains(key) || object.value(key).typeId() == QMetaType::QString)
        return true;
    *error = QStringLiteral("\"%1\" is not text").arg(key);
    return false;
}

bool isListOfText(const QVariant &value)
{
    // An empty list counts as a list of text, since all_of over nothing is true.
    if (value.typeId() != QMetaType::QVariantList)
        return false;
    const QVariantList list = value.toList();
    return std::all_of(list.begin(), list.end(),
                       [](const QVariant &line) { return line.typeId() == QMetaType::QString; });
}

// The object of a fetched file with its two members every file must have.
std::optional<QVariantMap> informationObject(const QByteArray &json, QString *error)
{
    const Json::ParseResult parsed = Json::parse(json);
    if (!parsed.ok()) {
        *error = QStringLiteral("not JSON: %1 (byte %2)").arg(parsed.error).arg(parsed.offset);
        return std::nullopt;
    }
    if (parsed.value.typeId() != QMetaType::QVariantMap) {
        *error = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    const QVariantMap object = parsed.value.toMap();
    // Both keys must hold text that is not blank after trimming. An untrimmed value still passes
    // here.
    for (const char *key : {"latest-version", "download-url"}) {
        const QString name = QString::fromLatin1(key);
        if (object.value(name).typeId() != QMetaType::QString
            || object.value(name).toString().trimmed().isEmpty()) {
            *error = QStringLiteral("\"%1\" is missing or not text").arg(name);
            return std::nullopt;
        }
    }
    // Refuses the whole object when the download address fails isAcceptableAddress.
    if (!ZVKFPluginUpdater::isAcceptableAddress(
            QUrl(object.value(QStringLiteral("download-url")).toString()))) {
        *error = QStringLiteral("\"download-url\" is not an https address");
        return std::nullopt;
    }
    return object;
}

// The archive's name in the download folder: the address's last path component.
QString downloadFileName(const QUrl &url)
{
    const QString name = QFileInfo(url.path()).fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("update.tar.gz");
    return name;
}

// Why a fetch failed, in words a user can act on: a stall is told as such (the transport
// reports it as a cancellation), an answer with another status by its status.
QString failureReason(int status, const NetworkError &error)
{
    // A timeout is reported as a timeout, even when a status is also known.
    if (error.code() == URLErrorTimedOut)
        return format("Update.Failed.TimedOut", {qint64(ZVKFPluginUpdater::RequestTimeout)});
    // The status is quoted only for errors from the networking framework's own domain that come
    // with a non-zero status.
    if (error.domain() == QLatin1String(ZVBRAFNetworkingErrorDomain) && status != 0)
        return format("Update.Failed.Status", {qint64(status)});
    return error.localizedDescription();
}

// The text of a failed self-update: what failed, then why when that is known.
QString failureText(const QString &failureKey, const QString &reason)
{
    const QString text = ZVBRHelper::ZVKFlocalizeString(failureKey);
    QString why = reason.trimmed();
    if (why.isEmpty())
        return text;
    // Example: the reason "disk full" is shown as "Disk full" after a blank line.
    why[0] = why[0].toUpper();
    return text + QStringLiteral("\n\n") + why;
}

// What a command said when it failed: its last line of error output.
QString commandFailure(const CommandRunner::Result &result)
{
    const QList<QByteArray> lines = result.standardError.trimmed().split('\n');
    // Searches from the last line of error output backwards for the first line that says
    // something.
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QString text = QString::fromUtf8(*line).trimmed();
        // GNU tar closes with a summary line that says nothing of the cause.
        if (!text.isEmpty() && !text.contains(QLatin1String("Exiting with failure status")))
            return text;
    }
    return {};
}

} // namespace

bool ZVKFPluginUpdater::isAcceptableAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    // Any https address with a host passes.
    if (url.scheme() == QLatin1String("https"))
        return true;
    // What is fetched here ends up running in the host: plain HTTP only on this machine.
    const QHostAddress address(url.host());
    return url.scheme() == QLatin1String("http")
        && (url.host() == QLatin1String("localhost")
            || (!address.isNull() && address.isLoopback()));
}

ZVKFPluginUpdater::ZVKFPluginUpdater() = default;

ZVKFPluginUpdater::~ZVKFPluginUpdater()
{
    // Cancels requests still running. Their handlers also check the updater through a QPointer.
    for (const auto &operation : m_operations)
        operation->cancel();
}

std::optional<ZVKFPluginUpdater::UpdateInformation>
ZVKFPluginUpdater::updateInformationFromJSON(const QByteArray &json, QString *error)
{
    QString why;
    const std::optional<QVariantMap> object = informationObject(json, &why);
    if (!object) {
        if (error)
            *error = why;
        return std::nullopt;
    }
    UpdateInformation information;
    information.latestVersion
        = object->value(QStringLiteral("latest-version")).toString().trimmed();
    information.downloadURL = QUrl(object->value(QStringLiteral("download-url")).toString());
    const QVariant changelogs = object->value(QStringLiteral("changelogs"));
    // changelogs is optional. When present, it must be an object whose every member is a list of
    // text, or the whole information is refused.
    if (changelogs.isValid()) {
        const QVariantMap map = changelogs.toMap();
        const bool wellFormed = changelogs.typeId() == QMetaType::QVariantMap
            && std::all_of(map.cbegin(), map.cend(),
                           [](const QVariant &lines) { return isListOfText(lines); });
        if (!wellFormed) {
            if (error)
                *error = QStringLiteral("\"changelogs\" is not an object of lists of text");
            return std::nullopt;
        }
        information.changelogs = map;
    }
    return information;
}

std::optional<QVariantMap> ZVKFPluginUpdater::upgradeInformationFromJSON(const QByteArray &json,
                                                                         QString *error)
{
    QString why;
    std::optional<QVariantMap> object = informationObject(json, &why);
    if (object) {
        // Stops at the first optional key that holds something other than text, keeping that key's
        // error.
        for (const char *key : {"min-version-osx", "min-version-daylite", "plugin-icon-url"}) {
            if (!optionalText(*object, QString::fromLatin1(key), &why)) {
                object.reset();
                break;
            }
        }
    }
    // localized is optional. Each member must be an object whose info and confirmationString, when
    // present, are text and whose changes, when present, is a list of text.
    if (object && object->contains(QStringLiteral("localized"))) {
        const QVariant localizedTexts = object->value(QStringLiteral("localized"));
        const QVariantMap map = localizedTexts.toMap();
        const bool wellFormed
            = localizedTexts.typeId() == QMetaType::QVariantMap
            && std::all_of(map.cbegin(), map.cend(), [&](const QVariant &texts) {
                   if (texts.typeId() != QMetaType::QVariantMap)
                       return false;
                   const QVariantMap textsMap = texts.toMap();
                   QString ignored;
                   return optionalText(textsMap, QStringLiteral("info"), &ignored)
                       && optionalText(textsMap, QStringLiteral("confirmationString"), &ignored)
                       && (!textsMap.contains(QStringLiteral("changes"))
                           || isListOfText(textsMap.value(QStringLiteral("changes"))));
               });
        if (!wellFormed) {
            why = QStringLiteral("\"localized\" is not an object of texts objects");
            object.reset();
        }
    }
    // error is written only when the information is refused.
    if (!object && error)
        *error = why;
    return object;
}

QString ZVKFPluginUpdater::updateAlertText(const UpdateInformation &information,
                                           const QString &localeIdentifier)
{
    QString text = format("Update.AvailablityInfo", {zvbrProductName()});
    // Takes the changelog for the locale identifier, such as QLocale().name()'s "de_DE", else
    // "default", using only the first one found. With neither, the text has no changes section.
    for (const QString &key : {localeIdentifier, QStringLiteral("default")}) {
        if (!information.changelogs.contains(key))
            continue;
        QString lines;
        for (const QVariant &line : information.changelogs.value(key).toList())
            lines += QStringLiteral("• %1\n").arg(line.toString());
        text += ZVBRLogger::stringWithFormat(QStringLiteral("\n\n%@\n\n%@"),
                                             {localized("Update.Changes"), lines});
        break;
    }
    return text;
}

// Fetching ----------------------------------------------------------------------------------

void ZVKFPluginUpdater::fetch(const QUrl &url, Fetched done, Progress progress)
{
    URLRequest request(url);
    // The request gets RequestTimeout, which is the number failureReason quotes for a timeout.
    request.setTimeoutInterval(RequestTimeout);
    auto operation = std::make_shared<ZVBRAFHTTPRequestOperation>(request);
    QPointer<ZVKFPluginUpdater> self(this);
    auto statusOf = [](const ZVBRAFHTTPRequestOperation &op) {
        // The status is 0 when no response arrived.
        return op.response() ? op.response()->statusCode() : 0;
    };
    operation->setCompletionBlockWithSuccess(
        [self, done, statusOf](ZVBRAFHTTPRequestOperation &op, const QVariant &) {
            // Nothing is delivered once the updater is gone.
            if (!self)
                return;
            self->forget(&op);
            done(statusOf(op), op.responseData(), QString());
        },
        [self, done, statusOf](ZVBRAFHTTPRequestOperation &op, const NetworkError &error) {
            if (!self)
                return;
            self->forget(&op);
            // A failure hands over an empty body and a reason a user can read.
            done(statusOf(op), QByteArray(), failureReason(statusOf(op), error));
        });
    if (progress) {
        operation->setDownloadProgressBlock(
            [self, progress](quint64, qint64 received, qint64 expected) {
                if (self)
                    progress(received, expected);
            });
    }
    // m_operations holds the shared_ptr until forget drops it.
    m_operations.push_back(operation);
    operation->start();
}

void ZVKFPluginUpdater::forget(const ZVBRAFHTTPRequestOperation *operation)
{
    // Dropped on the next turn: the operation is still delivering its outcome.
    QTimer::singleShot(0, this, [this, operation] {
        std::erase_if(m_operations,
                      [operation](const auto &held) { return held.get() == operation; });
    });
}

void ZVKFPluginUpdater::fetchInformation(ZVBRPlugin &plugin, const QUrl &url, const QString &check,
                                         InformationArrived arrived,
                                         std::function<void(ZVBRPlugin &)> failed)
{
    // An unacceptable address is logged and counts as failed without any request.
    if (!ZVKFPluginUpdater::isAcceptableAddress(url)) {
        HLOG(QStringLiteral("%1: %2 is not an https address").arg(check, url.toString()));
        failed(plugin);
        return;
    }
    // The version is captured when the check starts, and that is what the answer is compared
    // against.
    const QString currentVersion = plugin.currentVersion();
    QPointer<ZVBRPlugin> target(&plugin);
    fetch(url, [target, url, check, currentVersion, arrived = std::move(arrived),
                failed = std::move(failed)](int status, const QByteArray &body,
                                            const QString &error) {
        if (!target)
            return;
        // Only 200 and 304 go on to parsing. A 304 passes on whatever body arrived, and an empty
        // body then fails parsing and is logged.
        if (status != 200 && status != 304) {
            HLOG(QStringLiteral("%1: %2 answered %3 %4")
                     .arg(check, url.toString())
                     .arg(status)
                     .arg(error));
            failed(*target);
            return;
        }
        arrived(*target, currentVersion, body);
    });
}

// The update check --------------------------------------------------------------------------

void ZVKFPluginUpdater::checkForUpdates(ZVBRPlugin &plugin, const QUrl &url)
{
    // Whatever the update check finds short of an update offered, the upgrade check follows.
    fetchInformation(
        plugin, url, QStringLiteral("update check"),
        [this, url](ZVBRPlugin &target, const QString &currentVersion, const QByteArray &body) {
            updateInformationArrived(target, url, currentVersion, body);
        },
        [](ZVBRPlugin &target) { target.checkForUpgrades(); });
}

void ZVKFPluginUpdater::updateInformationArrived(ZVBRPlugin &plugin, const QUrl &url,
                                                 const QString &currentVersion,
                                                 const QByteArray &body)
{
    QString why;
    const std::optional<UpdateInformation> information = updateInformationFromJSON(body, &why);
    if (!information) {
        HLOG(QStringLiteral("update check: the update information from %1 is not usable: %2")
                 .arg(url.toString(), why));
        // Unusable information is logged and then handed on to the upgrade check, exactly as a
        // failed fetch is.
        plugin.checkForUpgrades();
        return;
    }
    // One offer at a time: a check that comes round while the last offer is still open (its
    // alert runs the event loop) or its update is being installed offers nothing more. A
    // version installed already and waiting for the restart is not offered again either.
    if (m_installing || m_offering
        || !ZVBRPlugin::versionStringIsHigherThan(information->latestVersion, currentVersion)
        || (!m_installedVersion.isEmpty()
            && !ZVBRPlugin::versionStringIsHigherThan(information->latestVersion,
                                                      m_installedVersion))) {
        plugin.checkForUpgrades();
        return;
    }

    Interaction::Alert alert;
    alert.style = Interaction::AlertStyle::Informational;
    alert.title = zvbrProductName();
    alert.messageText = format("Update.Title", {zvbrProductName(), information->latestVersion});
    alert.informativeText = updateAlertText(*information, QLocale().name());
    alert.buttons = {localized("Update.Button.Accept"), localized("Update.Button.Cancel")};
    // The flag is set around the alert because the alert runs the event loop, and another check
    // can arrive meanwhile.
    m_offering = true;
    const Interaction::AlertAnswer answer = Interaction::current().runAlert(alert);
    m_offering = false;
    if (answer.button == Interaction::FirstButton)
        installUpdate(plugin, *information);
    plugin.checkForUpgrades();
}

// The self-update ---------------------------------------------------------------------------

QString ZVKFPluginUpdater::installedBundleName(const ZVBRPlugin &plugin)
{
    QString name
        = plugin.bundle()->objectForInfoDictionaryKey(QStringLiteral("CFBundleName")).toString();
    // Without a CFBundleName, the plugin's display name is used, followed by BundleExtension.
    if (name.isEmpty())
        name = plugin.displayName();
    return name + QLatin1String(BundleExtension);
}

QString ZVKFPluginUpdater::installationPath(const ZVBRPlugin &plugin)
{
    return QDir(ZVBRPlugin::pathToPluginsDirectoryWithSubpath())
        .filePath(installedBundleName(plugin));
}

void ZVKFPluginUpdater::installUpdate(ZVBRPlugin &plugin, const UpdateInformation &information)
{
    m_installing = true;
    // Any earlier progress dialog is closed and replaced.
    if (m_progress)
        m_progress->close();
    m_progress = std::make_shared<ZVKFUpdateProgressDialogController>();
    m_progress->setMessage(QString::fromLatin1(DownloadingMessage));
    m_progress->runWindow({});

    QPointer<ZVBRPlugin> target(&plugin);
    std::weak_ptr<ZVKFUpdateProgressDialogController> progress = m_progress;
    fetch(
        information.downloadURL,
        [this, target, information](int status, const QByteArray &body, const QString &error) {
            // fetch calls this only while the updater is alive. If the plugin is gone, the install
            // just ends.
            if (target)
                downloadArrived(*target, information, status, body, error);
            else
                m_installing = false;
        },
        [progress](qint64 received, qint64 expected) {
            // The download is the first fifth of the bar.
            if (auto dialog = progress.lock(); dialog && expected > 0)
                dialog->setProgressPercentage(
                    std::min<double>(19, 20.0 * double(received) / double(expected)));
        });
}

void ZVKFPluginUpdater::failInstallation(const QString &failureKey, const QString &logLine,
                                         const QString &reason)
{
    HLOG(QStringLiteral("self-update: %1").arg(logLine));
    m_installing = false;
    if (m_progress)
        m_progress->showFailure(failureText(failureKey, reason));
}

void ZVKFPluginUpdater::downloadArrived(ZVBRPlugin &plugin, const UpdateInformation &information,
                                        int status, const QByteArray &body, const QString &error)
{
    const QString address = information.downloadURL.toString();
    // A non-200 status or an empty body is a failed download. The reason is the transport's
    // reason, else the status text, else the empty-download text.
    if (status != 200 || body.isEmpty()) {
        QString reason = error;
        if (reason.isEmpty())
            reason = status != 200 ? format("Update.Failed.Status", {qint64(status)})
                                   : localized("Update.Failed.Empty");
        failInstallation(QStringLiteral("Update.Failed.Download"),
                         QStringLiteral("%1 answered %2 %3").arg(address).arg(status).arg(error),
                         reason);
        return;
    }
    // The folder is removed with everything in it when `downloads` goes out of scope, on failure
    // too.
    QTemporaryDir downloads(
        QDir(QDir::tempPath()).filePath(QStringLiteral("vendamo-update-XXXXXX")));
    const QString archivePath = downloads.isValid()
        ? downloads.filePath(downloadFileName(information.downloadURL))
        : QString();
    // Starts from the folder's error, so a folder that could not be made reports that error.
    QString why = downloads.errorString();
    if (archivePath.isEmpty() || !SafeSave::writeFile(archivePath, body, &why)) {
        failInstallation(QStringLiteral("Update.Failed.Download"),
                         QStringLiteral("cannot keep the download of %1: %2").arg(address, why),
                         why);
        return;
    }

    QString failureKey;
    QString reason;
    if (!installArchive(plugin, archivePath, &failureKey, &reason)) {
        m_installing = false;
        // The reason may be empty, in which case failureText shows only the failure's own text.
        if (m_progress)
            m_progress->showFailure(failureText(failureKey, reason));
        return;
    }
    // The download folder goes with `downloads`.
    m_progress->setProgressPercentage(90);
    // Remembered so that later checks in this process do not offer the same or an older version
    // again.
    m_installedVersion = information.latestVersion;
    m_installing = false;
    offerRestart(information);
}

bool ZVKFPluginUpdater::installArchive(ZVBRPlugin &plugin, const QString &archivePath,
                                       QString *failureKey, QString *reason)
{
    CommandRunner &runner = CommandRunner::current();
    const QString bundleName = installedBundleName(plugin);

    // The archive must list the bundle's Info.plist at its top level.
    m_progress->setMessage(QString::fromLatin1(VerifyingMessage));
    m_progress->setProgressPercentage(20);
    const CommandRunner::Result listing
        = runner.run(QStringLiteral("tar"), {QStringLiteral("-tzf"), archivePath});
    const QString infoEntry = bundleName + QStringLiteral("/Info.plist");
    bool listed = false;
    for (const QByteArray &line : listing.standardOutput.split('\n')) {
        const QString entry = QString::fromUtf8(line).trimmed();
        // Accepts the Info.plist entry with or without a leading "./".
        if (entry == infoEntry || entry == QStringLiteral("./") + infoEntry)
            listed = true;
    }
    // A failed listing, or one without the entry, is reported as a damaged download with no reason
    // text.
    if (!listing.ok() || !listed) {
        HLOG(QStringLiteral("self-update: %1 is not an archive of %2 (tar exit %3: %4)")
                 .arg(archivePath, bundleName)
                 .arg(listing.exitCode)
                 .arg(QString::fromUtf8(listing.standardError).trimmed()));
        *failureKey = QStringLiteral("Update.Failed.Damaged");
        return false;
    }

    // Unpacked beside the installed bundle, so that moving it into place is one rename.
    m_progress->setMessage(QString::fromLatin1(UnpackingMessage));
    m_progress->setProgressPercentage(40);
    const QString target = installationPath(plugin);
    const QString pluginsFolder = QFileInfo(target).absolutePath();
    // The staging folder sits in the plugins folder itself, so the final moves are renames within
    // one folder tree. It is removed when `staging` goes out of scope unless told otherwise.
    QTemporaryDir staging(QDir(pluginsFolder).filePath(QStringLiteral(".update-XXXXXX")));
    if (!staging.isValid()) {
        HLOG(QStringLiteral("self-update: no room in %1: %2")
                 .arg(pluginsFolder, staging.errorString()));
        *failureKey = QStringLiteral("Update.Failed.Install");
        *reason = staging.errorString();
        return false;
    }
    const CommandRunner::Result unpacked
        = runner.run(QStringLiteral("tar"),
                     {QStringLiteral("-xzf"), archivePath, QStringLiteral("-C"), staging.path(),
                      QStringLiteral("--no-same-owner")});
    const QString newBundle = staging.filePath(bundleName);
    const QFileInfo newBundleInfo(newBundle);
    const auto newInfo
        = PropertyList::readFile(QDir(newBundle).filePath(QStringLiteral("Info.plist")));
    const QString runningIdentifier = plugin.bundle()->bundleIdentifier();
    const QString newIdentifier
        = newInfo.value.toMap().value(QStringLiteral("CFBundleIdentifier")).toString();
    // The archive was read whole when it was listed: an unpacking that fails now failed to
    // write (a full disk, a quota), which says nothing against the download.
    if (!unpacked.ok()) {
        HLOG(QStringLiteral(
                 "self-update: the archive could not be unpacked into %1 (tar exit %2: %3)")
                 .arg(staging.path())
                 .arg(unpacked.exitCode)
                 .arg(QString::fromUtf8(unpacked.standardError).trimmed()));
        *failureKey = QStringLiteral("Update.Failed.Install");
        *reason = commandFailure(unpacked);
        return false;
    }
    // The unpacked bundle must be a real directory, not a symlink, and have a readable Info.plist.
    // When the running bundle has an identifier, the new one must match it.
    if (!newBundleInfo.isDir() || newBundleInfo.isSymLink() || !newInfo.ok()
        || (!runningIdentifier.isEmpty() && newIdentifier != runningIdentifier)) {
        HLOG(QStringLiteral(
                 "self-update: the archive did not unpack to a bundle %1 of %2 (tar exit %3: %4)")
                 .arg(bundleName, runningIdentifier)
                 .arg(unpacked.exitCode)
                 .arg(QString::fromUtf8(unpacked.standardError).trimmed()));
        *failureKey = QStringLiteral("Update.Failed.Damaged");
        return false;
    }

    // The old bundle steps aside into the staging folder (and goes with it); should the new
    // one not move in, the old one moves back.
    m_progress->setMessage(QString::fromLatin1(RemovingMessage));
    m_progress->setProgressPercentage(50);
    const QString previous = staging.filePath(QStringLiteral("previous"));
    // The symlink check also catches a dangling link, for which exists is false.
    const bool hadPrevious = QFileInfo::exists(target) || QFileInfo(target).isSymLink();
    if (hadPrevious && !QDir().rename(target, previous)) {
        HLOG(QStringLiteral("self-update: cannot move %1 aside").arg(target));
        *failureKey = QStringLiteral("Update.Failed.Install");
        return false;
    }
    m_progress->setMessage(QString::fromLatin1(CopyingMessage));
    m_progress->setProgressPercentage(60);
    if (!QDir().rename(newBundle, target)) {
        HLOG(QStringLiteral("self-update: cannot move the new bundle to %1").arg(target));
        if (hadPrevious && !QDir().rename(previous, target)) {
            HLOG(QStringLiteral("self-update: cannot put %1 back; it stays in %2")
                     .arg(target, previous));
            // Keeps the staging folder, so the old bundle left inside it is not deleted.
            staging.setAutoRemove(false);
        }
        *failureKey = QStringLiteral("Update.Failed.Install");
        return false;
    }

    m_progress->setMessage(QString::fromLatin1(CleaningUpMessage));
    m_progress->setProgressPercentage(70);
    // The staging folder with the old bundle goes with `staging`.
    QFile::remove(archivePath);
    m_progress->setProgressPercentage(80);
    return true;
}

void ZVKFPluginUpdater::offerRestart(const UpdateInformation &information)
{
    m_progress->setProgressPercentage(100);
    m_progress->setMessage(localized("Update.Installed"));

    Interaction::Alert alert;
    alert.style = Interaction::AlertStyle::Informational;
    alert.title = zvbrProductName();
    alert.messageText
        = format("Update.Restart.Title", {zvbrProductName(), information.latestVersion});
    alert.informativeText = localized("Update.Restart.Info");
    alert.buttons = {localized("Update.Button.Restart"), localized("Update.Button.Later")};
    // Choosing Later only closes the progress dialog. The new bundle then waits for the next
    // start.
    if (Interaction::current().runAlert(alert).button != Interaction::FirstButton) {
        m_progress->close();
        return;
    }
    m_progress->setMessage(QString::fromLatin1(RestartingMessage));
    // A shell outlives this process and starts the program again once it has gone; the
    // program and its arguments are handed over as the shell's own arguments, never quoted
    // into the script.
    QStringList arguments {QStringLiteral("-c"), QStringLiteral("sleep 2; exec \"$0\" \"$@\""),
                           QCoreApplication::applicationFilePath()};
    arguments += QCoreApplication::arguments().mid(1);
    if (!CommandRunner::current().startDetached(QStringLiteral("/bin/sh"), arguments))
        HLOG(QStringLiteral(
            "self-update: cannot schedule the restart; the program ends without it"));
    // The program ends even when the restart could not be scheduled.
    ZVBRPlugin::terminateApplication();
}

// The upgrade check -------------------------------------------------------------------------

void ZVKFPluginUpdater::checkForUpgrades(ZVBRPlugin &plugin, const QUrl &url)
{
    fetchInformation(
        plugin, url, QStringLiteral("upgrade check"),
        [this, url](ZVBRPlugin &target, const QString &currentVersion, const QByteArray &body) {
            upgradeInformationArrived(target, url, currentVersion, body);
        },
        [](ZVBRPlugin &) {});
}

void ZVKFPluginUpdater::upgradeInformationArrived(ZVBRPlugin &plugin, const QUrl &url,
                                                  const QString &currentVersion,
                                                  const QByteArray &body)
{
    QString why;
    const std::optional<QVariantMap> information = upgradeInformationFromJSON(body, &why);
    if (!information) {
        HLOG(QStringLiteral("upgrade check: the upgrade information from %1 is not usable: %2")
                 .arg(url.toString(), why));
        return;
    }
    const QString latest = information->value(QStringLiteral("latest-version")).toString();
    const QString minOS = information->value(QStringLiteral("min-version-osx")).toString();
    const QString minHost = information->value(QStringLiteral("min-version-daylite")).toString();
    // A version this process has installed already waits only for the restart.
    if (!ZVBRPlugin::versionStringIsHigherThan(latest, currentVersion)
        || (!m_installedVersion.isEmpty()
            && !ZVBRPlugin::versionStringIsHigherThan(latest, m_installedVersion))
        || plugin.isVersionOnUpgradeSkipList(latest))
        return;
    // Both the host's version and the operating system's version must reach their minimums.
    if (!ZVBRPlugin::versionStringIsHigherThanOrEqualTo(ZVBRPlugin::hostShortVersionString(),
                                                        minHost)
        || !ZVBRPlugin::versionStringIsHigherThanOrEqualTo(plugin.currentOSXVersion(), minOS))
        return;
    // One reminder at a time.
    if (m_reminder && m_reminder->isRunning())
        return;

    // m_reminder keeps the sheet alive and is replaced only once the earlier sheet is no longer
    // running.
    m_reminder = std::make_shared<ZVBRUpgradeReminderDialogController>(*information);
    QPointer<ZVBRPlugin> target(&plugin);
    const QUrl downloadURL(information->value(QStringLiteral("download-url")).toString());
    m_reminder->runSheetInWindow(nullptr, [target, latest, downloadURL](qint64 result) {
        // Download opens the download address. Skip records the version, but only if the plugin
        // still exists. Any other result does nothing.
        if (result == ZVBRUpgradeReminderDialogController::DownloadResult)
            Interaction::current().openUrlOrTell(downloadURL, QStringLiteral("The download page"));
        else if (result == ZVBRUpgradeReminderDialogController::SkipResult && target)
            target->addVersionToUpgradeSkipList(latest);
    });

    // The picture is fetched after the sheet is up, so a slow server never holds the window.
    const QUrl iconURL(information->value(QStringLiteral("plugin-icon-url")).toString());
    // The icon is fetched only from an acceptable address. The weak_ptr drops the image if the
    // sheet has gone, and only a 200 answer that decodes to an image is shown.
    if (ZVKFPluginUpdater::isAcceptableAddress(iconURL)) {
        std::weak_ptr<ZVBRUpgradeReminderDialogController> reminder = m_reminder;
        fetch(iconURL, [reminder](int status, const QByteArray &body, const QString &) {
            const QImage image = QImage::fromData(body);
            if (auto dialog = reminder.lock(); dialog && status == 200 && !image.isNull())
                dialog->setImage(image);
        });
    }
}
