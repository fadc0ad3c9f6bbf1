#include "ZVBRPopover.h"

#include "Popover+ZVBR.h"
#include "ViewController.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

ZVBRPopover::ZVBRPopover(QWidget *parent)
    // A tool-tip window is never activated, on any platform, so the focus stays in the field.
    : QFrame(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
}

ZVBRPopover::~ZVBRPopover()
{
    if (m_filtering)
        qApp->removeEventFilter(this);
    setContentView(nullptr);
}

void ZVBRPopover::setContentViewController(std::shared_ptr<ViewController> controller)
{
    setContentView(controller ? controller->view() : nullptr);
    m_contentViewController = std::move(controller);
}

void ZVBRPopover::setContentView(QWidget *view)
{
    if (m_contentView == view)
        return;
    if (m_contentView) {
        layout()->removeWidget(m_contentView);
        // A controller's view stays its controller's.
        if (ViewController::controllerForView(m_contentView))
            m_contentView->setParent(nullptr);
        else
            delete m_contentView.data();
    }
    m_contentViewController.reset();
    m_contentView = view;
    if (view) {
        layout()->addWidget(view);
        view->show();
    }
}

void ZVBRPopover::showRelativeToView(QWidget *view, int edge)
{
    m_anchor = view;
    adjustSize();
    switch (edge) {
    case LeftEdge:
        zvbrShowLeftToView(this, view);
        break;
    case RightEdge:
        zvbrShowRightToView(this, view);
        break;
    case AboveEdge:
        zvbrShowAboveView(this, view);
        break;
    default:
        zvbrShowBeneathView(this, view);
        break;
    }
    if (!m_filtering) {
        qApp->installEventFilter(this);
        m_filtering = true;
    }
}

void ZVBRPopover::closePopover()
{
    if (isVisible())
        hide();
}

void ZVBRPopover::hideEvent(QHideEvent *event)
{
    // What is still being typed into the popover counts, as in any window that closes: the
    // field holding it is told that focus left, which is what makes editors take their text.
    if (QWidget *focus = focusWidget(); focus && isAncestorOf(focus)) {
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(focus, &out);
    }
    QFrame::hideEvent(event);
    if (m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
    emit popoverDidClose();
}

bool ZVBRPopover::eventFilter(QObject *watched, QEvent *event)
{
    // The keyboard stays in the window below, so Escape goes to its field. One that no field
    // takes for itself (a search field clears on it) comes up to the window, where it closes
    // the popover first, and never also the dialog it lies over.
    if (isVisible() && event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->isWindow()
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        QWidget *target = static_cast<QWidget *>(watched);
        if (target == this || (parentWidget() && target == parentWidget()->window())
            || (m_anchor && target == m_anchor->window())) {
            closePopover();
            return true;
        }
    }
    if (m_transient && isVisible() && event->type() == QEvent::MouseButtonPress
        && watched->isWidgetType()) {
        // Judged by where the pointer is: a press that a child ignores reaches its parents too.
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        const bool inPopover = frameGeometry().contains(global);
        const bool inAnchor = m_anchor
            && QRect(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size()).contains(global);
        if (!inPopover && !inAnchor)
            closePopover();
    }
    return QFrame::eventFilter(watched, event);
}
