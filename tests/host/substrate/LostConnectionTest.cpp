// The PostgreSQL server stopped and started again while the program is connected to it: what
// is asked of the store while it is down fails, with the changes kept; once it is back, the
// same context reads and saves again, and an action cut off by it stores nothing of itself.
// Each test runs a server of its own, which it stops and starts.
#include "DLPObjectContext.h"
#include "GWCategory.h"
#include "GWOrganization.h"
#include "PrivatePostgres.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

namespace {

class LostConnection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!TestDatabase::usesPostgres())
            GTEST_SKIP() << "A server that goes away is PostgreSQL's case.";
        server = std::make_unique<PrivatePostgres>();
        ASSERT_FALSE(server->url().isEmpty()) << server->error().toStdString();
        db = std::make_unique<TestDatabase>(server->url(), TestDatabase::Contents::Sample);
    }
    void TearDown() override
    {
        db.reset();
        server.reset();
    }

    // The organisation's name as another program reads it now.
    QString storedName(qint64 key)
    {
        QString error;
        auto other = DLPObjectContext::open(server->url(), &error);
        if (!other)
            return QStringLiteral("(not opened: %1)").arg(error);
        auto record = std::dynamic_pointer_cast<GWOrganization>(
            other->objectForEntityNamed(QStringLiteral("Organization"), key));
        return record ? record->name() : QStringLiteral("(none)");
    }

    std::unique_ptr<PrivatePostgres> server;
    std::unique_ptr<TestDatabase> db;
};

TEST_F(LostConnection, SaveRefusedWhileDownKeepsTheChangeAndWorksOnceTheServerIsBack)
{
    DLPObjectContext &context = db->context();
    const qint64 key = db->organization->primaryKey();
    ASSERT_TRUE(server->pause()) << server->error().toStdString();
    db->organization->setName(QStringLiteral("Typed while down"));
    QString error;
    EXPECT_FALSE(context.saveChanges(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(db->organization->name(), QStringLiteral("Typed while down"));
    EXPECT_TRUE(context.hasChanges());
    // Tried again while still down: refused again, still kept.
    EXPECT_FALSE(context.saveChanges(&error));
    EXPECT_EQ(db->organization->name(), QStringLiteral("Typed while down"));

    ASSERT_TRUE(server->resume()) << server->error().toStdString();
    EXPECT_TRUE(context.saveChanges(&error)) << error.toStdString();
    EXPECT_EQ(storedName(key), QStringLiteral("Typed while down"));
    // Reads on the same context work too.
    EXPECT_EQ(context.objects<GWCategory>(QStringLiteral("Category")).size(), 3);
}

// No statement failed while the server was down: the first read after it is back, and the first
// save, are the ones that meet the closed connection.
TEST_F(LostConnection, FirstReadAndSaveAfterARestartWork)
{
    DLPObjectContext &context = db->context();
    const qint64 key = db->organization->primaryKey();
    ASSERT_TRUE(server->pause()) << server->error().toStdString();
    ASSERT_TRUE(server->resume()) << server->error().toStdString();
    EXPECT_EQ(context.resultCountForEntityNamed(QStringLiteral("Category")), 3);

    ASSERT_TRUE(server->pause()) << server->error().toStdString();
    ASSERT_TRUE(server->resume()) << server->error().toStdString();
    db->organization->setName(QStringLiteral("Saved after the restart"));
    QString error;
    EXPECT_TRUE(context.saveChanges(&error)) << error.toStdString();
    EXPECT_EQ(storedName(key), QStringLiteral("Saved after the restart"));
}

// An action whose first step was committed to its transaction when the server went away:
// nothing of it is stored, also not a step taken after the server is back within the same
// action (it would otherwise be committed alone on a new connection).
TEST_F(LostConnection, ActionCutOffMidwayStoresNothingOfItself)
{
    DLPObjectContext &context = db->context();
    const qint64 key = db->organization->primaryKey();
    const QString before = db->organization->name();
    QString stepError;
    bool laterStepSaved = false;
    QString error;
    const bool done = context.performAsOneTransaction(
        [&](QString *) {
            db->organization->setName(QStringLiteral("First step"));
            if (!context.saveChanges(&stepError))
                return false;
            if (!server->pause() || !server->resume())
                return false;
            db->supplierCategory->setName(QStringLiteral("Later step"));
            laterStepSaved = context.saveChanges(&stepError);
            return laterStepSaved;
        },
        &error);
    EXPECT_FALSE(done);
    EXPECT_FALSE(laterStepSaved);
    EXPECT_EQ(storedName(key), before);

    // The next action works on a connection opened again.
    db->organization->setName(QStringLiteral("Next action"));
    EXPECT_TRUE(context.saveChanges(&error)) << error.toStdString();
    EXPECT_EQ(storedName(key), QStringLiteral("Next action"));
}

} // namespace
