/*
 * Edits the line's per-unit sale price in the document's sales currency and labels it with the
 * product's unit. The factory returns no controller for a supplier-order line. An edit is parsed
 * with the sales currency's formatter and the line's unitPricePlaces, stored with setSalePrice,
 * re-read through viewWillAppear and then reported with notifyEditor. Text that does not parse
 * redraws the stored price.
 */
#include "ZVBRLineItemEditorSalesPriceSubViewController.h"

#include "Decimal.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRLineItemEditorViewController.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRProductService.h"

#include <QLabel>
#include <QLineEdit>

ZVBRLineItemEditorSalesPriceSubViewController::ZVBRLineItemEditorSalesPriceSubViewController(
    ZVBRLineItemEditorViewController *editor)
    : ZVBRLineItemEditorSubViewController(editor)
{ }

std::shared_ptr<ZVBRLineItemEditorSalesPriceSubViewController>
ZVBRLineItemEditorSalesPriceSubViewController::initForEditorViewController(
    ZVBRLineItemEditorViewController *editor)
{
    // Only a line known to be on a supplier order yields nullptr; a missing editor or line still
    // gets a controller.
    auto line = editor ? editor->lineItem() : nullptr;
    if (line && line->documentTypeCode() == ZVBRDocument::SupplierOrder)
        return nullptr;
    return std::make_shared<ZVBRLineItemEditorSalesPriceSubViewController>(editor);
}

void ZVBRLineItemEditorSalesPriceSubViewController::viewDidLoad()
{
    ZVBRLineItemEditorSubViewController::viewDidLoad();
    m_salesPriceTextField = outlet<QLineEdit>(QStringLiteral("salesPriceTextField"));
    m_unitTypeStringTextField = outlet<QLabel>(QStringLiteral("unitTypeStringTextField"));
    m_salesPriceTextField->setEnabled(!isLocked());
    auto line = lineItem();
    auto product = line ? line->productService() : nullptr;
    // A supplier order's line counts buying units, so its price is per buying unit.
    const QString unit = !product ? QStringLiteral("ea")
        : isSupplierOrder()       ? product->buyingUnit()
                                  : product->sellingUnit();
    // A product sold by the kilogram shows "/ kg"; a line without a product shows "/ ea".
    m_unitTypeStringTextField->setText(QStringLiteral("/ %1").arg(unit));
    connectEndEditing(m_salesPriceTextField, [this] { controlTextDidEndEditing(); });
}

void ZVBRLineItemEditorSalesPriceSubViewController::viewWillAppear()
{
    ZVBRLineItemEditorSubViewController::viewWillAppear();
    auto line = lineItem();
    if (!line || !m_salesPriceTextField)
        return;
    // Display and parsing use the same currency code and unitPricePlaces, so what is shown is also
    // what the handler reads back.
    showText(m_salesPriceTextField,
             ZVBRLocalHelper::numberFormatterForCurrencyCode(line->salesCurrencyCode(), line->unitPricePlaces())
                 .stringFromNumber(line->salePrice()));
}

QWidget *ZVBRLineItemEditorSalesPriceSubViewController::firstResponder()
{
    loadViewIfNeeded();
    return m_salesPriceTextField;
}

void ZVBRLineItemEditorSalesPriceSubViewController::controlTextDidEndEditing()
{
    auto line = lineItem();
    if (!line)
        return;
    const auto price = numberFromField(
        m_salesPriceTextField,
        ZVBRLocalHelper::numberFormatterForCurrencyCode(line->salesCurrencyCode(), line->unitPricePlaces()));
    if (!price) {
        viewWillAppear();
        return;
    }
    // The sale price is stored only after it parses; nothing is notified on a failed parse.
    line->setSalePrice(*price);
    viewWillAppear();
    notifyEditor();
}
