// A store made before an index was declared gets it when it is opened, on SQLite and on
// PostgreSQL: once, keeping its rows and its schema version, and also when several programs
// open it at the same moment. One that may not take them now still opens.
#include "DLPObject.h"
#include "DLPObjectContext.h"
#include "EntitySchema.h"
#include "GWTask.h"
#include "Logging.h"
#include "SqlStore.h"
#include "TestDatabase.h"
#include "TestDeadline.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Set in the processes the concurrent case starts: the store each of them opens.
const char *const OpenerVariable = "VENDAMO_TEST_INDEX_OPENER_STORE";

// Indexes a store made by an earlier version lacked: those the activity reads sort by, and a
// key's index (any declared index must come back, not only the newest).
const QStringList DroppedIndexes {QStringLiteral("Task_completeDate_taskID_idx"),
                                  QStringLiteral("Timeblock_startDate_timeblockID_idx"),
                                  QStringLiteral("Task_categoryID_idx")};

QSet<QString> indexNames(DLPObjectContext &context)
{
    QString error;
    const auto names = context.store().indexNames(&error);
    EXPECT_TRUE(names) << error.toStdString();
    return names.value_or(QSet<QString>());
}

// The test's store as an earlier version left it: without the dropped indexes, closed.
QSet<QString> makeOlderStore(TestDatabase &db)
{
    const QSet<QString> complete = indexNames(db.context());
    for (const QString &name : DroppedIndexes) {
        EXPECT_TRUE(complete.contains(name)) << "a new store lacks " << name.toStdString();
        // Not prepared: PostgreSQL prepares no DROP.
        QSqlQuery drop(db.context().store().database());
        EXPECT_TRUE(drop.exec(QStringLiteral("DROP INDEX ") + SqlStore::quote(name)))
            << drop.lastError().text().toStdString();
    }
    EXPECT_FALSE(indexNames(db.context()).intersects(QSet<QString>(DroppedIndexes.begin(), DroppedIndexes.end())));
    db.close();
    return complete;
}

TEST(StoreIndexes, OpeningAnOlderStoreAddsTheMissingIndexesOnce)
{
    if (qEnvironmentVariableIsSet(OpenerVariable))
        GTEST_SKIP() << "an opener of the concurrent case";
    TestDatabase db(TestDatabase::Contents::Sample, TestDatabase::Storage::File);
    const QSet<QString> complete = makeOlderStore(db);
    // Opened twice: the first adds the indexes, the second finds them there.
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        QString error;
        auto context = DLPObjectContext::open(db.storeUrl(), &error);
        ASSERT_TRUE(context) << error.toStdString();
        EXPECT_EQ(indexNames(*context), complete);
        EXPECT_EQ(context->store().schemaVersion(), EntitySchema::Version);
        EXPECT_EQ(context->resultCountForEntityNamed(QStringLiteral("Task")), 1);
        EXPECT_EQ(context->resultCountForEntityNamed(QStringLiteral("Timeblock")), 1);
    }
}

// The URL of the older store for a user who may read and write its rows but not change its
// tables: on PostgreSQL a role of its own that owns none of them (dropped with the object),
// on SQLite the file opened read-only.
class RestrictedUser
{
public:
    explicit RestrictedUser(const TestDatabase &db)
    {
        if (!TestDatabase::usesPostgres()) {
            QString path = db.storeUrl();
            path.remove(0, path.indexOf(QLatin1Char(':')) + 1);
            m_url = QStringLiteral("sqlite:file:%1?mode=ro").arg(path);
            return;
        }
        m_owner = db.storeUrl();
        m_role = QStringLiteral("vendamo_reader_p%1").arg(QCoreApplication::applicationPid());
        const QString role = SqlStore::quote(m_role);
        m_made = runAsOwner({QStringLiteral("DROP ROLE IF EXISTS %1").arg(role),
                             QStringLiteral("CREATE ROLE %1 LOGIN").arg(role),
                             QStringLiteral("GRANT USAGE ON SCHEMA public TO %1").arg(role),
                             QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1").arg(role),
                             QStringLiteral("GRANT USAGE, SELECT, UPDATE ON ALL SEQUENCES IN SCHEMA public TO %1").arg(role)});
        QUrl url(m_owner);
        url.setUserName(m_role);
        m_url = url.toString();
    }
    ~RestrictedUser()
    {
        if (m_made) {
            const QString role = SqlStore::quote(m_role);
            runAsOwner({QStringLiteral("DROP OWNED BY %1").arg(role), QStringLiteral("DROP ROLE %1").arg(role)});
        }
    }
    bool isReady() const { return !m_url.isEmpty() && (m_owner.isEmpty() || m_made); }
    QString url() const { return m_url; }

private:
    bool runAsOwner(const QStringList &statements) const
    {
        const QString name = QStringLiteral("vendamo-test-role");
        bool ok = true;
        {
            QSqlDatabase db = TestDatabase::openPostgres(m_owner, name);
            QSqlQuery q(db);
            q.exec(QStringLiteral("SET client_min_messages = WARNING"));
            for (const QString &sql : statements) {
                if (!q.exec(sql)) {
                    ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
                    ok = false;
                    break;
                }
            }
        }
        QSqlDatabase::removeDatabase(name);
        return ok;
    }

    QString m_owner;
    QString m_role;
    QString m_url;
    bool m_made = false;
};

// The lines logged while it lives.
class LogCapture
{
public:
    LogCapture()
    {
        Logging::setCaptureHook([this](const QString &line) {
            QMutexLocker locker(&m_mutex);
            m_lines << line;
        });
    }
    ~LogCapture() { Logging::setCaptureHook({}); }
    QStringList lines()
    {
        QMutexLocker locker(&m_mutex);
        return m_lines;
    }

private:
    QMutex m_mutex;
    QStringList m_lines;
};

// Indexes only speed reads up: a user who may not add them opens the older store all the same,
// reads it, and the failure is logged once; a later opening by its owner adds them.
TEST(StoreIndexes, AStoreTheIndexesCannotBeAddedToStillOpensAndReads)
{
    if (qEnvironmentVariableIsSet(OpenerVariable))
        GTEST_SKIP() << "an opener of the concurrent case";
    TestDatabase db(TestDatabase::Contents::Sample, TestDatabase::Storage::File);
    const QString taskName = db.task->name();
    const QSet<QString> complete = makeOlderStore(db);
    const QSet<QString> older = complete - QSet<QString>(DroppedIndexes.begin(), DroppedIndexes.end());
    RestrictedUser restricted(db);
    ASSERT_TRUE(restricted.isReady());
    {
        LogCapture log;
        QString error;
        auto context = DLPObjectContext::open(restricted.url(), &error);
        ASSERT_TRUE(context) << error.toStdString();
        const QStringList lines = log.lines();
        ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(lines.first().contains(QStringLiteral("missing indexes were not added"))) << lines.first().toStdString();
        EXPECT_EQ(context->store().schemaVersion(), EntitySchema::Version);
        EXPECT_EQ(indexNames(*context), older) << "nothing added, nothing lost";
        // Reads work, those that would use the missing indexes too.
        const auto tasks = context->objectsForEntityNamed(QStringLiteral("Task"));
        ASSERT_EQ(tasks.size(), 1);
        EXPECT_EQ(tasks.first()->valueForKey(QStringLiteral("name")).toString(), taskName);
        EXPECT_EQ(context->resultCountForEntityNamed(QStringLiteral("Timeblock")), 1);
    }
    db.reopen();
    EXPECT_EQ(indexNames(db.context()), complete);
}

// Programs started together on a store made before: each opens it (the later ones wait for
// the first to add the indexes, then find them), and the indexes are there once.
TEST(StoreIndexes, ProgramsOpeningAnOlderStoreAtOnceAllOpenIt)
{
    if (qEnvironmentVariableIsSet(OpenerVariable)) {
        QString error;
        auto context = DLPObjectContext::open(qEnvironmentVariable(OpenerVariable), &error);
        ASSERT_TRUE(context) << error.toStdString();
        const QSet<QString> names = indexNames(*context);
        for (const QString &name : DroppedIndexes)
            EXPECT_TRUE(names.contains(name)) << name.toStdString();
        return;
    }
    TestDatabase db(TestDatabase::Contents::Sample, TestDatabase::Storage::File);
    const QSet<QString> complete = makeOlderStore(db);
    constexpr int Openers = 4;
    std::vector<std::unique_ptr<QProcess>> openers;
    for (int i = 0; i < Openers; ++i) {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(OpenerVariable), db.storeUrl());
        // An opener works on the test's database, never on one of its own.
        environment.remove(QStringLiteral("VENDAMO_TEST_DATABASE_URL"));
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=StoreIndexes.ProgramsOpeningAnOlderStoreAtOnceAllOpenIt")});
        openers.push_back(std::move(process));
    }
    for (auto &process : openers) {
        ASSERT_TRUE(process->waitForFinished(TestDeadline::ProcessMs));
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0) << "an opener failed (its output is above)";
    }
    db.reopen();
    EXPECT_EQ(indexNames(db.context()), complete);
}

} // namespace
