#include "ZVBRProductEditDialogController.h"

#include "ViewController.h"
#include "ZVBRProductService.h"

namespace {

std::shared_ptr<ViewController> contentFor(const std::shared_ptr<ZVBRProductService> &product)
{
    auto content = std::make_shared<ViewController>();
    content->setTitle(product ? product->name() : QString());
    content->setIdentifier(QStringLiteral("ZVBRProductEditDialogController"));
    return content;
}

} // namespace

ZVBRProductEditDialogController::ZVBRProductEditDialogController(std::shared_ptr<ZVBRProductService> product)
    : ZVBRDialogController(contentFor(product))
    , m_product(std::move(product))
{ }

std::shared_ptr<ZVBRProductEditDialogController>
ZVBRProductEditDialogController::initWithProduct(std::shared_ptr<ZVBRProductService> product)
{
    return std::make_shared<ZVBRProductEditDialogController>(std::move(product));
}

void ZVBRProductEditDialogController::showTabViewWithIdentifier(const QString &identifier)
{
    m_selectedTabIdentifier = identifier.isNull() ? QStringLiteral("") : identifier;
}
