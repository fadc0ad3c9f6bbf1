/*
 * Edits how many units a line holds, either in one decimal field or, for a time-based line, in
 * hours and minutes fields from a separate nib. A changed quantity may re-price the line's cost
 * and markup from the product's breakpoint tables before notifyEditor is called. On invoices and
 * packing slips it also opens the line's serial numbers in a popover. The fields are filled in
 * viewDidLoad and after each edit; this class does not override viewWillAppear.
 */
#include "ZVBRLineItemEditorQuantitySubViewController.h"

#include "Decimal.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRLineItemEditorViewController.h"
#include "ZVBRLineItemSerialNumbersEditViewController.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRPopover.h"
#include "ZVBRProductService.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The unit and the nib are chosen here, before any view loads, because the hours nib holds
// different fields. A time-based line always shows "hr", even when it has a product.
ZVBRLineItemEditorQuantitySubViewController::ZVBRLineItemEditorQuantitySubViewController(
    ZVBRLineItemEditorViewController *editor)
    : ZVBRLineItemEditorSubViewController(editor)
{
    auto line = lineItem();
    auto product = line ? line->productService() : nullptr;
    if (product)
        m_unitTypeString = isSupplierOrder() ? product->buyingUnit() : product->sellingUnit();
    if (line && line->isTimeBased()) {
        setNibName(QString::fromLatin1(HoursNibName), nibBundle());
        m_unitTypeString = QStringLiteral("hr");
    }
}

std::shared_ptr<ZVBRLineItemEditorQuantitySubViewController>
ZVBRLineItemEditorQuantitySubViewController::initForEditorViewController(
    ZVBRLineItemEditorViewController *editor)
{
    return std::make_shared<ZVBRLineItemEditorQuantitySubViewController>(editor);
}

// The quantity is rounded once to whole minutes, then split. For 1.755 h, the total is 105.3 and
// rounds to 105 minutes; 105 / 60 rounded down gives 1 hour, leaving 45 minutes.
std::pair<Decimal, Decimal>
ZVBRLineItemEditorQuantitySubViewController::hoursAndMinutes(const Decimal &units)
{
    const Decimal totalMinutes = (units * Decimal(60)).rounded(0, Decimal::RoundingMode::Plain);
    const Decimal hours = (totalMinutes / Decimal(60)).rounded(0, Decimal::RoundingMode::Down);
    return {hours, totalMinutes - hours * Decimal(60)};
}

void ZVBRLineItemEditorQuantitySubViewController::viewDidLoad()
{
    ZVBRLineItemEditorSubViewController::viewDidLoad();
    // Only one nib holds each set of fields, so these may be null; the label and button are
    // present in both nibs.
    m_decimalUnitsTextField = optionalOutlet<QLineEdit>(QStringLiteral("decimalUnitsTextField"));
    m_hourUnitsTextField = optionalOutlet<QLineEdit>(QStringLiteral("hourUnitsTextField"));
    m_minuteUnitsTextField = optionalOutlet<QLineEdit>(QStringLiteral("minuteUnitsTextField"));
    m_unitTypeStringTextField = outlet<QLabel>(QStringLiteral("unitTypeStringTextField"));
    m_breakpointPricingImageView = outlet<QLabel>(QStringLiteral("breakpointPricingImageView"));
    m_serialNumbersButton = outlet<QPushButton>(QStringLiteral("serialNumbersButton"));

    auto line = lineItem();
    const int type = documentTypeCode();
    m_serialNumbersButton->setVisible(type == ZVBRDocument::Invoice
                                      || type == ZVBRDocument::PackingSlip);
    connect(m_serialNumbersButton, &QPushButton::clicked, this,
            [this] { serialNumbersButtonAction(); });

    const bool locked = isLocked();
    // A field missing from the loaded nib is skipped.
    for (QLineEdit *field : {m_decimalUnitsTextField.data(), m_hourUnitsTextField.data(),
                             m_minuteUnitsTextField.data()}) {
        if (!field)
            continue;
        field->setEnabled(!locked);
        connectEndEditing(field, [this, field] { controlTextDidEndEditing(field); });
    }
    m_unitTypeStringTextField->setText(m_unitTypeString);

    auto product = line ? line->productService() : nullptr;
    bool breakpoints = false;
    // The breakpoint marker follows the side of the document: buy breakpoints on a supplier order,
    // sale breakpoints elsewhere.
    if (product)
        breakpoints = isSupplierOrder() ? product->useBreakpointBuyPricing()
                                        : product->useBreakpointSalePricing();
    m_breakpointPricingImageView->setVisible(breakpoints);

    showUnits();
}

void ZVBRLineItemEditorQuantitySubViewController::showUnits()
{
    auto line = lineItem();
    // Without a line, the fields show 0.
    const Decimal units = line ? line->units() : Decimal(0);
    if (m_decimalUnitsTextField)
        showText(m_decimalUnitsTextField, quantityFormatter().stringFromNumber(units));
    if (m_hourUnitsTextField) {
        const auto [hours, minutes] = hoursAndMinutes(units);
        showText(m_hourUnitsTextField, hours.toString());
        showText(m_minuteUnitsTextField, minutes.toString());
    }
}

QWidget *ZVBRLineItemEditorQuantitySubViewController::firstResponder()
{
    loadViewIfNeeded();
    if (m_hourUnitsTextField)
        return m_hourUnitsTextField;
    return m_decimalUnitsTextField;
}

void ZVBRLineItemEditorQuantitySubViewController::controlTextDidEndEditing(QLineEdit *field)
{
    auto line = lineItem();
    if (!line || !field)
        return;
    // When the hours or the minutes field finishes, both are read and both must parse: 2 and 30
    // give 2.5 units.
    const ZVBRNumberFormatter formatter = quantityFormatter();
    std::optional<Decimal> quantity;
    if (field == m_decimalUnitsTextField) {
        quantity = numberFromField(field, formatter);
    } else {
        const auto hours = numberFromField(m_hourUnitsTextField, formatter);
        const auto minutes = numberFromField(m_minuteUnitsTextField, formatter);
        if (hours && minutes)
            quantity = *hours + *minutes / Decimal(60);
    }
    if (!quantity) {
        // Not a number: the line keeps its quantity and the fields show it again.
        showUnits();
        return;
    }
    // An unchanged quantity returns before any re-pricing or notification, so retyping the same
    // number keeps a hand-set cost or markup.
    if (*quantity == line->units())
        return;
    line->setUnits(*quantity);
    showUnits();

    if (auto product = line->productService()) {
        // The quantity is re-read from the line, so pricing uses what the line actually stored.
        const Decimal units = line->units();
        if (isSupplierOrder()) {
            // The product's prices are in its currency (one without a rate keeps the cost).
            if (product->useBreakpointBuyPricing())
                (void)line->setCostOfGoods(product->buyPriceForBuyingUnitQuantity(units),
                                           product->currencyCode());
        } else {
            if (product->includeBreakpointBuyPricingInSalePriceCalculation())
                (void)line->setCostOfGoods(product->costOfGoodsForSellingUnitQuantity(units),
                                           product->currencyCode());
            if (product->useBreakpointSalePricing()) {
                const auto percentage = product->salesMarkupPercentageForQuantity(units);
                // A breakpoint percentage of 20 becomes a markup of 0.2. No percentage for this
                // quantity clears the markup.
                line->setMarkup(percentage ? std::optional<Decimal>(*percentage / Decimal(100))
                                           : std::nullopt);
            }
        }
    }
    // This runs for any stored change of units, with or without a product.
    notifyEditor();
}

void ZVBRLineItemEditorQuantitySubViewController::serialNumbersButtonAction()
{
    auto line = lineItem();
    if (!line || !m_serialNumbersButton)
        return;
    // An open popover is closed and scheduled for deletion first, so only one exists at a time.
    if (m_popover) {
        m_popover->closePopover();
        m_popover->deleteLater();
    }
    m_popover = new ZVBRPopover(m_serialNumbersButton->window());
    m_popover->setTransient(true);
    m_popover->setContentViewController(
        ZVBRLineItemSerialNumbersEditViewController::initForLineItem(line));
    m_popover->showRelativeToView(m_serialNumbersButton, ZVBRPopover::BelowEdge);
}

ZVBRPopover *ZVBRLineItemEditorQuantitySubViewController::serialNumbersPopover() const
{
    // The QPointer turns null once the popover is deleted, so this may return nullptr.
    return m_popover;
}
