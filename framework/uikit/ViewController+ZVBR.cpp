#include "ViewController+ZVBR.h"

#include "ZVBRDialogController.h"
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
