#include "ViewController+ZVBR.h"

#include "ClassRegistry.h"
#include "ZVBRDialogController.h"
#include "ZVBRMessageViewController.h"
#include "ZVBRInterfaceKit.h"
#include "ZVBRPluginBundle.h"

void zvbrInitFromNIB(ViewController &controller)
{
    zvbrRegisterInterfaceKitWidgets();
    controller.setNibNamedAfterClass(zvbrPluginBundle());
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
    return zvbrPlaceholderViewController(title);
}

std::shared_ptr<ViewController> zvbrPlaceholderViewController(const QString &title)
{
    auto placeholder = ZVBRMessageViewController::messageViewControllerWithMessage(
        QStringLiteral("This view is not built yet."), title);
    placeholder->setTitle(title);
    return placeholder;
}
