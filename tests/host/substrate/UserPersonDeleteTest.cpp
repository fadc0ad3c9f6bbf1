// A user's person carries what is kept per user (rights, switches): deleting it while it is a
// user's is refused at the save, whoever deletes it and whatever the copy in memory says.
#include "DLPObjectContext.h"
#include "GWConnectorMap.h"
#include "GWContact.h"
#include "GWUser.h"
#include "TestDatabase.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

struct Stored
{
    bool personThere = false;
    QVariant usersPerson;
    QVariant rowsContact;
};

// What another connection reads: the person, the user's person key, the key of the row kept
// for that person.
Stored storedState(const TestDatabase &db, qint64 person, qint64 user, qint64 row)
{
    Stored stored;
    auto other = db.openAnotherContext();
    if (!other)
        return stored;
    stored.personThere = other->objectForEntityNamed(QStringLiteral("Contact"), person) != nullptr;
    if (auto u = other->objectForEntityNamed(QStringLiteral("User"), user))
        stored.usersPerson = u->valueForKey(QStringLiteral("contactID"));
    if (auto r = other->objectForEntityNamed(QStringLiteral("ConnectorMap"), row))
        stored.rowsContact = r->valueForKey(QStringLiteral("contactID"));
    return stored;
}

} // namespace

TEST(UserPersonDelete, APersonWhoIsAUsersStaysAndTheSaveSaysWhy)
{
    const struct
    {
        const char *name;
        // Done before the person is deleted, in this context or through another connection.
        std::function<void(TestDatabase &, const std::shared_ptr<GWContact> &free)> before;
        bool usersPerson; // the deleted person is a user's when the save comes
    } cases[] = {
        {"the user's person", [](TestDatabase &, const std::shared_ptr<GWContact> &) {}, true},
        {"another connection made the other person a user's meanwhile",
         [](TestDatabase &db, const std::shared_ptr<GWContact> &free) {
             auto other = db.openAnotherContext();
             ASSERT_TRUE(other);
             auto user = other->objectForEntityNamed(QStringLiteral("User"), db.user->primaryKey());
             ASSERT_TRUE(user);
             user->setValueForKey(free->primaryKey(), QStringLiteral("contactID"));
             ASSERT_TRUE(other->saveChanges());
         },
         true},
        {"the user given the other person in the same save",
         [](TestDatabase &db, const std::shared_ptr<GWContact> &free) { db.user->setContact(free); }, false},
        {"the user deleted in the same save",
         [](TestDatabase &db, const std::shared_ptr<GWContact> &) { db.context().deleteObject(db.user); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabase db(TestDatabase::Contents::UserOnly, TestDatabase::Storage::File);
        auto &context = db.context();
        auto free = context.create<GWContact>(QStringLiteral("Contact"));
        free->setFirstName(QStringLiteral("Bo"));
        free->setLastName(QStringLiteral("Free"));
        // A row kept for the user's person, as rights are.
        auto row = context.create<GWConnectorMap>(QStringLiteral("ConnectorMap"));
        row->setForeignAppName(QStringLiteral("ZVBR"));
        row->setForeignEntityType(QStringLiteral("FeaturePermission"));
        row->setForeignID(QStringLiteral("ZVBR_Restriction.Costs"));
        row->setContactID(db.userContact->primaryKeyValue());
        ASSERT_TRUE(context.saveChanges());

        // The second case deletes the person the other connection gave the user.
        const bool byOther = QByteArray(c.name).startsWith("another");
        const auto victim = byOther ? free : db.userContact;
        c.before(db, free);
        const qint64 personKey = victim->primaryKey();
        const qint64 userKey = db.user->primaryKey();
        const qint64 rowKey = row->primaryKey();
        context.deleteObject(victim);
        QString error;
        const bool saved = context.saveChanges(&error);
        if (c.usersPerson) {
            EXPECT_FALSE(saved);
            const QString expected = QStringLiteral("“%1” cannot be deleted: it is the person record of the user "
                                                    "“Ada Admin”")
                                         .arg(victim->valueForKey(QStringLiteral("name")).toString());
            EXPECT_TRUE(error.contains(expected)) << error.toStdString();
            context.revertChanges();
            EXPECT_FALSE(victim->isDeleted());
            const Stored stored = storedState(db, personKey, userKey, rowKey);
            EXPECT_TRUE(stored.personThere);
            EXPECT_EQ(stored.usersPerson.toLongLong(), personKey);
            EXPECT_EQ(stored.rowsContact.toLongLong(), db.userContact->primaryKey()) << "the row keeps its key";
        } else {
            EXPECT_TRUE(saved) << error.toStdString();
            EXPECT_FALSE(storedState(db, personKey, userKey, rowKey).personThere);
        }
    }
}

// A person who is no user's goes as before: what points at it lets go.
TEST(UserPersonDelete, APersonWhoIsNoUsersIsDeleted)
{
    TestDatabase db(TestDatabase::Contents::Sample, TestDatabase::Storage::File);
    auto &context = db.context();
    const qint64 key = db.person->primaryKey();
    context.deleteObject(db.person);
    QString error;
    ASSERT_TRUE(context.saveChanges(&error)) << error.toStdString();
    auto other = db.openAnotherContext();
    ASSERT_TRUE(other);
    EXPECT_EQ(other->objectForEntityNamed(QStringLiteral("Contact"), key), nullptr);
}
