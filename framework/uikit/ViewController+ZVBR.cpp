#include "ViewController+ZVBR.h"

#include "Logging.h"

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
