#include "ViewController.h"

#include "TableEditCommitting.h"
#include "TextAsWritten.h"
#include "WindowController.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QWidget>

namespace {
// The widget property that leads from a view back to its controller.
const char *const ControllerProperty = "_vendamo_viewController";
} // namespace

ViewController::ViewController()
{
    TableEditCommitting::ensureInstalled();
    TextAsWritten::ensureInstalled();
}

ViewController::ViewController(const QString &nibName, const Bundle *bundle)
    : m_form(nibName, bundle)
{
    TableEditCommitting::ensureInstalled();
    TextAsWritten::ensureInstalled();
}

ViewController::~ViewController()
{
    if (m_view) {
        m_view->removeEventFilter(this);
        m_view->setProperty(ControllerProperty, QVariant());
        // Hiding the view moves the focus, and a field losing it still signals; a subclass's
        // slots must not run now that its part of this object is gone.
        QObject::disconnect(m_view.data(), nullptr, this, nullptr);
        for (QObject *child : m_view->findChildren<QObject *>())
            QObject::disconnect(child, nullptr, this, nullptr);
        // Hiding lays out the view's tables, and their models may ask a subclass's part of
        // this object, which is gone, for rows: the tables let go of their models first.
        for (QAbstractItemView *table : m_view->findChildren<QAbstractItemView *>())
            table->setModel(nullptr);
        // Later: the view may be in the middle of delivering the event that released us.
        m_view->hide();
        m_view->deleteLater();
    }
}

QString ViewController::className() const
{
    return QString::fromLatin1(metaObject()->className());
}

QString ViewController::nibName() const
{
    return m_form.name(className());
}

void ViewController::setNibName(const QString &nibName, const Bundle *bundle)
{
    m_form.setName(nibName, bundle);
}

void ViewController::setNibNamedAfterClass(const Bundle *bundle)
{
    m_form.setNamedAfterClass(bundle);
}

void ViewController::setStoryboardScene(const QString &storyboardName, const QString &scene,
                                        const Bundle *bundle)
{
    m_form.setName(storyboardName + QStringLiteral(".storyboard"), bundle);
    m_form.setScene(scene);
}

QWidget *ViewController::view()
{
    if (m_view || m_loadingView)
        return m_view;
    m_loadingView = true;
    loadView();
    if (!m_view)
        setView(new QWidget);
    m_loadingView = false;
    viewDidLoad();
    return m_view;
}

QWidget *ViewController::viewIfLoaded() const
{
    return m_view;
}

void ViewController::loadView()
{
    if (nibName().isEmpty()) {
        setView(new QWidget);
        return;
    }
    const FormLoader::Result result = m_form.load(className());
    m_loadError = result.error;
    setView(result.ok() ? result.widget : new QWidget);
}

void ViewController::setView(QWidget *view)
{
    if (view == m_view)
        return;
    if (m_view) {
        m_view->removeEventFilter(this);
        m_view->setProperty(ControllerProperty, QVariant());
    }
    m_view = view;
    m_appeared = false;
    if (view) {
        view->setProperty(ControllerProperty, QVariant::fromValue(static_cast<QObject *>(this)));
        view->installEventFilter(this);
        m_appeared = view->isVisible();
    }
}

void ViewController::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit titleChanged(title);
}

ViewController *ViewController::controllerForView(const QWidget *view)
{
    if (!view)
        return nullptr;
    return qobject_cast<ViewController *>(view->property(ControllerProperty).value<QObject *>());
}

WindowController *ViewController::windowController() const
{
    return m_view ? WindowController::controllerForWindow(m_view->window()) : nullptr;
}

bool ViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        // Show and Hide come in pairs per change of visibility, also when an ancestor
        // changes; the flag keeps the hooks paired if the platform repeats one.
        if (event->type() == QEvent::Show && !m_appeared) {
            m_appeared = true;
            viewWillAppear();
            viewDidAppear();
        } else if (event->type() == QEvent::Hide && m_appeared) {
            m_appeared = false;
            viewWillDisappear();
            viewDidDisappear();
        }
    }
    return QObject::eventFilter(watched, event);
}

QObject *ViewController::findOutlet(const QString &name)
{
    return FormReference::findOutlet(view(), name);
}

void ViewController::throwMissingOutlet(const QString &name, const QString &className) const
{
    m_form.throwMissingOutlet(this->className(), name, className);
}
