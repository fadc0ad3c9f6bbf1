/*
 * Runs a form or a content view controller in a DialogWindow in one of four ways (sheet, blocking
 * modal, modal session, plain window) and turns every way the window can end into one close with a
 * result. beginRun records the mode and completion, resets the result and holds the controller
 * alive through its own shared_ptr. closeWithResult and the window's own closing both end in
 * windowFinished, which quits a blocking loop, calls the completion and on the next turn leaves
 * the plug-in session. m_state stops a second close, and m_resultGiven keeps a result set by code
 * over the window's exit code.
 */
#include "ZVBRDialogController.h"

#include "DialogWindow.h"
#include "Logging.h"
#include "NextTurn.h"
#include "ViewController.h"
#include "WindowPlacement.h"
#include "ZVBRInterfaceKit.h"
#include "ZVBRPluginBundle.h"
#include "ZVBRPluginSession.h"

#include <QApplication>
#include <QEventLoop>
#include <QFocusEvent>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <limits>

ZVBRDialogController::ZVBRDialogController(std::shared_ptr<ViewController> contentViewController)
{
    zvbrRegisterInterfaceKitWidgets();
    auto *window = new DialogWindow;
    // An invalid rect, when there is no primary screen, leaves the window at its own size.
    const QRect rect = defaultContentRect();
    if (rect.isValid())
        window->setGeometry(rect);
    const QString title = contentViewController ? contentViewController->title() : QString();
    // A content controller without a title, or no controller at all, gives the product name as
    // title.
    window->setWindowTitle(title.isEmpty() ? zvbrProductName() : title);
    setWindow(window);
    if (contentViewController) {
        const QString identifier = contentViewController->identifier();
        // Frames are saved under the controller's identifier, falling back to its class name when
        // the identifier is empty.
        setWindowFrameAutosaveName(identifier.isEmpty() ? contentViewController->className() : identifier);
    }
    setContentViewController(std::move(contentViewController));
}

std::shared_ptr<ZVBRDialogController> ZVBRDialogController::create(std::shared_ptr<ViewController> contentViewController)
{
    return std::make_shared<ZVBRDialogController>(std::move(contentViewController));
}

ZVBRDialogController::ZVBRDialogController()
{
    zvbrRegisterInterfaceKitWidgets();
    setWindowNibNamedAfterClass(zvbrPluginBundle());
}

ZVBRDialogController::ZVBRDialogController(const QString &windowNibName, const Bundle *bundle)
{
    zvbrRegisterInterfaceKitWidgets();
    // A null bundle falls back to the plug-in's bundle.
    setWindowNibName(windowNibName, bundle ? bundle : zvbrPluginBundle());
}

ZVBRDialogController::~ZVBRDialogController()
{
    // The window may outlive this controller; clearing the hook set in windowDidLoad keeps it from
    // calling windowAboutToClose on a destroyed object.
    if (auto *window = qobject_cast<DialogWindow *>(windowIfLoaded()))
        window->setAboutToClose({});
}

QRect ZVBRDialogController::defaultContentRect()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QRect();
    const QRect area = screen->availableGeometry();
    // Each side is inset by a fifth: a 1920x1080 area gives dx 384 and dy 216, so a centred
    // 1152x648 rect.
    const int dx = qRound(area.width() * 0.2);
    const int dy = qRound(area.height() * 0.2);
    return area.adjusted(dx, dy, -dx, -dy);
}

QWidget *ZVBRDialogController::makeWindowForForm(const QString &className)
{
    // Only an empty class name or a plain QDialog or QWidget gets a DialogWindow; any other class
    // name gives null.
    if (className.isEmpty() || className == QLatin1String("QDialog") || className == QLatin1String("QWidget"))
        return new DialogWindow;
    return nullptr;
}

void ZVBRDialogController::windowDidLoad()
{
    WindowController::windowDidLoad();
    QWidget *loaded = windowIfLoaded();
    auto *window = qobject_cast<DialogWindow *>(loaded);
    if (!window) {
        // A form whose top level is another kind of widget runs inside a dialog window.
        window = new DialogWindow;
        // The wrapper takes over the form's title and size, and the zero-margin layout lets the
        // form fill it.
        window->setWindowTitle(loaded->windowTitle());
        setInitialWindowSize(window, loaded->size());
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Qt::Widget turns the former top level into an ordinary child of the wrapper.
        loaded->setParent(window, Qt::Widget);
        layout->addWidget(loaded);
        replaceWindow(window);
    }
    // The hook lets editing be committed before the window closes; finished and destroyed both
    // lead into windowFinished, whose state check makes a second arrival do nothing.
    window->setAboutToClose([this](int code) { windowAboutToClose(code); });
    connect(window, &QDialog::finished, this, &ZVBRDialogController::windowFinished);
    // A window deleted with its parent while open still ends the run.
    connect(window, &QObject::destroyed, this, [this] {
        if (m_state == State::Running)
            windowFinished(0);
    });
    // Fails quietly while no shared_ptr owns the controller; beginRun tries again.
    registerWithSession();
}

DialogWindow *ZVBRDialogController::dialogWindow()
{
    return qobject_cast<DialogWindow *>(window());
}

void ZVBRDialogController::registerWithSession()
{
    ZVBRPluginSession *session = ZVBRPluginSession::sharedPluginSession();
    if (!session)
        return;
    // A controller built on the stack or with plain new has no owner to lock, so it is not
    // registered here.
    const std::shared_ptr<WindowController> self = weak_from_this().lock();
    if (!self)
        return; // not yet owned by a shared_ptr: registered when it runs
    session->registerSessionObject(std::static_pointer_cast<ZVBRDialogController>(self));
}

void ZVBRDialogController::beginRun(int mode, Completion completion)
{
    // The returned window is unused: the call is there to have the window loaded and wired by
    // windowDidLoad before the run starts.
    window();
    m_mode = mode;
    m_completion = std::move(completion);
    m_result = 0;
    m_resultGiven = false;
    m_state = State::Running;
    // The self-reference is released in windowFinished, so the controller lives at least until its
    // run ends.
    if (const std::shared_ptr<WindowController> self = weak_from_this().lock())
        m_keepAlive = std::static_pointer_cast<ZVBRDialogController>(self);
    else
        HLOG(QStringLiteral("%1 runs without being held by a shared_ptr").arg(className()));
    registerWithSession();
}

void ZVBRDialogController::runSheetInWindow(QWidget *parentWindow, Completion completion)
{
    beginRun(ModeSheet, std::move(completion));
    DialogWindow *window = dialogWindow();
    // With no parent given, the active window hosts the sheet; a dialog found as its own parent is
    // left unparented.
    QWidget *parent = parentWindow ? parentWindow->window() : QApplication::activeWindow();
    if (parent == window)
        parent = nullptr;
    // Passing the window's own flags keeps it a separate window while it is reparented.
    if (parent && window->parentWidget() != parent)
        window->setParent(parent, window->windowFlags());
    window->setWindowModality(Qt::WindowModal);
    window->show();
    window->raise();
    window->activateWindow();
}

qint64 ZVBRDialogController::runModalBlocking(bool blocking, Completion completion)
{
    beginRun(blocking ? ModeModalBlocking : ModeModalSession, std::move(completion));
    DialogWindow *window = dialogWindow();
    window->setWindowModality(Qt::ApplicationModal);
    if (blocking) {
        // A local copy holds the controller through the loop, since windowFinished moves
        // m_keepAlive out before the loop returns here.
        const std::shared_ptr<ZVBRDialogController> keep = m_keepAlive;
        window->show();
        // A local loop rather than QDialog::exec: a dialog closed while it was being shown
        // (by a hook of its content) must not leave the caller waiting for ever.
        if (m_state == State::Running) {
            QEventLoop loop;
            m_blockingLoop = &loop;
            loop.exec(QEventLoop::DialogExec);
            m_blockingLoop = nullptr;
        }
        // Closed now; unlike the platform this mirrors, the window is not shown again.
        return m_result;
    }
    // Cleared in windowFinished when the session ends.
    m_modalSession = true;
    window->show();
    window->raise();
    window->activateWindow();
    return 0;
}

void ZVBRDialogController::runWindow(Completion completion)
{
    beginRun(ModeWindow, std::move(completion));
    DialogWindow *window = dialogWindow();
    window->setWindowModality(Qt::NonModal);
    window->show();
    window->raise();
    window->activateWindow();
}

void ZVBRDialogController::closeWithResult(qint64 result)
{
    if (m_state == State::Closed)
        return;
    m_result = result;
    m_resultGiven = true;
    if (auto *window = qobject_cast<DialogWindow *>(windowIfLoaded())) {
        // The window's exit code is an int, so the result is clamped for it: 5000000000 becomes
        // done(2147483647), while m_result keeps 5000000000 because m_resultGiven stops
        // windowFinished from overwriting it.
        const qint64 code = qBound(qint64(std::numeric_limits<int>::min()), result,
                                   qint64(std::numeric_limits<int>::max()));
        window->done(int(code)); // ends in windowFinished
    } else {
        // With no window loaded there is nothing to finish, so the run ends directly and the given
        // result stands.
        windowFinished(0);
    }
}

void ZVBRDialogController::close()
{
    closeWithResult(0);
}

void ZVBRDialogController::closeWithTagOfSenderAsResult(const QObject *sender)
{
    qint64 result = 0;
    // A "tag" property convertible to an integer becomes the result ("3" gives 3); a missing tag
    // or text such as "abc" gives 0.
    if (sender) {
        const QVariant tag = sender->property("tag");
        bool ok = false;
        const qint64 value = tag.toLongLong(&ok);
        if (tag.isValid() && ok)
            result = value;
    }
    closeWithResult(result);
}

void ZVBRDialogController::closeWithTagOfSender()
{
    // sender() is null unless this is reached through a signal, in which case the result is 0.
    closeWithTagOfSenderAsResult(sender());
}

void ZVBRDialogController::dispose()
{
    close();
}

void ZVBRDialogController::commitEditing()
{
    QWidget *window = windowIfLoaded();
    if (!window)
        return;
    // The application's focus widget counts only when it is inside this window; otherwise the
    // widget this window would give focus to is used.
    QWidget *focus = QApplication::focusWidget();
    if (!focus || focus->window() != window)
        focus = window->focusWidget();
    if (!focus)
        return;
    if (focus->hasFocus()) {
        focus->clearFocus();
    } else {
        // The window is not the active one: the widget still holds the edit, so tell it
        // that focus left, which is what makes editors commit.
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(focus, &out);
    }
}

void ZVBRDialogController::windowAboutToClose(int)
{
    // Edits are committed only while the run is open and when
    // shouldSetFirstResponderToNilOnWindowWillClose asks for it.
    if (m_state != State::Closed && shouldSetFirstResponderToNilOnWindowWillClose())
        commitEditing();
}

void ZVBRDialogController::windowFinished(int code)
{
    if (m_state == State::Closed)
        return;
    // Closed by the window itself (close button, Escape, a form's accept/reject).
    if (!m_resultGiven)
        m_result = code;
    m_state = State::Closed;
    // A sheet ends with the window hiding; a blocking run and a modal session end here.
    if (m_mode == ModeModalBlocking) {
        if (m_blockingLoop)
            m_blockingLoop->quit();
    } else if (m_mode % 2 != 0) {
        m_modalSession = false;
    }
    if (m_completion) {
        // The completion is copied before it is called, so a completion that starts a new run and
        // replaces m_completion does not destroy the function being run.
        const Completion completion = m_completion;
        completion(m_result);
    }
    // Leave the session on the next turn, so the session keeps us alive through the close;
    // at the latest as the application's loop ends, so that our window never goes after it.
    QPointer<ZVBRDialogController> guard(this);
    // m_keepAlive is empty from here on; the lambda's copy keeps the controller alive until the
    // next turn.
    std::shared_ptr<ZVBRDialogController> keep = std::move(m_keepAlive);
    performOnNextTurn([guard, keep]() {
        // Without a shared owner, the QPointer tells whether the controller still exists before it
        // is unregistered.
        ZVBRDialogController *controller = keep ? keep.get() : guard.data();
        if (!controller)
            return;
        if (ZVBRPluginSession *session = ZVBRPluginSession::sharedPluginSession())
            session->unregisterSessionObject(controller);
    });
}
