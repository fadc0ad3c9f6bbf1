#include "DLDocument.h"
#include "DLMainWindowController.h"
#include "DLPObjectContext.h"
#include "GWUser.h"
#include "HostAppTestSupport.h"
#include "HostFixture.h"
#include "MainWindowTracker.h"
#include "NotificationCenter.h"
#include "RefusingStore.h"
#include "ScriptedInteraction.h"

#include <QPushButton>
#include <QWidget>

namespace {

// What a plug-in does with the host's notifications: a login window becoming main arms
// sign-in; any other window becoming main while the active main window has an object
// context and sign-in is armed is a sign-in; the document closing is a sign-off.
class SignInObserver
{
public:
    SignInObserver()
    {
        auto &center = NotificationCenter::defaultCenter();
        center.addObserver(this, QLatin1String(MainWindowTracker::WindowDidBecomeMainNotification),
                           [this](const NotificationCenter::Notification &n) { windowBecameMain(n); });
        center.addObserver(this, QLatin1String(DLDocument::DocumentDidCloseNotification),
                           [this](const NotificationCenter::Notification &n) {
                               const auto *document = static_cast<const DLDocument *>(n.sender);
                               events << QStringLiteral("close(context %1)")
                                             .arg(document && document->objectContext() ? "kept" : "gone");
                           });
    }
    ~SignInObserver() { NotificationCenter::defaultCenter().removeObserver(this); }

    void windowBecameMain(const NotificationCenter::Notification &n)
    {
        QObject *controller = n.userInfo.value(QLatin1String(MainWindowTracker::WindowControllerKey)).value<QObject *>();
        const QString name = controller ? QLatin1String(controller->metaObject()->className()) : QStringLiteral("none");
        events << QStringLiteral("main(%1)").arg(name);
        if (controller && controller->inherits("DLLoginController")) {
            armed = true;
            return;
        }
        DLDocument *document = DLDocument::dlDocument();
        DLMainWindowController *main = document ? document->firstOrderedMainWindowController() : nullptr;
        if (armed && main && main->objectContext() && main->objectContext()->user()) {
            armed = false;
            events << QStringLiteral("signed in");
        }
    }

    QStringList events;
    bool armed = false;
};

class SignInSequenceTest : public HostFixture
{};

} // namespace

TEST_F(SignInSequenceTest, LoginThenMainWindowThenCloseGivesEachNotificationOnceInOrder)
{
    SignInObserver observer;
    startHost();
    EXPECT_EQ(observer.events, QStringList{QStringLiteral("main(DLLoginController)")});

    signIn();
    EXPECT_EQ(observer.events, (QStringList{QStringLiteral("main(DLLoginController)"),
                                            QStringLiteral("main(DLMainWindowController)"),
                                            QStringLiteral("signed in")}));
    EXPECT_FALSE(host->loginController()->isWindowVisible());
    DLMainWindowController *main = host->mainWindowController();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->window()->windowTitle(), QStringLiteral("Vendamo"));

    // More activations of the same main window post nothing.
    main->window()->activateWindow();
    processEvents();
    EXPECT_EQ(observer.events.size(), 3);

    observer.events.clear();
    host->closeDocument();
    host->closeDocument(); // a second close is nothing
    processEvents();
    EXPECT_EQ(observer.events, (QStringList{QStringLiteral("close(context kept)"),
                                            QStringLiteral("main(DLLoginController)")}));
    EXPECT_EQ(host->document(), nullptr);
    EXPECT_EQ(DLDocument::dlDocument(), nullptr);
    EXPECT_TRUE(host->loginController()->isWindowVisible());

    // Signing in again is a second sign-in.
    observer.events.clear();
    signIn();
    EXPECT_EQ(observer.events, (QStringList{QStringLiteral("main(DLMainWindowController)"),
                                            QStringLiteral("signed in")}));
}

TEST_F(SignInSequenceTest, ClosingTheMainWindowClosesTheDatabase)
{
    signIn();
    NotificationRecorder closes(QLatin1String(DLDocument::DocumentDidCloseNotification));
    DLDocument *document = host->document();
    host->mainWindowController()->window()->close();
    processEvents();
    ASSERT_EQ(closes.count(), 1);
    EXPECT_EQ(closes.entries().at(0).sender, static_cast<const void *>(document));
    EXPECT_EQ(host->document(), nullptr);
    EXPECT_TRUE(host->loginController()->isWindowVisible());
}

TEST_F(SignInSequenceTest, TheSignedInUserIsTheOneChosen)
{
    DLLoginController *login = host->loginController();
    ASSERT_EQ(login->users().size(), 3);
    ASSERT_TRUE(login->selectUserWithPrimaryKey(login->users().at(1).primaryKey));
    signIn();
    const auto user = host->document()->objectContext()->user();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->name(), login->users().at(1).name);
    EXPECT_EQ(host->document()->location(), databaseLocation());
}

TEST(DatabaseLocationTest, OptionBeforeEnvironmentBeforeDefault)
{
    const struct
    {
        const char *option;
        const char *environment;
        const char *expected;
    } cases[] = {
        {"/a.sqlite", "/b.sqlite", "/a.sqlite"},
        {"", "postgresql://u@h/db", "postgresql://u@h/db"},
        {"  ", "", "/default.sqlite"},
        {"", "", "/default.sqlite"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(HostApplication::chooseDatabaseLocation(QLatin1String(c.option), QLatin1String(c.environment),
                                                          QStringLiteral("/default.sqlite")),
                  QLatin1String(c.expected));
    }
    EXPECT_TRUE(HostApplication::isDatabaseUrl(QStringLiteral("postgresql://u@h/db")));
    EXPECT_FALSE(HostApplication::isDatabaseUrl(QStringLiteral("/home/u/db.sqlite")));
}

TEST_F(SignInSequenceTest, DatabasesThatCannotBeOpenedAreReportedInTheLoginWindow)
{
    DLLoginController *login = host->loginController();
    const QString missing = folder.filePath(QStringLiteral("missing.sqlite"));
    const struct
    {
        QString location;
        const char *shown;
    } cases[] = {
        {missing, "There is no database"},
        {folder.path(), "is a folder"},
        // Nothing listens there: the server cannot be reached.
        {QStringLiteral("postgresql://nobody@127.0.0.1:9/none"), "could not be opened"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location.toStdString());
        LogCapture quiet;
        login->setDatabaseLocation(c.location);
        EXPECT_TRUE(login->users().isEmpty());
        EXPECT_TRUE(login->errorText().contains(QLatin1String(c.shown))) << login->errorText().toStdString();
        EXPECT_FALSE(login->signIn());
    }
    EXPECT_FALSE(QFile::exists(missing)) << "no database is made without asking";

    // A new database gets a first user to sign in as.
    const QString made = folder.filePath(QStringLiteral("new/made.sqlite"));
    login->setNewDatabaseLocation(made);
    ASSERT_EQ(login->users().size(), 1) << login->errorText().toStdString();
    EXPECT_TRUE(login->signIn());
    processEvents();
    EXPECT_EQ(host->document()->location(), made);
}

// The people who share a database add themselves in the login window: New User… asks for a
// name, the new user is listed and chosen, and signs in as an ordinary user. A name that is
// empty or taken (in any case) adds no one and says why; Cancel adds no one.
TEST_F(SignInSequenceTest, NewUserAddsAPersonWhoThenSignsIn)
{
    DLLoginController *login = host->loginController();
    auto *newUser = login->window()->findChild<QPushButton *>(QStringLiteral("newUserButton"));
    ASSERT_NE(newUser, nullptr);
    ASSERT_TRUE(newUser->isVisible());
    ASSERT_TRUE(newUser->isEnabled());
    const int before = login->users().size();
    const QString taken = login->users().at(0).name.toUpper();

    const struct
    {
        const char *name;
        const char *typed;
        bool cancel;
        const char *shown; // the error shown, empty when no one is added for lack of asking
    } refused[] = {
        {"cancelled", "Jamie Lee", true, ""},
        {"no name", "   ", false, "Give the new user a name."},
        {"a name taken", nullptr, false, "is a user of this database already"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        ScriptedInteraction script;
        const QString typed = c.typed ? QString::fromUtf8(c.typed) : taken;
        if (c.cancel)
            script.enterText(typed, 1);
        else
            script.enterText(typed);
        newUser->click();
        EXPECT_EQ(login->users().size(), before);
        EXPECT_TRUE(login->errorText().contains(QLatin1String(c.shown))) << login->errorText().toStdString();
    }

    ScriptedInteraction script;
    script.enterText(QStringLiteral("  Jamie   Lee "));
    newUser->click();
    ASSERT_EQ(login->users().size(), before + 1) << login->errorText().toStdString();
    EXPECT_TRUE(login->errorText().isEmpty());
    EXPECT_EQ(login->selectedUserKey(), login->users().constLast().primaryKey);
    EXPECT_EQ(login->users().constLast().name, QStringLiteral("Jamie Lee"));
    signIn();
    const auto user = host->document()->objectContext()->user();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->name(), QStringLiteral("Jamie Lee"));
    EXPECT_FALSE(user->isAdminOrSuperUser());
}

// A new user the database refuses (its disk full, or read only) is told in the login window,
// and leaves no user and no person behind; with room again, the same name is added once.
TEST_F(SignInSequenceTest, ANewUserTheDatabaseRefusesIsToldAndLeavesNoHalfUser)
{
    DLLoginController *login = host->loginController();
    auto *newUser = login->window()->findChild<QPushButton *>(QStringLiteral("newUserButton"));
    ASSERT_NE(newUser, nullptr);
    const int listed = login->users().size();
    // As another connection reads the database.
    const auto stored = [this](const char *entity) {
        QString error;
        auto other = DLPObjectContext::open(databaseLocation(), &error);
        EXPECT_TRUE(other) << error.toStdString();
        return other ? other->objectsForEntityNamed(QString::fromLatin1(entity)).size() : -1;
    };
    const auto users = stored("User");
    const auto people = stored("Contact");
    {
        ScriptedInteraction script;
        script.enterText(QStringLiteral("Jamie Lee"));
        {
            ASSERT_NE(host->loginContext(), nullptr);
            RefusingStore refusing(*host->loginContext());
            ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            newUser->click();
        }
        EXPECT_EQ(script.alerts().size(), 1) << "only the question";
    }
    EXPECT_EQ(login->errorText(),
              QStringLiteral("“Jamie Lee” could not be added to the database."));
    EXPECT_EQ(login->users().size(), listed);
    EXPECT_EQ(stored("User"), users) << "no user";
    EXPECT_EQ(stored("Contact"), people) << "and no person";

    // With room again, New User… adds the same name, once.
    ScriptedInteraction script;
    script.enterText(QStringLiteral("Jamie Lee"));
    newUser->click();
    ASSERT_EQ(login->users().size(), listed + 1) << login->errorText().toStdString();
    EXPECT_TRUE(login->errorText().isEmpty());
    EXPECT_EQ(login->users().constLast().name, QStringLiteral("Jamie Lee"));
    EXPECT_EQ(stored("User"), users + 1);
    EXPECT_EQ(stored("Contact"), people + 1);
    ASSERT_NO_FATAL_FAILURE(signIn());
    EXPECT_TRUE(host->document()->objectContext()->user());
}
