#include "MainWindowTracker.h"

#include "MCWindowController.h"
#include "NotificationCenter.h"
#include "WindowController.h"

#include <QApplication>
#include <QEvent>

MainWindowTracker &MainWindowTracker::shared()
{
    static MainWindowTracker *tracker = new MainWindowTracker();
    return *tracker;
}

MainWindowTracker::MainWindowTracker()
{
    qApp->installEventFilter(this);
    // A window already active when tracking starts counts as main without a notification:
    // nobody was listening when it became so.
    if (QWidget *active = QApplication::activeWindow(); active && canBecomeMain(active))
        m_mainWindow = active;
}

bool MainWindowTracker::canBecomeMain(const QWidget *window)
{
    return window && window->isWindow() && window->windowType() == Qt::Window;
}

bool MainWindowTracker::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowActivate:
        if (watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (canBecomeMain(widget))
                becomeMain(widget);
        }
        break;
    case QEvent::Show:
        // A window shown while the application still counts it active gets no activation
        // event; it is main all the same.
        if (watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (canBecomeMain(widget) && widget == QApplication::activeWindow())
                becomeMain(widget);
        }
        break;
    case QEvent::Hide:
    case QEvent::Close:
        if (watched == m_mainWindow)
            m_mainWindow = nullptr;
        break;
    default:
        break;
    }
    return false;
}

void MainWindowTracker::becomeMain(QWidget *window)
{
    if (window == m_mainWindow)
        return;
    m_mainWindow = window;
    QVariantMap userInfo;
    // The host's own windows and the interface kit's keep their controllers apart.
    QObject *controller = MCWindowController::windowControllerForWindow(window);
    if (!controller)
        controller = WindowController::controllerForWindow(window);
    if (controller)
        userInfo.insert(QLatin1String(WindowControllerKey), QVariant::fromValue<QObject *>(controller));
    NotificationCenter::defaultCenter().postNotification(QLatin1String(WindowDidBecomeMainNotification),
                                                         static_cast<const void *>(window), userInfo);
}
