/*
 * Implements the standard job's interval, its archive, and its storage as a property list in the
 * database's user defaults under the class name. createSessionObject calls registerUserDefault,
 * setUp, storedArchive, restoreFromArchive and scheduleNextLaunchSoon, in that order. After that,
 * each persistent change reaches persistenceValueDidChange, which writes the whole archive back.
 */
#include "ZVBRStandardCronJob.h"

#include "DLPObjectContext.h"
#include "Logging.h"
#include "MCUserDefaults+ZVKF.h"
#include "MCUserDefaults.h"
#include "PropertyList.h"
#include "ZVBRLogger.h"

#include <QTimer>

namespace {
const QString LaunchIntervalKey = QStringLiteral("launchInterval");
}

ZVBRStandardCronJob::ZVBRStandardCronJob() = default;

ZVBRStandardCronJob::~ZVBRStandardCronJob() = default;

void ZVBRStandardCronJob::registerUserDefault(const QString &key, bool global)
{
    zvbrRegisterDatabaseUserDefaultWithKey(key, QStringLiteral("Data"), QVariant(), global);
}

void ZVBRStandardCronJob::setUp(int launchInterval)
{
    m_launchInterval = launchInterval;
    m_logger = std::make_unique<ZVBRLogger>(className(), QString(), true);
}

void ZVBRStandardCronJob::scheduleNextLaunchSoon()
{
    // Only a weak reference is captured, so a job dropped before the event loop turns is neither
    // kept alive nor scheduled. The context object `this` also cancels the call once the job is
    // destroyed.
    std::weak_ptr<ZVBRAbstractCronJob2> weak = weak_from_this();
    QTimer::singleShot(0, this, [weak] {
        if (auto self = weak.lock())
            self->scheduleNextLaunch();
    });
}

void ZVBRStandardCronJob::setLaunchInterval(int seconds)
{
    if (m_launchInterval == seconds)
        return;
    m_launchInterval = seconds;
    didChangeValueForKey(LaunchIntervalKey);
}

QDateTime ZVBRStandardCronJob::nextLaunchDate() const
{
    const QDateTime last = lastFinishDate();
    // A finish at 10:00 with the default 300 s interval gives 10:05. A job that has never finished
    // gets an invalid date, meaning no next launch.
    return last.isValid() ? last.addSecs(m_launchInterval) : QDateTime();
}

QStringList ZVBRStandardCronJob::persistentKeys() const
{
    return ZVBRAbstractCronJob2::persistentKeys() << LaunchIntervalKey;
}

QVariantMap ZVBRStandardCronJob::archive() const
{
    QVariantMap archive = ZVBRAbstractCronJob2::archive();
    archive.insert(LaunchIntervalKey, qint64(m_launchInterval));
    return archive;
}

void ZVBRStandardCronJob::restoreFromArchive(const QVariantMap &archive)
{
    ZVBRAbstractCronJob2::restoreFromArchive(archive);
    bool ok = false;
    // A missing or non-numeric interval leaves the value setUp gave, so an archive without this
    // key keeps the class default.
    const int interval = archive.value(LaunchIntervalKey).toInt(&ok);
    if (ok)
        m_launchInterval = interval;
}

QByteArray ZVBRStandardCronJob::archivedData(const QVariantMap &archive)
{
    return PropertyList::write(archive);
}

std::optional<QVariantMap> ZVBRStandardCronJob::unarchivedData(const QByteArray &data)
{
    if (data.isEmpty())
        return std::nullopt;
    const PropertyList::ReadResult read = PropertyList::read(data);
    // Data that parses but is not a dictionary counts as unreadable, just like data that does not
    // parse.
    if (!read.ok() || read.value.metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    return read.value.toMap();
}

std::optional<QVariantMap> ZVBRStandardCronJob::storedArchive() const
{
    if (!objectContext())
        return std::nullopt;
    const QString key = className();
    const auto archive = unarchivedData(objectContext()->userDefaults().dataForKey(key));
    // hasStoredValueForKey separates "nothing stored yet", which is silent, from "stored but
    // unreadable", which is logged.
    if (!archive && objectContext()->userDefaults().hasStoredValueForKey(key))
        HLOG(QStringLiteral("%1: the stored job no longer reads back; starting afresh").arg(key));
    return archive;
}

void ZVBRStandardCronJob::persistenceValueDidChange()
{
    if (isDisposed() || !objectContext())
        return;
    QString error;
    const QByteArray data = PropertyList::write(archive(), &error);
    MCUserDefaults &defaults = objectContext()->userDefaults();
    // An empty write result or a failed store is logged with the property-list error when there is
    // one, else with the user defaults' last error.
    if (data.isEmpty() || !defaults.setData(data, className()))
        HLOG(QStringLiteral("error: %1").arg(error.isEmpty() ? defaults.lastError() : error));
}
