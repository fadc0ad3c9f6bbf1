#include "ZVBRProductServiceSelectionDialogController.h"

#include "DLPObjectContext.h"
#include "GWProductService.h"
#include "ViewController.h"
#include "ZVBRHelper.h"
#include "ZVBRProductServiceSelectionHandler.h"

#include <algorithm>

ZVBRProductServiceSelectionDialogController::ZVBRProductServiceSelectionDialogController(
    ZVBRProductServiceSelectionHandler *handler, const QString &predicateString)
    : ZVBRDialogController(std::make_shared<ViewController>())
    , m_handler(handler)
    , m_predicateString(predicateString)
{ }

void ZVBRProductServiceSelectionDialogController::refreshProductData()
{
    m_products.clear();
    DLPObjectContext *context = ZVBRHelper::objectContext();
    if (!context)
        return;
    m_products = context->objects<GWProductService>(QStringLiteral("ProductService"));
    std::stable_sort(m_products.begin(), m_products.end(), [](const auto &a, const auto &b) {
        return a->name().localeAwareCompare(b->name()) < 0;
    });
}

void ZVBRProductServiceSelectionDialogController::performActionWithSelection(
    const QList<std::shared_ptr<ZVBRProductService>> &selection)
{
    if (!m_handler)
        return;
    m_handler->zvbrHandleProductSelection(selection);
    if (m_handler->zvbrProductServiceSelectionHandlerClosesOnSelection())
        closeWithResult(1);
}
