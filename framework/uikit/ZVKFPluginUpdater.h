#pragma once

#include "ZVBRPluginUpdater.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ZVBRAFHTTPRequestOperation;
class ZVBRUpgradeReminderDialogController;
class ZVKFUpdateProgressDialogController;

// The update and upgrade checks behind ZVBRPlugin. The update check fetches a small JSON file
// naming the newest version; a newer one is offered in an alert, and on acceptance the archive
// it names (a .tar.gz holding the plug-in bundle) is downloaded, checked, unpacked beside the
// installed bundle and renamed into its place, so that a failure at any step leaves the
// installed bundle as it was. Then the user may restart the host. The upgrade check fetches a
// richer file and shows the reminder sheet.
//
// The update file: {"latest-version": "2.1", "download-url": "https://.../Vendamo-2.1.tar.gz",
// "changelogs": {"default": ["line", ...], "de_DE": [...]}}; the archive holds the bundle
// folder ("Vendamo.daylite-plugin/Info.plist", ...) at its top level.
//
// Every fetch goes through the HTTP client with a time-out of 30 seconds; its outcome is
// handled on the main thread. Tools (tar) run through the command runner.
class ZVKFPluginUpdater : public QObject, public ZVBRPluginUpdater
{
    Q_OBJECT
public:
    static constexpr double RequestTimeout = 30;
    static constexpr const char *BundleExtension = ".daylite-plugin";

    // Progress messages of the self-update, shown as written.
    static constexpr const char *DownloadingMessage = "Downloading update...";
    static constexpr const char *VerifyingMessage = "Verifying download...";
    static constexpr const char *UnpackingMessage = "Unpacking update...";
    static constexpr const char *RemovingMessage = "Removing old files...";
    static constexpr const char *CopyingMessage = "Copying new files...";
    static constexpr const char *CleaningUpMessage = "Cleaning up...";
    static constexpr const char *RestartingMessage = "Restarting Daylite..";

    struct UpdateInformation
    {
        QString latestVersion;
        QVariantMap changelogs; // language or locale identifier -> list of lines
        QUrl downloadURL;
    };

    ZVKFPluginUpdater();
    // Where information and archives may come from: https, or plain http on this machine.
    static bool isAcceptableAddress(const QUrl &url);
    ~ZVKFPluginUpdater() override;

    // The update information of a fetched file; nullopt (and why in *error) when it is not
    // JSON, not an object, lacks "latest-version" or "download-url", or has a member of the
    // wrong kind.
    static std::optional<UpdateInformation> updateInformationFromJSON(const QByteArray &json,
                                                                      QString *error);
    // The same for the upgrade information, kept whole for the reminder sheet.
    static std::optional<QVariantMap> upgradeInformationFromJSON(const QByteArray &json,
                                                                 QString *error);
    // The alert's informative text: the availability line, then the change lines of the
    // locale identifier, else of "default".
    static QString updateAlertText(const UpdateInformation &information,
                                   const QString &localeIdentifier);

    void checkForUpdates(ZVBRPlugin &plugin, const QUrl &url) override;
    void checkForUpgrades(ZVBRPlugin &plugin, const QUrl &url) override;

    // Downloads and installs the update, with the progress window; the user has accepted it.
    void installUpdate(ZVBRPlugin &plugin, const UpdateInformation &information);

    // The bundle's folder name ("Vendamo.daylite-plugin") and where it is installed: the
    // per-user plug-ins folder the host reads.
    static QString installedBundleName(const ZVBRPlugin &plugin);
    static QString installationPath(const ZVBRPlugin &plugin);

    // The windows of the last self-update and upgrade reminder (null before any).
    std::shared_ptr<ZVKFUpdateProgressDialogController> progressDialog() const
    {
        return m_progress;
    }
    std::shared_ptr<ZVBRUpgradeReminderDialogController> reminderDialog() const
    {
        return m_reminder;
    }
    // Fetches and downloads still under way.
    int runningRequestCount() const { return int(m_operations.size()); }
    bool isInstalling() const { return m_installing; }

private:
    using Fetched = std::function<void(int status, const QByteArray &body, const QString &error)>;
    using Progress = std::function<void(qint64 received, qint64 expected)>;

    void fetch(const QUrl &url, Fetched done, Progress progress = {});
    void forget(const ZVBRAFHTTPRequestOperation *operation);
    using InformationArrived = std::function<void(ZVBRPlugin &plugin, const QString &currentVersion,
                                                  const QByteArray &body)>;
    // The shared first steps of both checks: the address is checked and fetched, and a
    // successful answer's body goes to `arrived`; a refused address or a failed answer is
    // logged under `check` ("update check", "upgrade check") and ends in `failed`.
    void fetchInformation(ZVBRPlugin &plugin, const QUrl &url, const QString &check,
                          InformationArrived arrived, std::function<void(ZVBRPlugin &)> failed);
    void updateInformationArrived(ZVBRPlugin &plugin, const QUrl &url,
                                  const QString &currentVersion, const QByteArray &body);
    void upgradeInformationArrived(ZVBRPlugin &plugin, const QUrl &url,
                                   const QString &currentVersion, const QByteArray &body);
    void downloadArrived(ZVBRPlugin &plugin, const UpdateInformation &information, int status,
                         const QByteArray &body, const QString &error);
    // The steps after the download; false with the failure's text key, and why when that is
    // known, when one fails.
    bool installArchive(ZVBRPlugin &plugin, const QString &archivePath, QString *failureKey,
                        QString *reason);
    // Ends the self-update with the failure's text and its reason in the progress window.
    void failInstallation(const QString &failureKey, const QString &logLine, const QString &reason);
    void offerRestart(const UpdateInformation &information);

    std::vector<std::shared_ptr<ZVBRAFHTTPRequestOperation>> m_operations;
    std::shared_ptr<ZVKFUpdateProgressDialogController> m_progress;
    std::shared_ptr<ZVBRUpgradeReminderDialogController> m_reminder;
    bool m_installing = false;
    bool m_offering = false; // the update alert is open
    QString m_installedVersion; // installed by this process, in use after the restart
};
