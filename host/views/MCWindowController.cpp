/*
 * Links a window to its controller through a dynamic property, watches the window for close
 * events, and deletes it with the controller.
 */
#include "MCWindowController.h"

#include "WindowPlacement.h"

#include <QCloseEvent>

namespace {
// Dynamic property on the window holding the controller as a QObject pointer.
const char *const ControllerProperty = "_mcWindowController";
}

MCWindowController::MCWindowController(QObject *parent)
    : QObject(parent)
{}

MCWindowController::~MCWindowController()
{
    // m_window is a QPointer, so a window already deleted elsewhere is skipped.
    if (m_window) {
        m_window->removeEventFilter(this);
        // Deleting the window moves the focus, and a field losing it still signals; a subclass's
        // slots must not run now that its part of this object is gone.
        QObject::disconnect(m_window.data(), nullptr, this, nullptr);
        for (QObject *child : m_window->findChildren<QObject *>())
            QObject::disconnect(child, nullptr, this, nullptr);
        delete m_window.data();
    }
}

void MCWindowController::setWindow(QWidget *window)
{
    if (m_window == window)
        return;
    if (m_window) {
        m_window->removeEventFilter(this);
        // The old window loses its link, so windowControllerForWindow stops finding this
        // controller for it.
        m_window->setProperty(ControllerProperty, QVariant());
    }
    m_window = window;
    if (m_window) {
        m_window->setProperty(ControllerProperty, QVariant::fromValue<QObject *>(this));
        m_window->installEventFilter(this);
    }
}

void MCWindowController::showWindow()
{
    if (!m_window)
        return;
    showWindowOnScreen(m_window);
}

void MCWindowController::close()
{
    if (m_window && m_window->isVisible())
        m_window->close();
}

bool MCWindowController::isWindowVisible() const
{
    return m_window && m_window->isVisible();
}

MCWindowController *MCWindowController::windowControllerForWindow(const QWidget *window)
{
    if (!window)
        return nullptr;
    // qobject_cast yields nullptr when the property is unset or holds no controller.
    return qobject_cast<MCWindowController *>(window->property(ControllerProperty).value<QObject *>());
}

bool MCWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // m_closing keeps a slot that closes the window again from emitting windowWillClose a second
    // time; the event is never consumed, so the close goes ahead.
    if (watched == m_window && event->type() == QEvent::Close && !m_closing) {
        m_closing = true;
        emit windowWillClose();
        m_closing = false;
    }
    return QObject::eventFilter(watched, event);
}
