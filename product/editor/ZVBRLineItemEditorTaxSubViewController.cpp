/*
 * Lets the user choose the line's tax from a pop-up that is filled once in viewDidLoad: purchase
 * taxes on a supplier order, sales taxes otherwise, each item tagged with and representing the
 * tax's ID. viewWillAppear selects the line's tax by that ID, adding it as an inactive entry when
 * it is no longer offered. taxPopUpAction writes the chosen ID to the line and notifies the
 * editor, which then refreshes the totals.
 */
#include "ZVBRLineItemEditorTaxSubViewController.h"

#include "PopUpButton+ZVBR.h"
#include "ZVBRLineItem.h"
#include "ZVBRTax.h"

#include <QComboBox>

ZVBRLineItemEditorTaxSubViewController::ZVBRLineItemEditorTaxSubViewController(
    ZVBRLineItemEditorViewController *editor)
    : ZVBRLineItemEditorSubViewController(editor)
{ }

std::shared_ptr<ZVBRLineItemEditorTaxSubViewController>
ZVBRLineItemEditorTaxSubViewController::initForEditorViewController(
    ZVBRLineItemEditorViewController *editor)
{
    return std::make_shared<ZVBRLineItemEditorTaxSubViewController>(editor);
}

void ZVBRLineItemEditorTaxSubViewController::viewDidLoad()
{
    ZVBRLineItemEditorSubViewController::viewDidLoad();
    m_taxPopUp = outlet<QComboBox>(QStringLiteral("taxPopUp"));
    // The enabled state is read once, at load; the editor's stackPanels makes a new panel to
    // follow a later lock.
    m_taxPopUp->setEnabled(!isLocked());
    m_taxPopUp->clear();
    const auto taxes
        = isSupplierOrder() ? ZVBRTax::activePurchaseTaxes() : ZVBRTax::activeSalesTaxes();
    for (const auto &tax : taxes) {
        // A tax without an ID gets 0 as both its tag and its represented object.
        const qint64 id = tax->taxID().value_or(0);
        zvbrAddPopUpItem(m_taxPopUp, tax->name().isNull() ? QStringLiteral("") : tax->name(), id,
                         id);
    }
    connect(m_taxPopUp, &QComboBox::activated, this, [this] { taxPopUpAction(); });
}

void ZVBRLineItemEditorTaxSubViewController::viewWillAppear()
{
    ZVBRLineItemEditorSubViewController::viewWillAppear();
    auto line = lineItem();
    if (!line || !m_taxPopUp)
        return;
    // A tax no longer offered shows as the line's own, marked inactive; no tax, nothing.
    bool ok = false;
    // A tax ID that does not parse as an integer, such as an empty one, clears the selection
    // instead.
    const qint64 taxID = line->taxID().toLongLong(&ok);
    if (ok)
        zvbrSelectItemWithTagOrAddInactive(m_taxPopUp, taxID, line->taxName(), taxID);
    else
        m_taxPopUp->setCurrentIndex(-1);
}

QWidget *ZVBRLineItemEditorTaxSubViewController::firstResponder()
{
    loadViewIfNeeded();
    return m_taxPopUp;
}

void ZVBRLineItemEditorTaxSubViewController::taxPopUpAction()
{
    auto line = lineItem();
    // Index -1 means nothing is selected, as for a line with no tax; nothing is written then.
    if (!line || m_taxPopUp->currentIndex() < 0 || refusedSinceLocked())
        return;
    line->setTaxID(zvbrSelectedRepresentedObject(m_taxPopUp));
    notifyEditor();
}
