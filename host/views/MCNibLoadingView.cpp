#include "MCNibLoadingView.h"

#include "Bundle.h"
#include "ClassRegistry.h"
#include "Logging.h"

#include <QFile>
#include <QUiLoader>
#include <QVBoxLayout>

namespace {

// Custom widget classes named in a form are created through the class registry, so a
// plug-in's own widgets (containers, controls) can be placed in its forms.
class RegistryUiLoader : public QUiLoader
{
public:
    using QUiLoader::QUiLoader;

    QWidget *createWidget(const QString &className, QWidget *parent, const QString &name) override
    {
        if (ClassRegistry::shared().hasClass(className)) {
            QObject *object = ClassRegistry::shared().createInstance(className);
            if (auto *widget = qobject_cast<QWidget *>(object)) {
                widget->setParent(parent);
                widget->setObjectName(name);
                return widget;
            }
            delete object;
        }
        return QUiLoader::createWidget(className, parent, name);
    }
};

} // namespace

MCNibLoadingView::MCNibLoadingView(QWidget *parent)
    : QWidget(parent)
{}

MCNibLoadingView::~MCNibLoadingView() = default;

QString MCNibLoadingView::nibLoadingViewNibName() const
{
    return QString::fromLatin1(metaObject()->className());
}

bool MCNibLoadingView::awakeFromNibIfNeeded()
{
    if (m_awoken)
        return true;
    m_awoken = true;
    bool ok = true;
    const Bundle *bundle = nibLoadingViewBundle();
    if (!bundle)
        bundle = Bundle::mainBundle();
    const QString name = nibLoadingViewNibName();
    const QString path = bundle && !name.isEmpty() ? bundle->pathForResource(name, QStringLiteral("ui"))
                                                   : QString();
    if (!path.isEmpty()) {
        QFile file(path);
        RegistryUiLoader loader;
        QWidget *form = file.open(QIODevice::ReadOnly) ? loader.load(&file, this) : nullptr;
        if (form) {
            auto *layout = new QVBoxLayout(this);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(form);
            m_nibView = form;
        } else {
            HLOG(QStringLiteral("could not load the form %1: %2").arg(path, loader.errorString()));
            ok = false;
        }
    }
    mcAwakeFromNib();
    return ok;
}

bool MCNibLoadingView::awakeIfNeeded(QObject *object)
{
    if (auto *view = qobject_cast<MCNibLoadingView *>(object))
        return view->awakeFromNibIfNeeded();
    return true;
}
