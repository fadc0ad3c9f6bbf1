// What a context tells once a save is committed: the records it inserted, updated and deleted,
// told once, and only what the database keeps (an action's saves when the action commits).
#include "DLPObjectContext.h"
#include "GWCategory.h"
#include "NotificationCenter.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// Holds one notification's three lists of record identifiers; tests compare them as whole
// QStringLists, so the order within each list matters.
struct Told
{
    QStringList inserted;
    QStringList updated;
    QStringList deleted;
};

// The notifications the context posts while alive.
class SaveListener
{
public:
    // The callback captures this, and the destructor removes the observer, so nothing writes into
    // a listener that no longer exists.
    explicit SaveListener(DLPObjectContext &context)
    {
        NotificationCenter::defaultCenter().addObserver(
            this, QString::fromLatin1(DLPObjectContext::ObjectsDidSaveNotification),
            [this](const NotificationCenter::Notification &notification) {
                // A key missing from userInfo gives an invalid QVariant, whose toStringList() is
                // empty, so a save with no deletions records an empty deleted list.
                const auto list = [&](const char *key) {
                    return notification.userInfo.value(QString::fromLatin1(key)).toStringList();
                };
                // Appends one entry per notification, so told.size() is the number of
                // notifications posted.
                told.append({list(DLPObjectContext::InsertedObjectsKey),
                             list(DLPObjectContext::UpdatedObjectsKey),
                             list(DLPObjectContext::DeletedObjectsKey)});
            },
            &context);
    }
    ~SaveListener() { NotificationCenter::defaultCenter().removeObserver(this); }
    QList<Told> told;
};

// Creates a category and saves it at once, so a test starts from a stored record; EXPECT_TRUE is
// used because gtest's ASSERT macros only work in functions returning void.
std::shared_ptr<GWCategory> savedCategory(DLPObjectContext &context, const char *name)
{
    auto category = context.create<GWCategory>(QStringLiteral("Category"));
    category->setValueForKey(QLatin1String(name), QStringLiteral("name"));
    EXPECT_TRUE(context.saveChanges());
    return category;
}

} // namespace

TEST(SaveNotification, ASaveTellsWhatItWroteOnce)
{
    TestDatabase db(TestDatabase::Contents::UserOnly);
    auto &context = db.context();
    const auto kept = savedCategory(context, "Kept");
    const auto doomed = savedCategory(context, "Doomed");
    // The listener is made after the setup saves, so only saves from here on are counted.
    SaveListener listener(context);

    auto added = context.create<GWCategory>(QStringLiteral("Category"));
    added->setValueForKey(QStringLiteral("Added"), QStringLiteral("name"));
    kept->setValueForKey(QStringLiteral("Kept again"), QStringLiteral("name"));
    context.deleteObject(doomed);
    // This one save holds an insert, an update and a delete, and must post exactly one
    // notification with one identifier in each list.
    ASSERT_TRUE(context.saveChanges());
    ASSERT_EQ(listener.told.size(), 1);
    EXPECT_EQ(listener.told.at(0).inserted, QStringList {added->stringReferenceIdentifier()});
    EXPECT_EQ(listener.told.at(0).updated, QStringList {kept->stringReferenceIdentifier()});
    EXPECT_EQ(listener.told.at(0).deleted, QStringList {doomed->stringReferenceIdentifier()});

    // Nothing to save, nothing told.
    ASSERT_TRUE(context.saveChanges());
    // A save with nothing pending posts nothing, so the count stays at 1.
    EXPECT_EQ(listener.told.size(), 1);
}

// Inside an action, saves are told when the outermost action commits; what an action that
// fails had saved is back in the database as it was, and is never told.
TEST(SaveNotification, AnActionTellsWhatItsCommitKeeps)
{
    const struct
    {
        const char *name;
        bool innerCommits;
        bool outerCommits;
        // Lists the deletions expected in the notification; outer is deleted and saved first, so
        // it comes first.
        QStringList deleted; // of "inner", "outer"
    } cases[] = {
        {"both commit", true, true, {QStringLiteral("outer"), QStringLiteral("inner")}},
        {"inner taken back", false, true, {QStringLiteral("outer")}},
        {"outer taken back", true, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabase db(TestDatabase::Contents::UserOnly);
        auto &context = db.context();
        const auto outer = savedCategory(context, "Outer");
        const auto inner = savedCategory(context, "Inner");
        const QHash<QString, QString> reference {
            {QStringLiteral("outer"), outer->stringReferenceIdentifier()},
            {QStringLiteral("inner"), inner->stringReferenceIdentifier()}};
        SaveListener listener(context);
        // The outer action deletes and saves outer, then runs a nested action; returning false
        // from either lambda takes that action back.
        const bool committed = context.performAsOneTransaction([&](QString *error) {
            context.deleteObject(outer);
            if (!context.saveChanges(error))
                return false;
            const bool innerDone = context.performAsOneTransaction([&](QString *innerError) {
                context.deleteObject(inner);
                // When innerCommits is false, the inner action fails even though its save
                // succeeded, so the delete of inner is undone.
                return context.saveChanges(innerError) && c.innerCommits;
            });
            EXPECT_EQ(innerDone, c.innerCommits);
            // Two saves have happened by now, yet nothing may be told until the outermost action
            // commits.
            EXPECT_TRUE(listener.told.isEmpty()) << "told before the outermost commit";
            return c.outerCommits;
        });
        ASSERT_EQ(committed, c.outerCommits);
        QStringList expected;
        for (const QString &which : c.deleted)
            expected << reference.value(which);
        if (expected.isEmpty()) {
            EXPECT_TRUE(listener.told.isEmpty());
        } else {
            ASSERT_EQ(listener.told.size(), 1);
            EXPECT_EQ(listener.told.at(0).deleted, expected);
        }
        EXPECT_EQ(outer->isDeleted(), c.outerCommits);
        // inner stays deleted only if both commit: an outer rollback also undoes what the inner
        // action committed.
        EXPECT_EQ(inner->isDeleted(), c.outerCommits && c.innerCommits);
    }
}

// An observer may save again from inside the notification.
TEST(SaveNotification, AnObserverMaySaveAgain)
{
    TestDatabase db(TestDatabase::Contents::UserOnly);
    auto &context = db.context();
    int told = 0;
    std::shared_ptr<GWCategory> second;
    // Only its address is used, as the observer's identity for adding and removing.
    const int observer = 0;
    NotificationCenter::defaultCenter().addObserver(
        &observer, QString::fromLatin1(DLPObjectContext::ObjectsDidSaveNotification),
        [&](const NotificationCenter::Notification &) {
            // Only the first notification saves again; that save posts a second notification, so
            // told ends at 2 and the counter stops endless recursion.
            if (++told == 1)
                second = savedCategory(context, "Second");
        },
        &context);
    savedCategory(context, "First");
    NotificationCenter::defaultCenter().removeObserver(&observer);
    EXPECT_EQ(told, 2);
    ASSERT_TRUE(second);
    // A record saved from inside the callback still gets its primary key.
    EXPECT_TRUE(second->hasPrimaryKey());
}
