#pragma once

#include "WindowController.h"
#include "ZVBRPluginSessionObject.h"

#include <QRect>
#include <functional>
#include <memory>

class Bundle;
class DialogWindow;
class QEventLoop;

// Every window of the plug-in: a dialog window around one view controller (or a window
// form of a subclass), run in one of four modes, handing one result to a completion when
// it closes. Results: 1 accept (OK, Save, Choose, Create), 0 cancel or the close button;
// buttons carrying a "tag" property may pass other codes.
//
// Dialog controllers are shared objects: create them with std::make_shared (or create()).
// From the moment one runs until the turn of the event loop after it closed it keeps
// itself alive, and it belongs to the signed-in plug-in session, whose sign-off closes it
// with result 0.
class ZVBRDialogController : public WindowController, public ZVBRPluginSessionObject
{
    Q_OBJECT
public:
    using Completion = std::function<void(qint64 result)>;

    // Values of mode(); 2 is never used.
    static constexpr int ModeNone = -1; // not run yet
    static constexpr int ModeSheet = 0;
    static constexpr int ModeModalBlocking = 1;
    static constexpr int ModeModalSession = 3;
    static constexpr int ModeWindow = 4;

    // A window of its own around the view controller: the middle 60 % of the primary
    // screen's available area (restored geometry wins when the autosave name has one),
    // titled with the controller's title ("Vendamo" when it has none), its geometry kept
    // under the controller's identifier (its class name when it has none).
    explicit ZVBRDialogController(std::shared_ptr<ViewController> contentViewController);
    static std::shared_ptr<ZVBRDialogController> create(std::shared_ptr<ViewController> contentViewController);
    // The window form named after the most derived class, in the plug-in bundle.
    ZVBRDialogController();
    // The window form `windowNibName` in the bundle (the plug-in bundle when null).
    explicit ZVBRDialogController(const QString &windowNibName, const Bundle *bundle = nullptr);
    ~ZVBRDialogController() override;

    // The rectangle a new dialog window gets: the screen's available area without 20 % of
    // its width on each side and 20 % of its height at the top and the bottom; all zeros
    // without a screen.
    static QRect defaultContentRect();

    // Mode 0: window-modal on the parent's window (the active window when null; with
    // neither, a window of its own). Returns at once.
    void runSheetInWindow(QWidget *parentWindow, Completion completion);
    // Blocking (mode 1): application-modal; returns once the window closed, with the
    // result. Not blocking (mode 3): application-modal without a local event loop; returns
    // 0 at once. The window is never shown again after a blocking run returned.
    qint64 runModalBlocking(bool blocking, Completion completion);
    // Mode 4: an ordinary window, raised and activated.
    void runWindow(Completion completion);

    // Stores the result and closes the window; closing commits the edit in progress, ends
    // the run mode, calls the completion once and, on the next turn of the event loop,
    // leaves the plug-in session. Ignored once the dialog has closed.
    void closeWithResult(qint64 result);
    // closeWithResult(0).
    void close() override;
    // The result is the sender's "tag" property (0 when it has none or it is not a number).
    void closeWithTagOfSenderAsResult(const QObject *sender);
    // Whether the focused widget loses focus (committing its edit) before the completion
    // runs. Subclasses answer false to keep it.
    virtual bool shouldSetFirstResponderToNilOnWindowWillClose() const { return true; }

    // Sign-off: close().
    void dispose() override;

    int mode() const { return m_mode; }
    qint64 result() const { return m_result; }
    bool isRunning() const { return m_state == State::Running; }
    // Set only while running as a modal session (mode 3).
    bool hasModalSession() const { return m_modalSession; }
    DialogWindow *dialogWindow();

public slots:
    // For buttons: closeWithTagOfSenderAsResult(sender()).
    void closeWithTagOfSender();
    void accept() { closeWithResult(1); }
    void cancel() { closeWithResult(0); }

protected:
    // Subclasses overriding these call the inherited one first.
    void windowDidLoad() override;
    QWidget *makeWindowForForm(const QString &className) override;

private:
    enum class State { Idle, Running, Closed };

    void beginRun(int mode, Completion completion);
    void registerWithSession();
    void commitEditing();
    void windowAboutToClose(int code);
    void windowFinished(int code);

    Completion m_completion;
    int m_mode = ModeNone;
    qint64 m_result = 0;
    State m_state = State::Idle;
    bool m_resultGiven = false;
    bool m_modalSession = false;
    std::shared_ptr<ZVBRDialogController> m_keepAlive;
    QEventLoop *m_blockingLoop = nullptr; // set while a blocking run waits
};
