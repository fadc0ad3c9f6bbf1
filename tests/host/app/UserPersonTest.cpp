#include "DLPObjectContext.h"
#include "GWContact.h"
#include "GWUser.h"
#include "HostApplication.h"
#include "TestDatabase.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The users of the database at `url` as another program reads them: name -> person's
// first and last name, and the person keys seen.
struct StoredUsers
{
    QMap<QString, QString> personOf;
    QSet<qint64> personKeys;
};

StoredUsers readUsers(const QString &url)
{
    StoredUsers stored;
    QString error;
    auto context = DLPObjectContext::open(url, &error);
    EXPECT_TRUE(context) << error.toStdString();
    if (!context)
        return stored;
    for (const auto &object : context->objectsForEntityNamed(QStringLiteral("User"))) {
        auto user = std::dynamic_pointer_cast<GWUser>(object);
        const auto person = user->contact();
        stored.personOf.insert(user->valueForKey(QStringLiteral("name")).toString(),
                               person ? person->firstName() + QLatin1Char('|') + person->lastName()
                                      : QStringLiteral("(none)"));
        if (person)
            stored.personKeys.insert(person->primaryKeyValue().toLongLong());
    }
    return stored;
}

} // namespace

// Each user is a person of the database: the first administrator and everyone added at the
// login window, so that rights and switches kept per person belong to that user alone.
TEST(UserPersonTest, EveryUserAddedAtTheLoginWindowIsAPersonOfTheirOwn)
{
    QTemporaryDir folder;
    const QString url = TestDatabase::freshStoreUrl(TestDatabase::Storage::File, folder.path());
    HostApplication::Options options;
    options.defaultDatabasePath = folder.filePath(QStringLiteral("unused.sqlite"));
    {
        HostApplication host(options);
        QString error;
        ASSERT_TRUE(host.usersForDatabase(url, true, &error)) << error.toStdString();
        ASSERT_TRUE(host.addUser(url, QStringLiteral("Sam Taylor"), &error)) << error.toStdString();
        ASSERT_TRUE(host.addUser(url, QStringLiteral("Mary Ann Lee"), &error)) << error.toStdString();
        ASSERT_TRUE(host.addUser(url, QStringLiteral("王小明"), &error)) << error.toStdString();
    }
    const StoredUsers stored = readUsers(url);
    ASSERT_EQ(stored.personOf.size(), 4);
    EXPECT_EQ(stored.personKeys.size(), 4) << "one person each";
    EXPECT_EQ(stored.personOf.value(QStringLiteral("Sam Taylor")), QStringLiteral("Sam|Taylor"));
    EXPECT_EQ(stored.personOf.value(QStringLiteral("Mary Ann Lee")), QStringLiteral("Mary Ann|Lee"));
    EXPECT_EQ(stored.personOf.value(QStringLiteral("王小明")), QStringLiteral("王小明|"));
    EXPECT_FALSE(stored.personOf.values().contains(QStringLiteral("(none)")));
}

// A database whose users were made without a person (by an earlier login window) gives each
// one a person of their own the next time the login window lists them.
TEST(UserPersonTest, UsersMadeWithoutAPersonGetOneWhenTheDatabaseIsOpened)
{
    QTemporaryDir folder;
    const QString url = TestDatabase::freshStoreUrl(TestDatabase::Storage::File, folder.path());
    {
        QString error;
        auto context = DLPObjectContext::open(url, &error);
        ASSERT_TRUE(context) << error.toStdString();
        for (const QString &name : {QStringLiteral("Admin"), QStringLiteral("Sam Taylor")}) {
            auto user = context->create<GWUser>(QStringLiteral("User"));
            user->setName(name);
            user->setValueForKey(true, QStringLiteral("active"));
        }
        ASSERT_TRUE(context->saveChanges(&error)) << error.toStdString();
    }
    HostApplication::Options options;
    options.defaultDatabasePath = folder.filePath(QStringLiteral("unused.sqlite"));
    {
        HostApplication host(options);
        QString error;
        const auto users = host.usersForDatabase(url, false, &error);
        ASSERT_TRUE(users) << error.toStdString();
        EXPECT_EQ(users->size(), 2);
    }
    const StoredUsers stored = readUsers(url);
    EXPECT_EQ(stored.personOf.value(QStringLiteral("Admin")), QStringLiteral("Admin|"));
    EXPECT_EQ(stored.personOf.value(QStringLiteral("Sam Taylor")), QStringLiteral("Sam|Taylor"));
    EXPECT_EQ(stored.personKeys.size(), 2);
}
