/*
 * Decides which .ui file a controller loads, loads it from the bundle (the main bundle when none
 * is set), optionally keeps just one scene of it, and logs any failure under the controller's
 * class name. setName and setNamedAfterClass each reset the scene and switch between an explicit
 * name and the class name. Outlets are looked up by object name, and a missing one is logged and
 * thrown as an OutletError.
 */
#include "FormReference.h"

#include "Bundle.h"
#include "Logging.h"
#include "OutletError.h"

#include <QWidget>

FormReference::FormReference(const QString &name, const Bundle *bundle)
    : m_name(name)
    , m_bundle(bundle)
{ }

QString FormReference::name(const QString &className) const
{
    // With no name set and not named after the class, the name stays empty.
    if (m_name.isEmpty() && m_namedAfterClass)
        return className;
    return m_name;
}

void FormReference::setName(const QString &name, const Bundle *bundle)
{
    m_name = name;
    m_scene.clear();
    m_bundle = bundle;
    m_namedAfterClass = false;
}

void FormReference::setNamedAfterClass(const Bundle *bundle)
{
    m_name.clear();
    m_scene.clear();
    m_bundle = bundle;
    m_namedAfterClass = true;
}

FormLoader::Result
FormReference::load(const QString &className,
                    const std::function<QWidget *(const QString &)> &topLevelFactory) const
{
    const QString formName = name(className);
    const Bundle *bundle = m_bundle ? m_bundle : Bundle::mainBundle();
    const QString path = bundle->pathForResource(formName, QStringLiteral("ui"));
    FormLoader::Result result;
    // An empty path means the bundle has no such resource, so FormLoader is never asked.
    if (path.isEmpty())
        result.error = QStringLiteral("form \"%1.ui\" not found in %2")
                           .arg(formName, bundle->resourcePath());
    else
        result = FormLoader::load(path, nullptr, topLevelFactory);
    // A scene is cut out only from a form that loaded.
    if (result.ok() && !m_scene.isEmpty())
        takeScene(result, formName);
    if (!result.ok())
        HLOG(QStringLiteral("%1: %2").arg(className, result.error));
    return result;
}

void FormReference::takeScene(FormLoader::Result &result, const QString &formName) const
{
    QWidget *storyboard = result.widget;
    // Only direct children are searched, so a same-named widget deeper inside a page is never
    // taken.
    QWidget *scene = storyboard->findChild<QWidget *>(m_scene, Qt::FindDirectChildrenOnly);
    if (scene) {
        // Detached first so it survives the deletion of the storyboard below.
        scene->setParent(nullptr);
        // The stack hid the pages it did not show: the scene is shown wherever it is put next.
        scene->setAttribute(Qt::WA_WState_ExplicitShowHide, false);
        result.widget = scene;
    } else {
        result.widget = nullptr;
        result.error
            = QStringLiteral("scene \"%1\" not found in form \"%2.ui\"").arg(m_scene, formName);
    }
    // Deletes the storyboard with every other scene; when the scene is missing the whole form goes
    // and the result holds no widget.
    delete storyboard;
}

QObject *FormReference::findOutlet(QWidget *root, const QString &name)
{
    if (!root || name.isEmpty())
        return nullptr;
    // findChild never matches the root itself, so the root is checked first.
    if (root->objectName() == name)
        return root;
    return root->findChild<QObject *>(name);
}

void FormReference::throwMissingOutlet(const QString &className, const QString &outletName,
                                       const QString &outletClassName) const
{
    const QString formName = name(className);
    // For example "Prefs.ui", or the class name when the form name is empty.
    const QString form = formName.isEmpty() ? className : formName + QStringLiteral(".ui");
    OutletError error(form, outletName, outletClassName);
    HLOG(QString::fromStdString(error.what()));
    throw error;
}
