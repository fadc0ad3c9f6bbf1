/*
 * Tests a dialog controller that wraps a view controller and runs it in one of four modes: a sheet
 * on a parent, a blocking modal loop, a non-blocking modal session, or a free window. The tests
 * check how each way of ending reaches the completion callback. The fixture signs in a fresh
 * plugin session before each test and signs it out afterwards. A running dialog is listed in that
 * session, and session teardown closes whatever is still open with 0. Several tests drop their own
 * shared_ptr and watch the controller through a QPointer, then flush posted events to see when it
 * is deleted.
 */
#include "Bundle.h"
#include "DialogWindow.h"
#include "UikitTestSupport.h"
#include "ViewController+ZVBR.h"
#include "ViewController.h"
#include "ZVBRCurrencyTextField.h"
#include "ZVBRDatePicker.h"
#include "ZVBRDialogController.h"
#include "TestSupport.h"
#include "Decimal.h"
#include "ZVBRPluginBundle.h"
#include "ZVBRPluginSession.h"
#include "TestDeadline.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Builds a new content controller from the fixture bundle's "TestFormViewController" form, so each
// dialog gets views of its own; the tests look up nameField, okButton, otherButton and plainButton
// in it.
std::shared_ptr<ViewController> formContent()
{
    return std::make_shared<ViewController>(QStringLiteral("TestFormViewController"),
                                            UikitTest::fixtureBundle());
}

// Each test signs in to a session of its own.
class DialogControllerTest : public ::testing::Test
{
protected:
    // Signing in before each test gives every dialog created in it a shared session to register
    // with.
    void SetUp() override { signIn(); }
    // The shared pointer is cleared before the session is destroyed, so it never points at a dead
    // session; posted events are then flushed so deferred deletions finish before the next test.
    void TearDown() override
    {
        ZVBRPluginSession::setSharedPluginSession(nullptr);
        session.reset();
        UikitTest::runPostedEvents();
    }
    // Reassigning the unique_ptr destroys the previous session, so each case of the run-mode
    // matrix starts with an empty list of session objects.
    void signIn()
    {
        session = std::make_unique<ZVBRPluginSession>();
        ZVBRPluginSession::setSharedPluginSession(session.get());
    }
    // The session is owned here; setSharedPluginSession only receives the raw pointer.
    std::unique_ptr<ZVBRPluginSession> session;
};

struct Closing
{
    const char *name;
    // Takes the session as well, so the sign-off case can end the dialog through session teardown
    // instead of through the dialog.
    std::function<void(ZVBRDialogController &, ZVBRPluginSession &)> close;
    // The result that both the completion and result() must report afterwards; every ending
    // without an explicit result or a tag gives 0.
    qint64 expected;
};

// Eight endings, tried in every run mode. Only closeWithResult and the tagged button give a
// nonzero result; the close button, Escape, sign-off, an untagged sender and a null sender all
// give 0.
const Closing closings[] = {
    {"closeWithResult 1", [](ZVBRDialogController &d, ZVBRPluginSession &) { d.closeWithResult(1); }, 1},
    {"closeWithResult 42", [](ZVBRDialogController &d, ZVBRPluginSession &) { d.closeWithResult(42); }, 42},
    {"close button", [](ZVBRDialogController &d, ZVBRPluginSession &) { d.window()->close(); }, 0},
    {"Escape key", [](ZVBRDialogController &d, ZVBRPluginSession &) {
         // The key goes to the dialog's window itself, as a user pressing Escape while it has
         // focus.
         QTest::keyClick(d.window(), Qt::Key_Escape);
     }, 0},
    {"sign-off", [](ZVBRDialogController &, ZVBRPluginSession &s) { s.tearDown(); }, 0},
    {"tagged button", [](ZVBRDialogController &d, ZVBRPluginSession &) {
         // The connection is made when this case runs, so the click reaches closeWithTagOfSender;
         // the expected 7 is the tag otherButton carries in the fixture form.
         auto *button = d.window()->findChild<QPushButton *>(QStringLiteral("otherButton"));
         QObject::connect(button, &QPushButton::clicked, &d, &ZVBRDialogController::closeWithTagOfSender);
         button->click();
     }, 7},
    {"sender without tag", [](ZVBRDialogController &d, ZVBRPluginSession &) {
         // Calls the variant that takes the sender as an argument, passing a button with no tag,
         // which must end with 0.
         d.closeWithTagOfSenderAsResult(d.window()->findChild<QPushButton *>(QStringLiteral("plainButton")));
     }, 0},
    {"no sender", [](ZVBRDialogController &d, ZVBRPluginSession &) { d.closeWithTagOfSenderAsResult(nullptr); }, 0},
};

struct RunMode
{
    const char *name;
    int mode;
};

// All four run modes; the matrix test switches on these constants to run each one its own way.
const RunMode runModes[] = {
    {"sheet", ZVBRDialogController::ModeSheet},
    {"blocking", ZVBRDialogController::ModeModalBlocking},
    {"modal session", ZVBRDialogController::ModeModalSession},
    {"window", ZVBRDialogController::ModeWindow},
};

} // namespace

// Runs 4 modes × 8 endings = 32 cases, each with a new session and dialog. The completion must run
// exactly once with the expected result, and a later close or sign-off must change nothing.
TEST_F(DialogControllerTest, EveryRunModeHandsTheClosingResultToTheCompletionOnce)
{
    // A shown top-level widget for the sheet mode to attach to.
    QWidget parent;
    parent.show();
    for (const RunMode &run : runModes) {
        for (const Closing &closing : closings) {
            const std::string label = std::string(run.name) + " / " + closing.name;
            // Signing in anew per case means the session checks below see only this case's dialog.
            signIn();
            auto dialog = ZVBRDialogController::create(formContent());
            // A QPointer, because after a blocking run the window may already be deleted; the
            // check after the second close allows for null.
            QPointer<QWidget> window = dialog->window();
            int calls = 0;
            // -1 marks "never delivered", since every expected result is 0 or more.
            qint64 delivered = -1;
            auto completion = [&](qint64 result) {
                ++calls;
                delivered = result;
            };
            switch (run.mode) {
            case ZVBRDialogController::ModeSheet:
                dialog->runSheetInWindow(&parent, completion);
                EXPECT_EQ(window->parentWidget(), &parent) << label;
                EXPECT_EQ(window->windowModality(), Qt::WindowModal) << label;
                break;
            case ZVBRDialogController::ModeModalBlocking: {
                // runModalBlocking(true) does not return until the dialog closes, so the ending
                // has to be queued first. The zero-delay timer fires inside the dialog's own loop,
                // where the window is already visible, and its context object ties it to the
                // dialog.
                QTimer::singleShot(0, dialog.get(), [&] {
                    EXPECT_TRUE(window->isVisible()) << label;
                    closing.close(*dialog, *session);
                });
                // The blocking call returns the same value the completion gets, e.g. 42 for the
                // "closeWithResult 42" case.
                const qint64 returned = dialog->runModalBlocking(true, completion);
                EXPECT_EQ(returned, closing.expected) << label;
                break;
            }
            case ZVBRDialogController::ModeModalSession:
                // With false, the call returns 0 at once and leaves an application-modal session
                // open, which the closing below ends.
                EXPECT_EQ(dialog->runModalBlocking(false, completion), 0) << label;
                EXPECT_TRUE(dialog->hasModalSession()) << label;
                EXPECT_EQ(window->windowModality(), Qt::ApplicationModal) << label;
                break;
            case ZVBRDialogController::ModeWindow:
                dialog->runWindow(completion);
                break;
            }
            EXPECT_EQ(dialog->mode(), run.mode) << label;
            // Every non-blocking mode is still open here: visible, listed in the session, and
            // ended now. The blocking mode was already ended inside its own loop.
            if (run.mode != ZVBRDialogController::ModeModalBlocking) {
                EXPECT_TRUE(window->isVisible()) << label;
                EXPECT_TRUE(session->containsSessionObject(dialog.get())) << label;
                closing.close(*dialog, *session);
            }
            EXPECT_EQ(calls, 1) << label;
            EXPECT_EQ(delivered, closing.expected) << label;
            EXPECT_EQ(dialog->result(), closing.expected) << label;
            EXPECT_FALSE(window->isVisible()) << label;
            EXPECT_FALSE(dialog->hasModalSession()) << label;
            EXPECT_FALSE(dialog->isRunning()) << label;
            // Closing again, or a later sign-off, changes nothing.
            dialog->closeWithResult(99);
            session->tearDown();
            // Flushes whatever the second close and the sign-off posted, so the counts below also
            // cover deferred work.
            UikitTest::runPostedEvents();
            EXPECT_EQ(calls, 1) << label;
            EXPECT_EQ(dialog->result(), closing.expected) << label;
            // A blocking run's window is not shown again once the run returned.
            EXPECT_FALSE(window && window->isVisible()) << label;
            // Once events have run, the dialog is no longer listed in the session in any mode.
            EXPECT_FALSE(session->containsSessionObject(dialog.get())) << label;
        }
    }
}

namespace {
// A content controller that runs onAppear from viewDidAppear, letting a test act at the moment the
// window appears. onAppear must be set before the view appears, because calling an empty
// std::function throws.
class ClosesWhenShown : public ViewController
{
public:
    std::function<void()> onAppear;

protected:
    void viewDidAppear() override { onAppear(); }
};
} // namespace

// A close made from viewDidAppear, while the blocking run is still starting, must still end that
// run: the call returns 5 and the completion runs once.
TEST_F(DialogControllerTest, ABlockingRunClosedWhileShowingReturnsAtOnce)
{
    auto content = std::make_shared<ClosesWhenShown>();
    auto dialog = ZVBRDialogController::create(content);
    // Set after create so the dialog captured by reference exists when the callback fires.
    content->onAppear = [&] { dialog->closeWithResult(5); };
    int calls = 0;
    EXPECT_EQ(dialog->runModalBlocking(true, [&](qint64) { ++calls; }), 5);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(dialog->window()->isVisible());
}

// A running dialog outlives the test's shared_ptr. It stays listed in the session through the turn
// in which it closes and is deleted only after posted events run.
TEST_F(DialogControllerTest, StaysInTheSessionUntilTheTurnAfterItClosedAndKeepsItselfAlive)
{
    QPointer<ZVBRDialogController> watched;
    qint64 delivered = -1;
    {
        // The inner scope drops the only reference the test holds.
        auto dialog = ZVBRDialogController::create(formContent());
        watched = dialog.get();
        dialog->runWindow([&](qint64 result) { delivered = result; });
    }
    // Processing events must not delete a dialog that is still running.
    UikitTest::runPostedEvents();
    ASSERT_FALSE(watched.isNull()); // nobody holds it but itself and the session
    watched->closeWithResult(1);
    // The completion runs during closeWithResult, not later.
    EXPECT_EQ(delivered, 1);
    ASSERT_FALSE(watched.isNull());
    // Right after closing, the dialog is still alive and listed; its removal waits for the next
    // pass of the event loop.
    EXPECT_TRUE(session->containsSessionObject(watched.data()));
    UikitTest::runPostedEvents();
    EXPECT_TRUE(watched.isNull());
    EXPECT_TRUE(session->sessionObjects().empty());
}

// Without a shared session, the dialog still keeps itself alive while running and goes away after
// it closes.
TEST_F(DialogControllerTest, RunsAndClosesWithoutASignedInSession)
{
    // Undoes the fixture's sign-in for this test only; TearDown still destroys the owned session.
    ZVBRPluginSession::setSharedPluginSession(nullptr);
    QPointer<ZVBRDialogController> watched;
    int calls = 0;
    {
        auto dialog = ZVBRDialogController::create(formContent());
        watched = dialog.get();
        dialog->runWindow([&](qint64) { ++calls; });
    }
    ASSERT_FALSE(watched.isNull());
    // close() gives no result, yet the completion must still run once before the flush deletes the
    // dialog.
    watched->close();
    UikitTest::runPostedEvents();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(watched.isNull());
}

// One session teardown ends a sheet, a modal session and a free window, and each completion gets
// 0.
TEST_F(DialogControllerTest, SignOffClosesEveryOpenDialogWithZero)
{
    QWidget parent;
    parent.show();
    std::vector<qint64> results;
    auto sheet = ZVBRDialogController::create(formContent());
    auto session3 = ZVBRDialogController::create(formContent());
    auto free = ZVBRDialogController::create(formContent());
    sheet->runSheetInWindow(&parent, [&](qint64 r) { results.push_back(r); });
    session3->runModalBlocking(false, [&](qint64 r) { results.push_back(r); });
    free->runWindow([&](qint64 r) { results.push_back(r); });
    // Each of the three running modes lists its dialog in the session.
    EXPECT_EQ(session->sessionObjects().size(), 3u);
    session->tearDown();
    EXPECT_EQ(results, (std::vector<qint64>{0, 0, 0}));
    EXPECT_FALSE(sheet->window()->isVisible());
    EXPECT_FALSE(session3->window()->isVisible());
    EXPECT_FALSE(free->window()->isVisible());
}

TEST_F(DialogControllerTest, DialogsClosedAsTheApplicationQuitsAreGoneWhenItsLoopEnds)
{
    // As the program quits, sign-off closes what is open. What the closed dialogs still
    // hold must go while the application's loop ends, not with the application after it.
    QPointer<ZVBRDialogController> watched;
    {
        // Runs with an empty completion; only the dialog's lifetime is checked.
        auto dialog = ZVBRDialogController::create(formContent());
        watched = dialog.get();
        dialog->runWindow({});
    }
    // The sign-off runs from aboutToQuit, so dialogs close while the application's loop is ending.
    // The connection is removed afterwards because the lambda captures this fixture.
    const QMetaObject::Connection signOff =
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [this] { session->tearDown(); });
    // The queued quit fires inside exec(), so the loop starts and ends at once.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    QObject::disconnect(signOff);
    EXPECT_TRUE(watched.isNull()) << "the dialog outlived the application's loop";
    EXPECT_TRUE(session->sessionObjects().empty());
}

// Runs twice, once with the focus-clearing hook on and once with it off. With it on, the field
// loses focus as the window closes, editingFinished fires, and the completion sees "Acme"; with it
// off, the completion sees the empty model.
TEST_F(DialogControllerTest, AFieldBeingEditedIsCommittedBeforeTheCompletion)
{
    for (const bool committing : {true, false}) {
        // Inherits the base constructors so it can be built from a content controller like the
        // base.
        class KeepsFocus : public ZVBRDialogController
        {
        public:
            using ZVBRDialogController::ZVBRDialogController;
            bool commits = true;
            bool shouldSetFirstResponderToNilOnWindowWillClose() const override { return commits; }
        };
        auto content = formContent();
        auto dialog = std::make_shared<KeepsFocus>(content);
        dialog->commits = committing;
        auto *field = content->outlet<QLineEdit>(QStringLiteral("nameField"));
        QString model;
        // model stands for the data behind the field: it changes only on editingFinished, which
        // QLineEdit emits when the field loses focus or Return is pressed.
        QObject::connect(field, &QLineEdit::editingFinished, field, [&] { model = field->text(); });
        // This sentinel stays if the completion never ran, so a missed call fails the test.
        QString seenByCompletion = QStringLiteral("(not called)");
        dialog->runWindow([&](qint64) { seenByCompletion = model; });
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("Acme"));
        dialog->closeWithResult(1);
        EXPECT_EQ(seenByCompletion, committing ? QStringLiteral("Acme") : QString()) << committing;
    }
}

// Return in the name field closes the dialog only when okButton is marked default. Marked, the
// result is 1 and the dialog stops; unmarked, nothing is delivered, it keeps running, and it is
// closed by hand.
TEST_F(DialogControllerTest, ReturnPressesOnlyTheButtonMarkedDefault)
{
    for (const bool marked : {false, true}) {
        auto content = formContent();
        auto dialog = ZVBRDialogController::create(content);
        auto *ok = content->outlet<QPushButton>(QStringLiteral("okButton"));
        // The expected 1 is okButton's tag from the fixture form, read through
        // closeWithTagOfSender.
        QObject::connect(ok, &QPushButton::clicked, dialog.get(), &ZVBRDialogController::closeWithTagOfSender);
        ok->setDefault(marked);
        qint64 delivered = -1;
        dialog->runWindow([&](qint64 r) { delivered = r; });
        auto *field = content->outlet<QLineEdit>(QStringLiteral("nameField"));
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(delivered, marked ? 1 : -1) << marked;
        EXPECT_EQ(dialog->isRunning(), !marked) << marked;
        dialog->close();
    }
}

// The window title falls back to a fixed product name when the content has no title. The autosave
// name falls back to the content's class name when it has no identifier; a given title or
// identifier is used as it stands.
TEST_F(DialogControllerTest, TitleAndAutosaveNameFallBackToProductAndClassName)
{
    struct Case
    {
        const char *name;
        QString title;
        QString identifier;
        QString expectedTitle;
        QString expectedAutosave;
    };
    const Case cases[] = {
        {"neither", {}, {}, QStringLiteral("Vendamo"), QStringLiteral("ViewController")},
        {"title", QStringLiteral("Edit Payment"), {}, QStringLiteral("Edit Payment"), QStringLiteral("ViewController")},
        {"identifier", {}, QStringLiteral("payments"), QStringLiteral("Vendamo"), QStringLiteral("payments")},
    };
    for (const Case &c : cases) {
        auto content = std::make_shared<ViewController>();
        content->setTitle(c.title);
        content->setIdentifier(c.identifier);
        auto dialog = ZVBRDialogController::create(content);
        EXPECT_EQ(dialog->window()->windowTitle(), c.expectedTitle) << c.name;
        EXPECT_EQ(dialog->windowFrameAutosaveName(), c.expectedAutosave) << c.name;
        EXPECT_EQ(dialog->contentViewController(), content) << c.name;
        dialog->close(); // leaves the session, then the window and the name it holds go
        dialog.reset();
        UikitTest::runPostedEvents();
    }
    // A title the controller gets later (in viewDidLoad, say) shows too.
    auto content = std::make_shared<ViewController>();
    auto dialog = ZVBRDialogController::create(content);
    // A title set after create still reaches the window, so the dialog follows the content's title
    // instead of copying it once.
    content->setTitle(QStringLiteral("Later"));
    EXPECT_EQ(dialog->window()->windowTitle(), QStringLiteral("Later"));
    dialog->close();
    dialog.reset();
    UikitTest::runPostedEvents();

    // The same name while another such window lives is refused, and not used.
    auto first = ZVBRDialogController::create(std::make_shared<ViewController>());
    auto second = ZVBRDialogController::create(std::make_shared<ViewController>());
    EXPECT_EQ(first->windowFrameAutosaveName(), QStringLiteral("ViewController"));
    EXPECT_TRUE(second->windowFrameAutosaveName().isEmpty());
}

// The default rect is centred on the primary screen's available area and is 60% of its width and
// height; a 1920×1040 area gives about 1152×624. EXPECT_NEAR allows one pixel of rounding.
TEST_F(DialogControllerTest, ANewWindowCoversTheMiddleOfTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect rect = ZVBRDialogController::defaultContentRect();
    EXPECT_EQ(rect.center(), area.center());
    EXPECT_NEAR(rect.width(), area.width() * 0.6, 1.0);
    EXPECT_NEAR(rect.height(), area.height() * 0.6, 1.0);
    auto content = std::make_shared<ViewController>();
    // An identifier no other test uses, so the autosave name is free and the window opens at the
    // default rect.
    content->setIdentifier(QStringLiteral("FreshGeometryTest"));
    auto dialog = ZVBRDialogController::create(content);
    EXPECT_EQ(dialog->window()->geometry(), rect);
}

// With a null parent, the sheet attaches to the active window. Activation is asynchronous, so the
// test waits for it before running the sheet.
TEST_F(DialogControllerTest, ASheetWithoutParentGoesOnTheActiveWindow)
{
    QWidget parent;
    parent.show();
    parent.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&parent, TestDeadline::EventMs));
    auto dialog = ZVBRDialogController::create(formContent());
    dialog->runSheetInWindow(nullptr, {});
    EXPECT_EQ(dialog->window()->parentWidget(), &parent);
    dialog->close();
}

// The parent window goes away in three ways. In each case the sheet completes once with 0, the
// dialog deletes itself, and the content controller's view survives.
TEST_F(DialogControllerTest, ASheetWhoseParentWindowGoesFirstEndsOnceAndKeepsItsContentView)
{
    const struct
    {
        const char *name;
        std::function<void(QWidget *parent)> removeParent;
    } cases[] = {
        {"parent deleted", [](QWidget *parent) { delete parent; }},
        {"parent closed by its title bar, deleted on close",
         [](QWidget *parent) {
             parent->setAttribute(Qt::WA_DeleteOnClose);
             parent->close();
         }},
        {"parent deleted later", [](QWidget *parent) { parent->deleteLater(); }},
    };
    for (const auto &c : cases) {
        // Heap-allocated and watched, because each case removes the parent its own way, some of
        // them deferred.
        QPointer<QWidget> parent = new QWidget;
        parent->show();
        const auto content = formContent();
        // Watched apart from the dialog: the content view sits in the sheet, which sits in the
        // parent, so deleting the parent must not delete the view.
        const QPointer<QWidget> contentView = content->view();
        QList<qint64> results;
        auto dialog = ZVBRDialogController::create(content);
        const QPointer<ZVBRDialogController> watched = dialog.get();
        dialog->runSheetInWindow(parent, [&results](qint64 result) { results << result; });
        // Only the dialog's hold on itself and the session keep it alive now.
        dialog.reset();

        c.removeParent(parent);
        // Runs the deleteLater calls and the dialog's deferred cleanup before the checks.
        UikitTest::runPostedEvents();
        ASSERT_TRUE(parent.isNull()) << c.name;
        EXPECT_EQ(results, QList<qint64>({0})) << c.name;
        EXPECT_TRUE(watched.isNull()) << c.name << ": the dialog still holds itself";
        EXPECT_FALSE(contentView.isNull())
            << c.name << ": the controller's view went with another's window";
        EXPECT_TRUE(session->sessionObjects().empty()) << c.name;
    }
}

namespace {
// Built with no content, the controller loads a form named after its class, which Q_OBJECT gives
// this subclass. It counts windowDidLoad calls to show the window loads once.
class TestWindowDialogController : public ZVBRDialogController
{
    Q_OBJECT
public:
    int loads = 0;

protected:
    void windowDidLoad() override
    {
        // The base runs first so its window setup is finished before the count.
        ZVBRDialogController::windowDidLoad();
        ++loads;
    }
};
} // namespace

TEST_F(DialogControllerTest, AWindowFormNamedAfterTheClassClosesThroughItsOwnButtons)
{
    // Points form lookup at the fixture bundle; the end of the test resets it to null so later
    // tests do not find these forms.
    zvbrSetPluginBundlePath(QStringLiteral(UIKIT_FIXTURES_DIR "/TestBundle"));
    struct Case
    {
        const char *name;
        QDialogButtonBox::StandardButton button;
        qint64 expected;
    };
    // The dialog button box's OK ends with 1 and Cancel with 0.
    for (const Case &c : {Case{"OK", QDialogButtonBox::Ok, 1}, Case{"Cancel", QDialogButtonBox::Cancel, 0}}) {
        auto dialog = std::make_shared<TestWindowDialogController>();
        ASSERT_NE(dialog->dialogWindow(), nullptr) << c.name;
        EXPECT_EQ(dialog->window()->windowTitle(), QStringLiteral("Window Form")) << c.name;
        qint64 delivered = -1;
        dialog->runWindow([&](qint64 r) { delivered = r; });
        // The window has loaded exactly once by the time runWindow returns.
        EXPECT_EQ(dialog->loads, 1) << c.name;
        dialog->outlet<QDialogButtonBox>(QStringLiteral("buttonBox"))->button(c.button)->click();
        EXPECT_EQ(delivered, c.expected) << c.name;
    }
    // A form whose top level is no dialog runs inside one.
    auto wrapped = std::make_shared<ZVBRDialogController>(QStringLiteral("TestMainWindowForm"));
    ASSERT_NE(wrapped->dialogWindow(), nullptr);
    EXPECT_EQ(wrapped->window()->windowTitle(), QStringLiteral("Main Window Form"));
    EXPECT_NE(wrapped->outlet<QLabel>(QStringLiteral("label")), nullptr);
    zvbrSetPluginBundle(nullptr);
}

// zvbrShowAsDialogWithCompletion creates the dialog, runs it as a free window, and makes it the
// content's window controller.
TEST_F(DialogControllerTest, ShowAsDialogRunsAFreeWindow)
{
    auto content = formContent();
    qint64 delivered = -1;
    auto dialog = zvbrShowAsDialogWithCompletion(content, [&](qint64 r) { delivered = r; });
    EXPECT_EQ(dialog->mode(), ZVBRDialogController::ModeWindow);
    EXPECT_TRUE(content->view()->isVisible());
    EXPECT_EQ(content->windowController(), dialog.get());
    dialog->closeWithResult(1);
    EXPECT_EQ(delivered, 1);
}

#include "ZVBRDialogControllerTest.moc"

// A date or an amount typed whole and the dialog closed at once (its OK button's action), as
// a user who types and presses OK without leaving the field: the completion sees what was typed.
TEST_F(DialogControllerTest, ATypedDateOrAmountIsCommittedBeforeTheCompletion)
{
    // setDefault changes the locale for the whole process, so the default is kept here and
    // restored after the loop.
    const QLocale saved;
    // 4 locales × 2 fields = 8 cases; the typed text comes from the current locale, because date
    // and number formats differ between them.
    for (const char *localeName : {"en_AU", "de_DE", "en_US", "fr_FR"}) {
        for (const bool typingDate : {true, false}) {
            QLocale::setDefault(QLocale(QString::fromLatin1(localeName)));
            auto content = std::make_shared<ViewController>();
            auto *view = new QWidget;
            // Both widgets share one plain view, so the one not typed into keeps its start value.
            auto *date = new ZVBRDatePicker(view);
            auto *amount = new ZVBRCurrencyTextField(view);
            auto *layout = new QVBoxLayout(view);
            layout->addWidget(date);
            layout->addWidget(amount);
            content->setView(view);
            // The start values differ from what is typed (2020-01-01 against 2025-12-13, 5 against
            // 1234.5), so a missed commit shows.
            date->setDateValue(QDate(2020, 1, 1));
            amount->setDecimalValue(Decimal(5));
            QDate seenDate = date->date();
            std::optional<Decimal> seenAmount = amount->decimalValue();
            // seenDate and seenAmount change only on the widgets' own commit signals, so the
            // completion sees the typed value only if closing commits it.
            QObject::connect(date, &ZVBRDatePicker::action, date, [&] { seenDate = date->date(); });
            QObject::connect(amount, &ZVBRCurrencyTextField::decimalValueEdited, amount,
                             [&](const std::optional<Decimal> &v) { seenAmount = v; });
            auto dialog = std::make_shared<ZVBRDialogController>(content);
            QDate dateAtClose;
            std::optional<Decimal> amountAtClose;
            dialog->runWindow([&](qint64) {
                dateAtClose = seenDate;
                amountAtClose = seenAmount;
            });
            // Waits for activation so that focus and key events reach the widgets.
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog->window(), TestDeadline::EventMs)) << localeName;
            const QString typedDate = QLocale().toString(QDate(2025, 12, 13), date->displayFormat());
            // Grouped as the locale writes numbers, e.g. "1,234.50" in en_US and "1.234,50" in
            // de_DE.
            const QString typedAmount = QLocale().toString(1234.5, 'f', 2);
            if (typingDate) {
                date->setFocus();
                TestSupport::typeText(date, typedDate);
            } else {
                amount->setFocus();
                // Selecting all makes the typing replace the start value 5 instead of adding to
                // it.
                amount->selectAll();
                TestSupport::typeText(amount, typedAmount);
            }
            // Closes straight after typing, with focus still in the field.
            dialog->closeWithResult(1);
            if (typingDate)
                EXPECT_EQ(dateAtClose, QDate(2025, 12, 13)) << localeName << " typed " << typedDate.toStdString();
            else
                EXPECT_EQ(amountAtClose, Decimal::fromString(QStringLiteral("1234.5")).value())
                    << localeName << " typed " << typedAmount.toStdString();
            // Runs deferred cleanup before the next case builds its own dialog.
            UikitTest::runPostedEvents();
        }
    }
    QLocale::setDefault(saved);
}
