#include "WindowPlacement.h"

#include "WindowClosing.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

const char *const FittedFrameProperty = "_vendamo_fittedFrame";

const QScreen *screenOf(const QWidget *window)
{
    return window->screen() ? window->screen() : QGuiApplication::primaryScreen();
}

// The frame a window was last fitted with, kept on the window.
QVariant frameValue(const QMargins &frame)
{
    return QVariantList {frame.left(), frame.top(), frame.right(), frame.bottom()};
}

bool isDecorated(const QWidget *window)
{
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Sheet)
        return false;
    return !window->windowFlags().testFlag(Qt::FramelessWindowHint);
}

// Fits the window again when the desktop frames it (the frame arrives after the window
// shows, with a move of the window into it), but not when the user moves it later.
class FrameWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize
            || event->type() == QEvent::Show) {
            auto *window = static_cast<QWidget *>(watched);
            const QMargins frame
                = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
            if (window->isVisible() && window->property(FittedFrameProperty) != frameValue(frame))
                fitWindowToScreen(window);
        }
        return false;
    }
};

} // namespace

void refitWhenFramed(QWidget *window)
{
    static const char *const WatchedProperty = "_vendamo_frameWatched";
    if (window->property(WatchedProperty).toBool())
        return;
    window->setProperty(WatchedProperty, true);
    window->installEventFilter(new FrameWatcher(window));
}

QMargins assumedWindowFrame()
{
    return QMargins(8, 40, 8, 8);
}

QMargins windowFrameMargins(const QWidget *window)
{
    if (!window || !isDecorated(window))
        return QMargins();
    const QWindow *handle = window->windowHandle();
    const QMargins frame = handle ? handle->frameMargins() : QMargins();
    if (handle && handle->isExposed() && !frame.isNull())
        return frame;
    // Not framed yet: as much as a usual frame takes, or the frame known if it is larger.
    const QMargins assumed = assumedWindowFrame();
    return QMargins(qMax(frame.left(), assumed.left()), qMax(frame.top(), assumed.top()),
                    qMax(frame.right(), assumed.right()), qMax(frame.bottom(), assumed.bottom()));
}

void setInitialWindowSize(QWidget *window, QSize size)
{
    if (!window)
        return;
    const QScreen *screen = screenOf(window);
    if (screen) {
        const QMargins frame = windowFrameMargins(window);
        const QRect area = screen->availableGeometry();
        size = size.boundedTo(QSize(area.width() - frame.left() - frame.right(),
                                    area.height() - frame.top() - frame.bottom()));
    }
    window->resize(size.expandedTo(window->minimumSize()));
}

void fitWindowToScreen(QWidget *window)
{
    if (!window || !window->isWindow())
        return;
    const QScreen *screen = screenOf(window);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = windowFrameMargins(window);
    if (window->windowHandle())
        window->setProperty(FittedFrameProperty,
                            frameValue(window->windowHandle()->frameMargins()));
    const QSize room(area.width() - frame.left() - frame.right(),
                     area.height() - frame.top() - frame.bottom());
    const QSize size = window->size().boundedTo(room).expandedTo(window->minimumSize());
    if (size != window->size())
        window->resize(size);
    // Placed once shown: until then the desktop, or a dialog over its parent, places it.
    if (!window->isVisible())
        return;
    // pos() is where the frame's corner is once the window is framed; before, the content's.
    const QPoint content = window->geometry().topLeft();
    QRect outer(content - QPoint(frame.left(), frame.top()),
                QSize(size.width() + frame.left() + frame.right(),
                      size.height() + frame.top() + frame.bottom()));
    outer.moveRight(qMin(outer.right(), area.right()));
    outer.moveBottom(qMin(outer.bottom(), area.bottom()));
    outer.moveLeft(qMax(outer.left(), area.left()));
    outer.moveTop(qMax(outer.top(), area.top()));
    const QPoint wanted = outer.topLeft() + QPoint(frame.left(), frame.top());
    if (wanted != content)
        window->move(window->pos() + (wanted - content));
}

void showWindowOnScreen(QWidget *window)
{
    if (!window)
        return;
    refitWhenFramed(window);
    closeFromKeyboard(window);
    if (!window->isVisible() && window->testAttribute(Qt::WA_Resized))
        fitWindowToScreen(window);
    window->show();
    fitWindowToScreen(window);
    window->raise();
    window->activateWindow();
}
