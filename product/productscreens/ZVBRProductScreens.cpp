#include "ZVBRProductScreens.h"

#include "GWProductService.h"
#include "GWConnectorMap.h"
#include "ZVBRProductEditDialogController.h"
#include "ClassRegistry.h"
#include "DLRecordSaving.h"
#include "ZVBRProductImportViewController.h"
#include "ZVBRProductReorderingViewController.h"
#include "ZVBRProductService.h"
#include "ZVBRSalesPendingStockSummaryViewController.h"
#include "ZVBRSalesPendingStockViewController.h"
#include "ZVBRStocktakeSelectionViewController.h"
#include "ZVBRProductSummaryViewController.h"
#include "ZVBRStockQuantityViewController.h"
#include "ZVBRStockValuationViewController.h"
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
        // The editor writes into the product as the user types: closing it stores that. A
        // refusal takes back this product's edits only: another editor's typing stays.
        dialog->runWindow([product, completion](qint64 result) {
            DLRecordSaving::saveChanges(product->objectContext(),
                                        {product->productService(), product->connectorMap()});
            if (completion)
                completion(result);
        });
        if (!identifier.isNull())
            dialog->showTabViewWithIdentifier(identifier);
    });
    // The catalogue lists the side-bar hosts show.
    REGISTER_CLASS_NAMED(ZVBRStockQuantityViewController, "ZVBRStockQuantityViewController");
    REGISTER_CLASS_NAMED(ZVBRStockValuationViewController, "ZVBRStockValuationViewController");
    REGISTER_CLASS_NAMED(ZVBRProductSummaryViewController, "ZVBRProductSummaryViewController");
    REGISTER_CLASS_NAMED(ZVBRProductReorderingViewController, "ZVBRProductReorderingViewController");
    REGISTER_CLASS_NAMED(ZVBRSalesPendingStockViewController, "ZVBRSalesPendingStockViewController");
    // The outline's plain form, which no side-bar item shows; made by name where wanted.
    REGISTER_CLASS_NAMED(ZVBRSalesPendingStockSummaryViewController, "ZVBRSalesPendingStockSummaryViewController");
    // The screens the Plugins menu opens by name.
    REGISTER_CLASS_NAMED(ZVBRProductImportViewController, "ZVBRProductImportViewController");
    REGISTER_CLASS_NAMED(ZVBRStocktakeSelectionViewController, "ZVBRStocktakeSelectionViewController");
}
