#include "WindowController.h"

#include <QCoreApplication>

#include "TableEditCommitting.h"
#include "TextAsWritten.h"
#include "ViewController.h"
#include "WindowFrameAutosave.h"
#include "WindowPlacement.h"

#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace {
const char *const ControllerProperty = "_vendamo_windowController";
} // namespace

WindowController::WindowController()
{
    TableEditCommitting::ensureInstalled();
    TextAsWritten::ensureInstalled();
}

WindowController::WindowController(QWidget *window)
{
    TableEditCommitting::ensureInstalled();
    TextAsWritten::ensureInstalled();
    setWindow(window);
}

WindowController::WindowController(const QString &windowNibName, const Bundle *bundle)
    : m_form(windowNibName, bundle)
{
    TableEditCommitting::ensureInstalled();
    TextAsWritten::ensureInstalled();
}

namespace {
// The content controller keeps its view: it is taken out before a window it sits in goes.
void takeContentViewOut(QWidget *view, const ViewController *controller)
{
    if (view && controller && ViewController::controllerForView(view) == controller) {
        view->hide();
        view->setParent(nullptr);
    }
}
} // namespace

WindowController::~WindowController()
{
    takeContentViewOut(m_contentView, m_contentViewController.get());
    if (m_window) {
        m_window->setProperty(ControllerProperty, QVariant());
        // A controller released while the application object is being torn down (the last
        // reference held by a queued call the application discards) must not post events:
        // the application holds its event queue's lock then, and posting would wait forever.
        // The application's own teardown takes the window.
        if (QCoreApplication::closingDown())
            return;
        m_window->hide();
        m_window->deleteLater();
    }
}

QString WindowController::className() const
{
    return QString::fromLatin1(metaObject()->className());
}

QString WindowController::windowNibName() const
{
    return m_form.name(className());
}

void WindowController::setWindowNibName(const QString &name, const Bundle *bundle)
{
    m_form.setName(name, bundle);
}

void WindowController::setWindowNibNamedAfterClass(const Bundle *bundle)
{
    m_form.setNamedAfterClass(bundle);
}

QWidget *WindowController::window()
{
    if (!m_window && !m_loadingWindow) {
        m_loadingWindow = true;
        loadWindow();
        if (!m_window)
            setWindow(new QWidget);
        m_loadingWindow = false;
    }
    if (m_windowDidLoadPending && !m_loadingWindow) {
        m_windowDidLoadPending = false;
        windowDidLoad();
    }
    return m_window;
}

QWidget *WindowController::windowIfLoaded() const
{
    return m_window;
}

void WindowController::setWindow(QWidget *window)
{
    if (window == m_window)
        return;
    if (m_window)
        m_window->setProperty(ControllerProperty, QVariant());
    m_window = window;
    m_windowDidLoadPending = window != nullptr;
    if (window) {
        window->setProperty(ControllerProperty, QVariant::fromValue(static_cast<QObject *>(this)));
        // The window may go first, with a window it sits on. Its destroyed signal comes while
        // its children are still there; a window replaced since no longer holds the view.
        connect(window, &QObject::destroyed, this, [this](QObject *gone) {
            for (QObject *up = m_contentView; up; up = up->parent()) {
                if (up == gone) {
                    takeContentViewOut(m_contentView, m_contentViewController.get());
                    return;
                }
            }
        });
    }
}

void WindowController::replaceWindow(QWidget *window)
{
    const bool pending = m_windowDidLoadPending;
    setWindow(window);
    m_windowDidLoadPending = pending;
}

void WindowController::loadWindow()
{
    if (!windowNibName().isEmpty()) {
        const FormLoader::Result result = m_form.load(
            className(), [this](const QString &className) { return makeWindowForForm(className); });
        m_loadError = result.error;
        if (result.ok()) {
            setWindow(result.widget);
            return;
        }
    }
    QWidget *window = makeWindowForForm(QString());
    setWindow(window ? window : new QWidget);
}

QWidget *WindowController::makeWindowForForm(const QString &)
{
    return nullptr;
}

void WindowController::setContentViewController(std::shared_ptr<ViewController> controller)
{
    // A window already made is used as it is, so that constructors may call this without
    // running windowDidLoad early.
    QWidget *window = m_window ? m_window.data() : this->window();
    QWidget *newView = controller ? controller->view() : nullptr;
    if (m_contentView && m_contentView != newView) {
        if (window->layout())
            window->layout()->removeWidget(m_contentView);
        m_contentView->hide();
        m_contentView->setParent(nullptr);
    }
    QObject::disconnect(m_titleConnection);
    m_contentViewController = std::move(controller);
    m_contentView = newView;
    if (!newView)
        return;
    const QPointer<QWidget> titled(window);
    const auto showTitle = [titled](const QString &title) {
        if (titled && !title.isEmpty())
            titled->setWindowTitle(title);
    };
    showTitle(m_contentViewController->title());
    m_titleConnection = connect(m_contentViewController.get(), &ViewController::titleChanged, this, showTitle);
    QLayout *layout = window->layout();
    if (!layout) {
        layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    if (layout->indexOf(newView) < 0)
        layout->addWidget(newView);
    newView->show();
}

void WindowController::setWindowFrameAutosaveName(const QString &name)
{
    QWidget *window = m_window ? m_window.data() : this->window();
    WindowFrameAutosave::setName(window, name);
    // Whatever the window holds now: a refused name is not used.
    m_frameAutosaveName = WindowFrameAutosave::name(window);
}

void WindowController::showWindow()
{
    showWindowOnScreen(this->window());
}

void WindowController::close()
{
    if (m_window)
        m_window->close();
}

WindowController *WindowController::controllerForWindow(const QWidget *window)
{
    if (!window)
        return nullptr;
    return qobject_cast<WindowController *>(window->property(ControllerProperty).value<QObject *>());
}

QObject *WindowController::findOutlet(const QString &name)
{
    return FormReference::findOutlet(window(), name);
}

void WindowController::throwMissingOutlet(const QString &name, const QString &className) const
{
    m_form.throwMissingOutlet(this->className(), name, className);
}
