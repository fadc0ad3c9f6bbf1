#include "ViewController+ZVBR.h"

#include "Logging.h"

#include "ClassRegistry.h"
#include "ZVBRDialogController.h"
#include "ZVBRMessageViewController.h"
#include "ZVBRInterfaceKit.h"
#include "ZVBRPluginBundle.h"

#include <QStackedWidget>

void zvbrInitFromNIB(ViewController &controller)
{
    zvbrRegisterInterfaceKitWidgets();
    controller.setNibNamedAfterClass(zvbrPluginBundle());
}

std::shared_ptr<ViewController>
zvbrViewControllerFromStoryboard(const QString &name, const Bundle *bundle,
                                 const std::function<std::shared_ptr<ViewController>()> &factory)
{
    zvbrRegisterInterfaceKitWidgets();
    if (!bundle)
        bundle = zvbrPluginBundle();
    // Loaded once to learn the initial scene; the controller loads its own copy with its view.
    const FormReference storyboard(name + QStringLiteral(".storyboard"), bundle);
    const std::unique_ptr<QWidget> form(storyboard.load(name).widget);
    if (!form)
        return nullptr;
    QWidget *scene = form.get();
    if (auto *stack = qobject_cast<QStackedWidget *>(form.get()))
        scene = stack->currentWidget();
    if (!scene) {
        HLOG(QStringLiteral("Storyboard \"%1\" has no initial scene.").arg(name));
        return nullptr;
    }
    QString className = scene->property("viewControllerClass").toString();
    if (className.isEmpty())
        className = name;
    std::shared_ptr<ViewController> controller;
    if (className == name && factory)
        controller = factory();
    else if (auto *made = ClassRegistry::shared().create<ViewController>(className))
        controller = std::shared_ptr<ViewController>(made);
    if (!controller) {
        HLOG(QStringLiteral("Storyboard \"%1\": no view controller of class \"%2\".")
                 .arg(name, className));
        return nullptr;
    }
    controller->setStoryboardScene(name, scene == form.get() ? QString() : scene->objectName(),
                                   bundle);
    return controller;
}

std::shared_ptr<ZVBRDialogController> zvbrShowAsDialogWithCompletion(
    std::shared_ptr<ViewController> controller, std::function<void(qint64)> completion)
{
    auto dialog = ZVBRDialogController::create(std::move(controller));
    dialog->runWindow(std::move(completion));
    return dialog;
}

std::shared_ptr<ViewController> zvbrViewControllerNamed(const QString &className, const QString &title)
{
    if (auto *controller = ClassRegistry::shared().create<ViewController>(className))
        return std::shared_ptr<ViewController>(controller);
    HLOG(QStringLiteral("No view of class \"%1\" is registered.").arg(className));
    return zvbrUnavailableViewController(title);
}

std::shared_ptr<ViewController> zvbrUnavailableViewController(const QString &title)
{
    auto unavailable = ZVBRMessageViewController::messageViewControllerWithMessage(
        QStringLiteral("This view could not be opened."), title);
    unavailable->setTitle(title);
    return unavailable;
}
