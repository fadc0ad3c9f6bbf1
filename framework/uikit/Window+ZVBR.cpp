#include "Window+ZVBR.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

constexpr int TopInset = 2;
constexpr int RightInset = 8;

// Child of the window: keeps the view in the corner.
class CornerKeeper : public QObject
{
public:
    CornerKeeper(QWidget *window, QWidget *view)
        : QObject(window)
        , m_window(window)
        , m_view(view)
    {
        window->installEventFilter(this);
        view->installEventFilter(this);
        place();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((watched == m_window && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
            || (watched == m_view && event->type() == QEvent::Resize)) {
            place();
        }
        return QObject::eventFilter(watched, event);
    }

    void place()
    {
        if (!m_view || !m_window)
            return;
        m_view->move(m_window->width() - m_view->width() - RightInset, TopInset);
        m_view->raise();
    }

private:
    QPointer<QWidget> m_window;
    QPointer<QWidget> m_view;
};

} // namespace

bool zvbrStayOnTop(const QWidget *window)
{
    return window && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void zvbrSetStayOnTop(QWidget *window, bool stayOnTop)
{
    if (!window || zvbrStayOnTop(window) == stayOnTop)
        return;
    const bool visible = window->isVisible();
    // Changing window flags hides a window; show it again as it was.
    window->setWindowFlag(Qt::WindowStaysOnTopHint, stayOnTop);
    if (visible)
        window->show();
}

void zvbrAddViewToRightEdgeOfTitleBar(QWidget *window, QWidget *view)
{
    if (!window || !view)
        return;
    view->setParent(window);
    if (!view->testAttribute(Qt::WA_Resized))
        view->resize(view->sizeHint());
    view->show();
    new CornerKeeper(window, view);
}
