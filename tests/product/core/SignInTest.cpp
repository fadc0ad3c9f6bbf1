/*
 * Checks when the plug-in signs in, posts its lifecycle notifications and runs its launch step,
 * driven by posting the window-did-become-main notification with a login controller, a host main
 * window or null. LifecycleLog records the three lifecycle notification names in posting order,
 * and CountingPlugin counts launch calls. Each test resets the host registries and sign-in state,
 * registers the plug-in classes, and makes the log before the plugin. openDocument opens a
 * document and main window over a fresh user-only database; TearDown closes it before dropping the
 * plugin and the log.
 */
#include "ProductTestSupport.h"

#include "DLDocument.h"
#include "DLLoginController.h"
#include "DLMainWindowController.h"
#include "DLPObjectContext.h"
#include "TestDatabase.h"
#include "ZVBRFeature.h"
#include "ZVBRPluginSession.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

// PrintTo sits in the Qt namespace so gtest finds it by argument-dependent lookup and prints a
// failing QStringList comparison readably.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList &list, std::ostream *out)
{
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}
QT_END_NAMESPACE

namespace {

// Records the plug-in's own lifecycle notifications in the order they are posted.
class LifecycleLog
{
public:
    LifecycleLog()
    {
        // All three subscriptions use this as the observer, so the destructor's single
        // removeObserver drops them together.
        for (const char *name : {ZVBRPlugin::UserSignedInNotification, ZVBRPlugin::ReceivedObjectContextNotification,
                                 ZVBRPlugin::UserSignedOffNotification}) {
            NotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(name),
                                                            [this](const NotificationCenter::Notification &n) {
                                                                events << n.name;
                                                            });
        }
    }
    // Without this the centre would keep lambdas that capture a destroyed log.
    ~LifecycleLog() { NotificationCenter::defaultCenter().removeObserver(this); }
    QStringList events;
};

class CountingPlugin : public ZVDayliteBidrell
{
public:
    int launches = 0;
    void dayliteHasFinishedLaunching() override
    {
        ++launches;
        // Calls the base so the real launch step still runs; the counter only observes it.
        ZVDayliteBidrell::dayliteHasFinishedLaunching();
    }
};

class SignInTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetHostRegistries();
        ZVBRPlugin::resetSignInState();
        // Registries and sign-in state are reset before registering, so no test inherits a sign-in
        // or a registration from an earlier one.
        zvbrRegisterClasses(TestSupport::pluginBundlePath());
        // Observing before the plug-in does shows the notifications in the order posted
        // (delivery is synchronous, so a later observer sees nested posts first).
        log = std::make_unique<LifecycleLog>();
        plugin = std::make_unique<CountingPlugin>();
    }
    void TearDown() override
    {
        // The document is closed while the plugin still exists, so any sign-off it posts is still
        // handled and logged.
        closeDocument();
        plugin.reset();
        log.reset();
        ZVBRPlugin::resetSignInState();
    }

    void openDocument()
    {
        db = std::make_unique<TestDatabase>(TestDatabase::Contents::UserOnly);
        // The document gets the context with a no-op deleter, since the TestDatabase owns it;
        // closeDocument must therefore delete the document before resetting db.
        auto context = std::shared_ptr<DLPObjectContext>(&db->context(), [](DLPObjectContext *) {});
        document = new DLDocument(context, QStringLiteral("test"));
        mainWindow = new DLMainWindowController(document);
        document->addWindowController(mainWindow);
    }
    void closeDocument()
    {
        if (document) {
            document->close();
            delete document;
            document = nullptr;
            mainWindow = nullptr;
        }
        // Runs deferred deletions queued during close before the database they may refer to is
        // destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        db.reset();
    }
    void becomeMain(QObject *controller)
    {
        // The controller travels in the user info under windowController, with no sender.
        NotificationCenter::defaultCenter().postNotification(
            QString::fromLatin1(ZVBRPlugin::WindowDidBecomeMainNotification), nullptr,
            {{QStringLiteral("windowController"), QVariant::fromValue(controller)}});
    }

    std::unique_ptr<LifecycleLog> log;
    std::unique_ptr<CountingPlugin> plugin;
    std::unique_ptr<TestDatabase> db;
    DLDocument *document = nullptr;
    DLMainWindowController *mainWindow = nullptr;
    DLLoginController login;
};

const QString kIn = QString::fromLatin1(ZVBRPlugin::UserSignedInNotification);
const QString kContext = QString::fromLatin1(ZVBRPlugin::ReceivedObjectContextNotification);
const QString kOff = QString::fromLatin1(ZVBRPlugin::UserSignedOffNotification);

} // namespace

TEST_F(SignInTest, AMainWindowWithoutAContextSignsNothingIn)
{
    // Neither the login controller nor null brings an object context, so neither signs in or
    // launches.
    becomeMain(&login);
    becomeMain(nullptr);
    EXPECT_TRUE(log->events.isEmpty());
    EXPECT_FALSE(ZVBRPlugin::signInPosted());
    EXPECT_EQ(plugin->launches, 0);
}

TEST_F(SignInTest, OneSignInPerVisitOfTheLoginWindowAndOneLaunchPerProcess)
{
    becomeMain(&login);
    openDocument();
    becomeMain(mainWindow);
    // A second activation of the same main window posts nothing more.
    becomeMain(mainWindow);
    EXPECT_EQ(log->events, (QStringList{kIn, kContext})) << "two main windows, one sign-in";
    EXPECT_EQ(plugin->launches, 1);
    ASSERT_NE(plugin->session(), nullptr);
    EXPECT_EQ(ZVBRPluginSession::sharedPluginSession(), plugin->session());
    EXPECT_EQ(plugin->objectContext(), &db->context());

    // Passing through the login window allows one more sign-in, but the launch count stays at 1.
    becomeMain(&login);
    becomeMain(mainWindow);
    EXPECT_EQ(log->events, (QStringList{kIn, kContext, kIn, kContext})) << "the login window re-arms sign-in";
    EXPECT_EQ(plugin->launches, 1) << "the launch step runs once per process";
}

TEST_F(SignInTest, ClosingTheDocumentSignsOffAndTearsTheSessionDown)
{
    struct Disposable : ZVBRPluginSessionObject
    {
        int *count;
        explicit Disposable(int *c) : count(c) {}
        // Counts dispose calls so the test can see the session disposing what was registered with
        // it.
        void dispose() override { ++*count; }
    };
    openDocument();
    becomeMain(mainWindow);
    ASSERT_NE(plugin->session(), nullptr);
    int disposed = 0;
    plugin->session()->registerSessionObject(std::make_shared<Disposable>(&disposed));

    // Closing alone, before any delete, posts sign-off and clears the session, the shared session
    // and the plugin's context.
    document->close();
    EXPECT_EQ(log->events, (QStringList{kIn, kContext, kOff}));
    EXPECT_EQ(disposed, 1);
    EXPECT_EQ(plugin->session(), nullptr);
    EXPECT_EQ(ZVBRPluginSession::sharedPluginSession(), nullptr);
    EXPECT_EQ(plugin->objectContext(), nullptr);

    // Reopening a database without passing through the login window still signs in.
    delete document;
    // Reopening without the login window still signs in: the count of kIn reaches 2.
    document = nullptr;
    openDocument();
    becomeMain(mainWindow);
    EXPECT_EQ(log->events.count(kIn), 2);
    EXPECT_NE(plugin->session(), nullptr);
}

TEST_F(SignInTest, RightsAreTakenAtSignIn)
{
    openDocument();
    // The context is set only long enough to write the feature row, then cleared, so the rights
    // below come from the sign-in itself.
    plugin->setObjectContext(&db->context());
    ASSERT_TRUE(ZVBRFeature::featureForID(QStringLiteral("ZVBR_Restriction.Costs"))->setActive(true, db->user));
    plugin->setObjectContext(nullptr);
    becomeMain(mainWindow);
    // The costs restriction also takes away product editing, while reports stay allowed.
    EXPECT_FALSE(plugin->currentUserCanViewCosts());
    EXPECT_FALSE(plugin->currentUserCanEditProducts());
    EXPECT_TRUE(plugin->currentUserCanViewReports());
}
