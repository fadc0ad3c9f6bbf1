#include "ZVBRProductScreens.h"

#include "ZVBRProductEditDialogController.h"
#include "ZVBRProductService.h"
#include "ZVBRProductServiceSelectionDialogController.h"

void zvbrInstallProductScreens()
{
    ZVBRProductService::setSelectionPresenter([](ZVBRProductServiceSelectionHandler *handler) {
        auto dialog = std::make_shared<ZVBRProductServiceSelectionDialogController>(handler, QString());
        dialog->runWindow({});
    });
    ZVBRProductService::setEditorPresenter([](const std::shared_ptr<ZVBRProductService> &product,
                                              const QString &identifier, const std::function<void(qint64)> &completion) {
        auto dialog = ZVBRProductEditDialogController::initWithProduct(product);
        dialog->runWindow(completion);
        if (!identifier.isNull())
            dialog->showTabViewWithIdentifier(identifier);
    });
}
