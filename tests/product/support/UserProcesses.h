#pragma once

#include "Interaction.h"
#include "TestDatabase.h"
#include "ZVDayliteBidrell.h"

#include <QLocale>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

class DLPObjectContext;

// Several users of one database as separate processes, as they are in real use: the test
// program runs itself again once per user, with only the running test selected and the
// user's number and the database in the environment. The test's body asks isUser() to know
// which side it is on:
//
//     TEST_F(SharedInvoice, FourUsersPayOnce) {
//         if (UserProcesses::isUser()) { UserSession me; ...one user's work...; return; }
//         ...set up the database...
//         EXPECT_EQ(UserProcesses::run(4, db->storeUrl()).failed, 0);
//         ...check what all of them left...
//     }
//
// A user process reports a failed expectation by its exit status; what it prints goes to
// the test's output.
namespace UserProcesses {

bool isUser();
// 0 … count - 1 in a user process; -1 in the test itself.
int userIndex();
// The database the users work on.
QString storeUrl();
// What the test handed its users (record IDs, say).
QStringList arguments();

// In a user process: waits until every user of the run has come this far (UserSession does,
// once signed in), so that all start their work at the same moment. false after a minute.
bool waitForAllUsers();
// In a user process: the same for a later step of the work, named (a round's step, say), so
// that users meet again before each racing step rather than only at the start.
bool meet(const QString &step);
// In a user process: says that this user has taken the named step / waits until some user has
// (false past the deadline of an event): steps taken one after another by different users,
// in the order the test sets rather than the one the machine happens to give.
bool markDone(const QString &step);
bool waitUntilDone(const QString &step);

// How many rounds each user runs: `usual` in an ordinary run (fewer than fifty only where a
// round is slow, such as rendering a PDF), or VENDAMO_TEST_ROUNDS when it is set
// (scripts/shared-users runs every shared-database test with fifty). The users inherit it,
// so they run as many as the test checks.
int rounds(int usual);

struct Outcome
{
    int failed = 0;          // exited with a status other than 0 (killed ones included)
    int killed = 0;          // ended by a signal (a crash point, say)
};
// Runs `count` users of the running test at once against the store and waits for all of
// them. Each gets the arguments (no commas in them); `extra` is added to each user's
// environment.
Outcome run(int count, const QString &storeUrl, const QStringList &arguments = {},
            const QProcessEnvironment &extra = QProcessEnvironment());

} // namespace UserProcesses

// In a user process: the plug-in signed in, as the first user of the database, over a
// context of its own on the store, and alerts answered with their default button and
// counted by message.
class UserSession : public Interaction
{
public:
    UserSession();
    ~UserSession() override;
    UserSession(const UserSession &) = delete;
    UserSession &operator=(const UserSession &) = delete;

    DLPObjectContext &context() const { return *m_context; }
    bool isOpen() const { return m_context != nullptr; }
    // Alerts shown so far whose message or informative text contains `text`.
    int alertsContaining(const QString &text) const;
    // Each alert shown so far: its message and informative text on two lines.
    const QStringList &alerts() const { return m_alerts; }

    AlertAnswer runAlert(const Alert &alert) override;
    std::optional<QStringList> runOpenPanel(const OpenPanel &) override { return std::nullopt; }
    std::optional<QString> runSavePanel(const SavePanel &) override { return std::nullopt; }
    bool openUrl(const QUrl &) override { return true; }

private:
    std::unique_ptr<ZVDayliteBidrell> m_plugin;
    std::unique_ptr<DLPObjectContext> m_context;
    QStringList m_alerts;
    Interaction *m_previous = nullptr;
};

// The test's side of a database several user processes share: the sample database in a file
// (SQLite; on PostgreSQL the test server's) with the plug-in signed in, the locale English
// (Australia). In a user process it sets up nothing: the user opens a UserSession.
class SharedDatabaseFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    DLPObjectContext &context() const { return db->context(); }
    bool save();

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<ZVDayliteBidrell> plugin;

private:
    QLocale m_savedLocale;
};
