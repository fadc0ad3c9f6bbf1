/*
 * Loads a view's form at most once, then runs its subclass hook whether or not a form was found or
 * loaded.
 */
#include "MCNibLoadingView.h"

#include "Bundle.h"
#include "FormLoader.h"
#include "Logging.h"

#include <QVBoxLayout>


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
    // Set before loading, so a call made while the form loads or from mcAwakeFromNib returns at
    // once instead of loading again.
    m_awoken = true;
    bool ok = true;
    const Bundle *bundle = nibLoadingViewBundle();
    if (!bundle)
        bundle = Bundle::mainBundle();
    const QString name = nibLoadingViewNibName();
    const QString path = bundle && !name.isEmpty() ? bundle->pathForResource(name, QStringLiteral("ui"))
                                                   : QString();
    // No bundle, an empty name or no such resource means there is no form, and ok stays true.
    if (!path.isEmpty()) {
        const FormLoader::Result form = FormLoader::load(path, this);
        if (form.ok()) {
            auto *layout = new QVBoxLayout(this);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(form.widget);
            m_nibView = form.widget;
        } else {
            HLOG(QStringLiteral("could not load the form %1: %2").arg(path, form.error));
            ok = false;
        }
    }
    // Runs after a failed load too, which is why failure is reported only through the return
    // value.
    mcAwakeFromNib();
    return ok;
}

bool MCNibLoadingView::awakeIfNeeded(QObject *object)
{
    if (auto *view = qobject_cast<MCNibLoadingView *>(object))
        return view->awakeFromNibIfNeeded();
    return true;
}
