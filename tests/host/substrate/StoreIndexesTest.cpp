// A store made before an index was declared gets it when it is opened, on SQLite and on
// PostgreSQL: once, keeping its rows and its schema version, and also when several programs
// open it at the same moment.
#include "DLPObjectContext.h"
#include "EntitySchema.h"
#include "SqlStore.h"
#include "TestDatabase.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlError>
#include <QSqlQuery>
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
        ASSERT_TRUE(process->waitForFinished(120000));
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0) << "an opener failed (its output is above)";
    }
    db.reopen();
    EXPECT_EQ(indexNames(db.context()), complete);
}

} // namespace
