#include "ViewController.h"

#include "Bundle.h"
#include "FormLoader.h"
#include "Logging.h"
#include "WindowController.h"

#include <QEvent>
#include <QWidget>

namespace {
// The widget property that leads from a view back to its controller.
const char *const ControllerProperty = "_vendamo_viewController";
} // namespace

ViewController::ViewController() = default;

ViewController::ViewController(const QString &nibName, const Bundle *bundle)
    : m_nibName(nibName)
    , m_bundle(bundle)
{}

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
    if (m_nibName.isEmpty() && m_nibNamedAfterClass)
        return className();
    return m_nibName;
}

void ViewController::setNibName(const QString &nibName, const Bundle *bundle)
{
    m_nibName = nibName;
    m_bundle = bundle;
    m_nibNamedAfterClass = false;
}

void ViewController::setNibNamedAfterClass(const Bundle *bundle)
{
    m_nibName.clear();
    m_bundle = bundle;
    m_nibNamedAfterClass = true;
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
    const QString name = nibName();
    if (name.isEmpty()) {
        setView(new QWidget);
        return;
    }
    const Bundle *bundle = m_bundle ? m_bundle : Bundle::mainBundle();
    const QString path = bundle->pathForResource(name, QStringLiteral("ui"));
    if (path.isEmpty()) {
        m_loadError = QStringLiteral("form \"%1.ui\" not found in %2").arg(name, bundle->resourcePath());
    } else {
        const FormLoader::Result result = FormLoader::load(path);
        if (result.ok()) {
            m_loadError.clear();
            setView(result.widget);
            return;
        }
        m_loadError = result.error;
    }
    HLOG(QStringLiteral("%1: %2").arg(className(), m_loadError));
    setView(new QWidget);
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
    QWidget *root = view();
    if (!root || name.isEmpty())
        return nullptr;
    if (root->objectName() == name)
        return root;
    return root->findChild<QObject *>(name);
}

void ViewController::throwMissingOutlet(const QString &name, const QString &className) const
{
    const QString form = nibName().isEmpty() ? this->className() : nibName() + QStringLiteral(".ui");
    OutletError error(form, name, className);
    HLOG(QString::fromStdString(error.what()));
    throw error;
}
