#include "ZVBRProductScreens.h"

#include "ZVBRProductEditDialogController.h"
#include "ZVBRProductService.h"
#include "ZVBRProductServiceSelectionDialogController.h"

void zvbrInstallProductScreens()
{
    ZVBRProductService::setSelectionPresenter(
        [](ZVBRProductServiceSelectionHandler *handler,
           const std::function<void(qint64)> &completion) -> std::shared_ptr<ZVBRProductServiceSelector> {
            auto dialog = std::make_shared<ZVBRProductServiceSelectionDialogController>(handler, QString());
            dialog->runWindow(completion);
            return dialog;
        });
    ZVBRProductService::setEditorPresenter([](const std::shared_ptr<ZVBRProductService> &product,
                                              const QString &identifier, const std::function<void(qint64)> &completion) {
        auto dialog = ZVBRProductEditDialogController::initWithProduct(product);
        dialog->runWindow(completion);
        if (!identifier.isNull())
            dialog->showTabViewWithIdentifier(identifier);
    });
}
