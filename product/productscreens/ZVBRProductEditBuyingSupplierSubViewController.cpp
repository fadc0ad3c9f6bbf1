/*
 * Edits the supplier details of a bought product and writes each change straight to the shared
 * product service. viewDidLoad fetches the form's widgets and wires their signals, and refresh
 * refills them from the product. A number field stores a value on every keystroke whose text reads
 * as a number, and m_numbersBeforeEditing remembers the value stored before the first of them.
 * When editing finishes, that value is put back if the final text is no number, and the field is
 * redrawn from what is stored. create returns nullptr while supplier orders are off.
 */
#include "ZVBRProductEditBuyingSupplierSubViewController.h"

#include "GWOrganization.h"
#include "NumberReader.h"
#include "PopUpButton+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRProductEditFields.h"
#include "ZVBRProductService.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

ZVBRProductEditBuyingSupplierSubViewController::ZVBRProductEditBuyingSupplierSubViewController(
    std::shared_ptr<ZVBRProductService> product)
    : m_product(std::move(product))
{ }

std::shared_ptr<ZVBRProductEditBuyingSupplierSubViewController>
ZVBRProductEditBuyingSupplierSubViewController::create(std::shared_ptr<ZVBRProductService> product)
{
    // Callers must handle nullptr. The Buying tab hands the result straight to its supplier
    // container, so a null result leaves that container without a controller.
    if (!ZVBRLocalHelper::supplierOrdersEnabled())
        return nullptr;
    return zvbrViewControllerFromNIB<ZVBRProductEditBuyingSupplierSubViewController>(
        std::move(product));
}

void ZVBRProductEditBuyingSupplierSubViewController::viewDidLoad()
{
    m_normalOrderQtyTextField = outlet<QLineEdit>(QStringLiteral("normalOrderQtyTextField"));
    m_buyingUnitLabel = outlet<QLabel>(QStringLiteral("buyingUnitLabel"));
    m_supplierPopUp = outlet<QComboBox>(QStringLiteral("supplierPopUp"));
    m_supplierItemCodeTextField = outlet<QLineEdit>(QStringLiteral("supplierItemCodeTextField"));
    m_leadTimeTextField = outlet<QLineEdit>(QStringLiteral("leadTimeTextField"));
    m_itemWeightTextField = outlet<QLineEdit>(QStringLiteral("itemWeightTextField"));
    view()->setProperty("title", QStringLiteral("Supplier"));

    // Index 0 is the "No supplier" item. refresh relies on this by selecting index 0 before it
    // looks up the product's supplier.
    m_supplierPopUp->clear();
    zvbrAddPopUpItem(m_supplierPopUp, QStringLiteral("No supplier"));
    zvbrAddPopUpSeparator(m_supplierPopUp);
    ZVBRLocalHelper::addSupplierMenuItemsToMenu(m_supplierPopUp);

    connect(m_supplierPopUp, &QComboBox::activated, this, [this] { supplierPopUpAction(); });
    // The item code field takes part in the keystroke handler, where its text is stored as typed.
    // It is left out of the end-of-editing loop below and has its own handler.
    for (QLineEdit *field : {m_normalOrderQtyTextField, m_supplierItemCodeTextField,
                             m_leadTimeTextField, m_itemWeightTextField})
        connect(field, &QLineEdit::textEdited, this,
                [this, field] { controlTextDidChange(field); });
    for (QLineEdit *field : {m_normalOrderQtyTextField, m_leadTimeTextField, m_itemWeightTextField})
        connect(field, &QLineEdit::editingFinished, this,
                [this, field] { controlTextDidEndEditing(field); });
    // An emptied code falls back to the ID code; show what is in force.
    connect(m_supplierItemCodeTextField, &QLineEdit::editingFinished, this,
            [this] { m_supplierItemCodeTextField->setText(m_product->supplierProductCode()); });
}

void ZVBRProductEditBuyingSupplierSubViewController::viewWillAppear()
{
    refresh();
}

void ZVBRProductEditBuyingSupplierSubViewController::refresh()
{
    // view() is called first so that the widgets exist even when refresh is reached before the
    // view has been shown.
    view();
    refreshUnitLabels();
    zvbrShowDecimal(m_normalOrderQtyTextField, m_product->reorderQty());
    m_supplierPopUp->setCurrentIndex(0);
    if (const auto supplierID = m_product->supplierOrgID())
        zvbrSelectItemWithTag(m_supplierPopUp, *supplierID);
    m_supplierItemCodeTextField->setText(m_product->supplierProductCode());
    m_supplierItemCodeTextField->setPlaceholderText(m_product->idCode());
    zvbrShowDecimal(m_leadTimeTextField, m_product->leadTimeDays());
    zvbrShowDecimal(m_itemWeightTextField, m_product->itemWeight());
}

void ZVBRProductEditBuyingSupplierSubViewController::refreshUnitLabels()
{
    // The label is null until viewDidLoad has run, and the Buying tab can call this right after
    // creating the sub-view.
    if (m_buyingUnitLabel)
        m_buyingUnitLabel->setText(m_product->buyingUnit());
}

void ZVBRProductEditBuyingSupplierSubViewController::supplierPopUpAction()
{
    // The selected item's represented object is read as an organization pointer and handed to the
    // product as is.
    m_product->setSupplierOrg(
        zvbrSelectedRepresentedObject(m_supplierPopUp).value<std::shared_ptr<GWOrganization>>());
}

void ZVBRProductEditBuyingSupplierSubViewController::controlTextDidChange(QLineEdit *field)
{
    const QString text = field->text();
    if (field == m_supplierItemCodeTextField) {
        m_product->setSupplierProductCode(text);
        return;
    }
    // Text that is (not yet) a number stores nothing.
    std::optional<Decimal> value;
    if (!NumberReader().readField(text, &value))
        return;
    // Only the first number stored during one editing records the before-value, so later
    // keystrokes cannot overwrite it with an intermediate number. Example: with 10 stored, typing
    // "1" then "12" records 10 once and stores 1, then 12.
    if (!m_numbersBeforeEditing.contains(field))
        m_numbersBeforeEditing.insert(field, storedNumber(field));
    storeNumber(field, value);
}

void ZVBRProductEditBuyingSupplierSubViewController::controlTextDidEndEditing(QLineEdit *field)
{
    // Editing that ends on text that is no number stores nothing: a number stored on the way
    // ("12" of "12,5") is taken back, and the field shows the stored value again.
    std::optional<Decimal> value;
    // Only fields that stored something during this editing have an entry; other fields are just
    // redrawn.
    const auto before = m_numbersBeforeEditing.find(field);
    if (before != m_numbersBeforeEditing.end()) {
        if (!NumberReader().readField(field->text(), &value))
            storeNumber(field, *before);
        // Erasing the entry ends the editing session, so the next editing records a fresh
        // before-value.
        m_numbersBeforeEditing.erase(before);
    }
    // The field always ends up showing the stored value in display format, replacing whatever text
    // was typed.
    zvbrShowDecimal(field, storedNumber(field));
}

std::optional<Decimal>
ZVBRProductEditBuyingSupplierSubViewController::storedNumber(QLineEdit *field) const
{
    if (field == m_normalOrderQtyTextField)
        return m_product->reorderQty();
    if (field == m_leadTimeTextField)
        return m_product->leadTimeDays();
    // Any other field falls through to item weight. Only the three number fields reach this,
    // because the item code returns early in controlTextDidChange.
    return m_product->itemWeight();
}

void ZVBRProductEditBuyingSupplierSubViewController::storeNumber(
    QLineEdit *field, const std::optional<Decimal> &value)
{
    if (field == m_normalOrderQtyTextField)
        m_product->setReorderQty(value);
    else if (field == m_leadTimeTextField)
        m_product->setLeadTimeDays(value);
    else if (field == m_itemWeightTextField)
        m_product->setItemWeight(value);
}
