/*
 * Fills in and edits a document's header fields. The constructor picks the form: the
 * supplier-order form, or the generic one. viewDidLoad takes the outlets, titles the labels after
 * the document's type, shows the next number as a placeholder, prepares the warehouse pop-up or
 * the invoice-only reference field, and connects the controls. viewWillAppear loads the document's
 * values into the fields and disables number, name and dates when the document is locked. Each
 * finished edit, date change or pop-up choice writes one value and calls the owner's callback, and
 * viewWillDisappear writes the typed fields again through storeTypedFields.
 */
#include "ZVBRDocumentEditGenericSubViewController.h"

#include "ZVBRWarehouse.h"
#include "GWEstimate.h"
#include "PopUpButton+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "ZVBRDatePicker.h"
#include "ZVBRDocument.h"
#include "ZVBRInterfaceKit.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberingManager.h"
#include "ZVBRPluginBundle.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

// m_document is declared before m_supplierOrderLayout, so the moved-in document is already there
// when the layout is chosen; a null document gets the generic layout, and the choice never changes
// afterwards.
ZVBRDocumentEditGenericSubViewController::ZVBRDocumentEditGenericSubViewController(
    std::shared_ptr<ZVBRDocument> document, std::function<void()> summaryViewValuesDidChange)
    : m_document(std::move(document))
    , m_summaryViewValuesDidChange(std::move(summaryViewValuesDidChange))
    , m_supplierOrderLayout(m_document && m_document->isSupplierOrder())
{
    // The supplier-order form is not named after the class, so the kit is registered here.
    zvbrRegisterInterfaceKitWidgets();
    // The supplier form is loaded by its own name from the plugin bundle; every other document
    // goes through zvbrInitFromNIB.
    if (m_supplierOrderLayout)
        setNibName(QStringLiteral("ZVBRDocumentEditSupplierOrderSubViewController"),
                   zvbrPluginBundle());
    else
        zvbrInitFromNIB(*this);
}

void ZVBRDocumentEditGenericSubViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // These outlets are taken in both layouts; the warehouse outlets below only in the supplier
    // one, so m_warehouseLabel and m_warehousePopUp stay null otherwise.
    m_documentIDLabel = outlet<QLabel>(QStringLiteral("documentIDLabel"));
    m_documentIDTextField = outlet<QLineEdit>(QStringLiteral("documentIDTextField"));
    m_documentNameLabel = outlet<QLabel>(QStringLiteral("documentNameLabel"));
    m_documentNameTextField = outlet<QLineEdit>(QStringLiteral("documentNameTextField"));
    m_createDateLabel = outlet<QLabel>(QStringLiteral("createDateLabel"));
    m_createDatePicker = outlet<ZVBRDatePicker>(QStringLiteral("createDatePicker"));
    m_dueDateLabel = outlet<QLabel>(QStringLiteral("dueDateLabel"));
    m_dueDatePicker = outlet<ZVBRDatePicker>(QStringLiteral("dueDatePicker"));
    m_recipientReferenceLabel = outlet<QLabel>(QStringLiteral("recipientReferenceLabel"));
    m_recipientReferenceTextField
        = outlet<QLineEdit>(QStringLiteral("recipientReferenceTextField"));
    if (m_supplierOrderLayout) {
        m_warehouseLabel = outlet<QLabel>(QStringLiteral("warehouseLabel"));
        m_warehousePopUp = outlet<QComboBox>(QStringLiteral("warehousePopUp"));
    }
    // Without a document the labels keep the form's text and no control is connected, so nothing
    // typed is ever written anywhere.
    if (!m_document)
        return;

    const QString type = m_document->documentTypeDisplayString();
    // The type's display string fills each label, so a type shown as "Invoice" gives "Invoice
    // ID:", "Invoice Name:" and "Invoice Date:".
    m_documentIDLabel->setText(tr("%1 ID:").arg(type));
    m_documentNameLabel->setText(tr("%1 Name:").arg(type));
    m_createDateLabel->setText(tr("%1 Date:").arg(type));
    // Only shown: the number is taken when the PDF is made.
    m_documentIDTextField->setPlaceholderText(ZVBRNumberingManager().nextNumberForTypeString(
        QString::number(m_document->documentTypeCode())));
    m_dueDateLabel->setText(tr("%1:").arg(m_document->dueDateLabelDisplayString()));

    // Without stock control the warehouse row is hidden and left empty. With it the pop-up gets
    // "Direct to client" with tag 0, a separator, then the warehouses. The activation handler is
    // connected either way.
    if (m_supplierOrderLayout) {
        const bool stockControl = ZVBRLocalHelper::stockControlEnabled();
        m_warehouseLabel->setVisible(stockControl);
        m_warehousePopUp->setVisible(stockControl);
        if (stockControl) {
            m_warehousePopUp->clear();
            zvbrAddPopUpItem(m_warehousePopUp, tr("Direct to client"), {}, 0);
            zvbrAddPopUpSeparator(m_warehousePopUp);
            ZVBRLocalHelper::addWarehouseMenuItemsToPopUpButton(m_warehousePopUp);
        }
        connect(m_warehousePopUp, &QComboBox::activated, this,
                [this] { warehousePopUpDidChange(); });
    } else {
        // In the generic layout the reference row is visible only for invoices.
        const bool invoice = m_document->isInvoice();
        m_recipientReferenceLabel->setVisible(invoice);
        m_recipientReferenceTextField->setVisible(invoice);
    }

    // All three line edits share one handler, which receives the field so it knows which value to
    // write; the reference field is connected in both layouts.
    for (QLineEdit *field : {m_documentIDTextField.data(), m_documentNameTextField.data(),
                             m_recipientReferenceTextField.data()})
        connect(field, &QLineEdit::editingFinished, this,
                [this, field] { controlTextDidEndEditing(field); });
    connect(m_createDatePicker, &ZVBRDatePicker::action, this, [this] { createDateDidChange(); });
    connect(m_dueDatePicker, &ZVBRDatePicker::action, this, [this] { dueDateDidChange(); });
}

// Runs on every appearance, so the fields always show what the document holds, including changes
// made elsewhere since the last showing.
void ZVBRDocumentEditGenericSubViewController::viewWillAppear()
{
    ViewController::viewWillAppear();
    if (!m_document)
        return;
    m_documentIDTextField->setText(m_document->estimateNumber());
    m_documentNameTextField->setText(m_document->name());
    m_createDatePicker->setStoredDate(m_document->createDate());
    m_dueDatePicker->setStoredDate(m_document->dueDate());
    m_recipientReferenceTextField->setText(m_document->recipientReferenceNumber());
    if (m_supplierOrderLayout && ZVBRLocalHelper::stockControlEnabled()) {
        // The warehouse stored, else "Direct to client": showing the order stores nothing,
        // so an order sent direct to the client stays so.
        const QVariant warehouseID = m_document->objectData().value(QStringLiteral("warehouseID"));
        const auto warehouse = warehouseID.isValid() ? ZVBRWarehouse::warehouseWithID(warehouseID) : nullptr;
        // No stored ID selects tag 0, "Direct to client"; a stored ID selects that warehouse's
        // tag, with the warehouse's name when it is found and an empty name otherwise.
        zvbrSelectItemWithTagOrAddInactive(m_warehousePopUp, warehouseID.isValid() ? warehouseID.toLongLong() : 0,
                                           warehouse ? warehouse->name() : QString(),
                                           QVariant::fromValue(warehouse));
    }
    // Only number, name and the two dates follow the lock; the reference field and the warehouse
    // pop-up stay enabled.
    const bool editable = !m_document->isLocked();
    for (QWidget *control : std::initializer_list<QWidget *> {
             m_documentIDTextField, m_documentNameTextField, m_createDatePicker, m_dueDatePicker})
        control->setEnabled(editable);
}

void ZVBRDocumentEditGenericSubViewController::viewWillDisappear()
{
    ViewController::viewWillDisappear();
    // Catches a field still being edited when the pane goes, whose editingFinished may not have
    // reached the document yet.
    storeTypedFields();
}

void ZVBRDocumentEditGenericSubViewController::storeTypedFields()
{
    // A locked document takes nothing from the fields, and before the view is loaded there are no
    // fields to read.
    if (!m_document || m_document->isLocked() || !isViewLoaded())
        return;
    storeName();
    storeNumber();
    // The reference is rewritten here only in the supplier layout; in the generic layout it
    // reaches the document only through its editingFinished.
    if (m_supplierOrderLayout)
        m_document->setRecipientReferenceNumber(m_recipientReferenceTextField->text());
}

void ZVBRDocumentEditGenericSubViewController::storeName()
{
    // The default name shown for a document without one is not the user's: leaving the field
    // as shown writes nothing, and the document's own save stores the default.
    const QString typed = m_documentNameTextField->text();
    if (typed != m_document->name())
        m_document->setName(typed);
}

void ZVBRDocumentEditGenericSubViewController::storeNumber()
{
    // Surrounding spaces are dropped, so " 1042 " is stored as "1042" and a field of spaces alone
    // counts as blank.
    const QString number = m_documentIDTextField->text().trimmed();
    // A blank field means "not numbered yet", so that making the PDF still numbers the
    // document; an empty text would read as a number to anything that tests for one.
    if (number.isEmpty())
        m_document->estimate()->setStoredValue(QStringLiteral("estimateNumber"), QVariant());
    else
        m_document->setEstimateNumber(number);
}

// A field other than the three writes nothing, but the owner is still told.
void ZVBRDocumentEditGenericSubViewController::controlTextDidEndEditing(QLineEdit *field)
{
    if (!m_document || !field)
        return;
    if (field == m_documentIDTextField)
        storeNumber();
    else if (field == m_documentNameTextField)
        storeName();
    else if (field == m_recipientReferenceTextField)
        m_document->setRecipientReferenceNumber(field->text());
    notifyParentViewController();
}

// A picker writes its date as soon as it acts, with no wait for the pane to disappear.
void ZVBRDocumentEditGenericSubViewController::createDateDidChange()
{
    if (!m_document)
        return;
    m_document->setCreateDate(m_createDatePicker->storedDate());
    notifyParentViewController();
}

void ZVBRDocumentEditGenericSubViewController::dueDateDidChange()
{
    if (!m_document)
        return;
    m_document->setDueDate(m_dueDatePicker->storedDate());
    notifyParentViewController();
}

void ZVBRDocumentEditGenericSubViewController::warehousePopUpDidChange()
{
    if (!m_document)
        return;
    // Tag 0 ("Direct to client") or any tag below it clears the warehouse with an invalid
    // QVariant; a positive tag is stored as the warehouse's ID.
    const qint64 tag = zvbrSelectedTag(m_warehousePopUp);
    m_document->setWarehouseID(tag > 0 ? QVariant(tag) : QVariant());
    notifyParentViewController();
}

void ZVBRDocumentEditGenericSubViewController::notifyParentViewController()
{
    // The callback defaults to an empty function, in which case changes are stored without telling
    // anyone.
    if (m_summaryViewValuesDidChange)
        m_summaryViewValuesDidChange();
}
