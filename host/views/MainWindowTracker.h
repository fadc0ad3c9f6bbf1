#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// Tells the process which window is main, the way the platform does: when a document or
// application window (not a dialog, sheet or panel) is activated and was not main already,
// it posts WindowDidBecomeMainNotification on the default notification centre, with the
// window (QWidget*) as sender and its controller under WindowControllerKey. Hiding the main
// window leaves no window main, so showing it again makes it main again.
class MainWindowTracker : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *WindowDidBecomeMainNotification = "NSWindowDidBecomeMainNotification";
    // userInfo: the window's controller as a QObject* (an MCWindowController for the host's
    // windows, a WindowController for the interface kit's), or none.
    static constexpr const char *WindowControllerKey = "windowController";

    // Starts watching the application's windows (once).
    static MainWindowTracker &shared();

    QWidget *mainWindow() const { return m_mainWindow; }

    // Whether a window can become main: a top-level plain window.
    static bool canBecomeMain(const QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MainWindowTracker();
    void becomeMain(QWidget *window);

    QPointer<QWidget> m_mainWindow;
};
