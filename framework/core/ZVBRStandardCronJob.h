#pragma once

#include "ZVBRAbstractCronJob2.h"
#include "ZVBRPluginSession.h"

#include <QByteArray>
#include <optional>

class ZVBRLogger;

// A session job that runs every launchInterval seconds after its last successful run and
// keeps its state ("active", the last launch and finish dates, the interval) in the
// database's user defaults under its class name, so the schedule survives sign-off and is
// shared by every user of the database. It has a log file of its own per creation.
//
// Subclasses declare Q_OBJECT and may hide defaultLaunchInterval() and
// useMcUserDefaultsGlobalScope(). One job per class and session: registerAutoLoading<T>()
// makes the session create it at every sign-in, sharedJob<T>() finds it.
class ZVBRStandardCronJob : public ZVBRAbstractCronJob2
{
    Q_OBJECT
public:
    static int defaultLaunchInterval() { return 300; }
    static bool useMcUserDefaultsGlobalScope() { return false; }
    template<class T>
    static QString mcUserDefaultsKey()
    {
        return QString::fromLatin1(T::staticMetaObject.className());
    }

    // The job of class T for this session: the one stored in the database's user defaults
    // when there is one that reads back, else a new one. It schedules its next launch on
    // the next turn of the event loop.
    template<class T>
    static std::shared_ptr<T> createSessionObject()
    {
        static_assert(std::is_base_of_v<ZVBRStandardCronJob, T>, "standard jobs derive from ZVBRStandardCronJob");
        static_assert(QtPrivate::HasQ_OBJECT_Macro<T>::Value, "standard jobs declare Q_OBJECT");
        const QString key = mcUserDefaultsKey<T>();
        registerUserDefault(key, T::useMcUserDefaultsGlobalScope());
        auto job = create<T>();
        job->setUp(T::defaultLaunchInterval());
        if (const auto stored = job->storedArchive())
            job->restoreFromArchive(*stored);
        job->scheduleNextLaunchSoon();
        return job;
    }
    template<class T>
    static void registerAutoLoading()
    {
        ZVBRPluginSession::registerAutoLoadingClass(mcUserDefaultsKey<T>(),
                                                    [] { return createSessionObject<T>(); });
    }
    template<class T>
    static std::shared_ptr<T> sharedJob()
    {
        ZVBRPluginSession *session = ZVBRPluginSession::sharedPluginSession();
        return session ? std::dynamic_pointer_cast<T>(session->autoLoadingObjectForClass(mcUserDefaultsKey<T>()))
                       : nullptr;
    }

    ZVBRStandardCronJob();
    ~ZVBRStandardCronJob() override;

    int launchInterval() const { return m_launchInterval; }
    void setLaunchInterval(int seconds);
    ZVBRLogger *logger() const { return m_logger.get(); }

    // The last successful run plus the interval; none before the first one, so a new job
    // waits to be launched once by hand.
    QDateTime nextLaunchDate() const override;

    QStringList persistentKeys() const override;
    QVariantMap archive() const override;
    void restoreFromArchive(const QVariantMap &archive) override;
    // The archive as stored: an XML property list.
    static QByteArray archivedData(const QVariantMap &archive);
    // The dictionary of stored data; none for data that does not read back as one.
    static std::optional<QVariantMap> unarchivedData(const QByteArray &data);

protected:
    // Stores the whole archive under the class's key (not after sign-off).
    void persistenceValueDidChange() override;

private:
    static void registerUserDefault(const QString &key, bool global);
    void setUp(int launchInterval);
    std::optional<QVariantMap> storedArchive() const;
    void scheduleNextLaunchSoon();

    int m_launchInterval = 300;
    std::unique_ptr<ZVBRLogger> m_logger;
};
