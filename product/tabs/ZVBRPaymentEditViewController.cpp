/*
 * Edits one payment in a dialog: its date, method, currency, contact and amount, plus a table of
 * the documents it can be allocated to. Checking a row allocates the payment to that document, and
 * unchecking it removes the allocation. The table reads m_tableData through a column model whose
 * cells come from cellData, by column key. An amount that a new payment offers is stored only once
 * it is accepted, which closing, allocating or confirming the amount does; until then the total
 * and the allocated cells show what closing will apply. Most edits end in refreshTableData, which
 * reads the payment again and then updates the documents, the offered allocations, the unallocated
 * total and the lock on contact and currency.
 */
#include "ZVBRPaymentEditViewController.h"

#include "Alert+ZVBR.h"
#include "CalendarDay.h"
#include "DLPObjectContext.h"
#include "DateField.h"
#include "GWConnectorMap.h"
#include "Decimal.h"
#include "PopUpButton+ZVBR.h"
#include "ReferenceDate.h"
#include "ViewController+ZVBR.h"
#include "ZVBRColumnTableModel.h"
#include "ZVBRContactSearchPopoverViewController.h"
#include "ZVBRCurrency.h"
#include "ZVBRDialogController.h"
#include "ZVBRDocument.h"
#include "ZVBRHelper.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRPayment.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRRefusedSave.h"
#include "ZVBRPaymentMethod.h"
#include "ZVBRPopover.h"
#include "ZVBRRetainerPayment.h"

#include <QComboBox>
#include <QFont>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>

namespace {

// Keys of the table columns, in the same order as ColumnTitles. "active" is the check column,
// "allocatedAmount" comes from the payment's allocation, and the rest are read from the document
// by key.
const QStringList Columns = {QStringLiteral("active"),
                             QStringLiteral("displayName"),
                             QStringLiteral("dueDate"),
                             QStringLiteral("total"),
                             QStringLiteral("outstandingBalance"),
                             QStringLiteral("allocatedAmount")};
const QStringList ColumnTitles = {QString(),
                                  QStringLiteral("Document"),
                                  QStringLiteral("Due"),
                                  QStringLiteral("Total"),
                                  QStringLiteral("Outstanding"),
                                  QStringLiteral("Allocated")};
// Appended to the method list for a payment drawn from a retainer, which shows no real method.
const QString RetainerMethodTitle = QStringLiteral("Retainer");
// Allocated by another user while the editor was open: the party and currency are held.
const QString HeldMessage = QStringLiteral("Meanwhile this payment was allocated: %1.");
const QString OfferedToolTip
    = QStringLiteral("Not recorded yet: applied when you close the payment or confirm its amount");

} // namespace

ZVBRPaymentEditViewController::ZVBRPaymentEditViewController(std::shared_ptr<ZVBRPayment> payment)
    : m_payment(std::move(payment))
{
    setTitle(QStringLiteral("Payment"));
    // The model exists before the view. Its row count and cells read m_tableData, which stays
    // empty until refreshTableData fills it.
    m_model = new ZVBRColumnTableModel(
        ColumnTitles, [this] { return int(m_tableData.size()); },
        [this](int row, int column, int role) { return cellData(row, column, role); }, this);
    m_model->setCheckableColumn(0);
    m_model->setFirstNumberColumn(3);
    // Column and role are ignored: any edit is taken as the row's check state.
    m_model->setSetData([this](int row, int, const QVariant &value, int) {
        setAllocationActiveForRow(value.toInt() == Qt::Checked, row);
        return true;
    });
    // Only a payment that had a positive amount when the editor opened asks for confirmation
    // before an empty amount deletes it.
    m_hadAmount = m_payment && m_payment->paymentAmount() > Decimal(0);
}

ZVBRPaymentEditViewController::~ZVBRPaymentEditViewController() = default;

std::shared_ptr<ZVBRPaymentEditViewController>
ZVBRPaymentEditViewController::initForPayment(const std::shared_ptr<ZVBRPayment> &payment)
{
    // Every other method dereferences m_payment, so no editor is made without one.
    return payment ? std::make_shared<ZVBRPaymentEditViewController>(payment) : nullptr;
}

QLabel *ZVBRPaymentEditViewController::contactTypeLabel()
{
    // Loads the view first, so the outlet is found even before the editor is shown.
    view();
    return outlet<QLabel>(QStringLiteral("contactTypeLabel"));
}
QLabel *ZVBRPaymentEditViewController::contactNameLabel()
{
    view();
    return outlet<QLabel>(QStringLiteral("contactNameLabel"));
}
QPushButton *ZVBRPaymentEditViewController::changeContactButton()
{
    view();
    return outlet<QPushButton>(QStringLiteral("changeContactButton"));
}
QLabel *ZVBRPaymentEditViewController::offerLabel()
{
    view();
    return outlet<QLabel>(QStringLiteral("offerLabel"));
}

QVariant ZVBRPaymentEditViewController::cellData(int row, int columnIndex, int role) const
{
    const auto &document = m_tableData[row];
    const QString column = Columns.value(columnIndex);
    // Each cell looks up the row's allocation afresh by the document's estimate ID.
    const auto allocation = allocationForDocument(*document);
    if (role == Qt::CheckStateRole)
        return allocation ? Qt::Checked : Qt::Unchecked;
    // An amount on offer is shown as what closing will apply, marked as not recorded yet.
    const bool offered = column == QLatin1String("allocatedAmount") && allocation
        && allocation->cMap() && m_offeredAllocations.contains(allocation->cMap()->primaryKey());
    if (offered && role == Qt::FontRole) {
        QFont font;
        font.setItalic(true);
        return font;
    }
    if (offered && role == Qt::ToolTipRole)
        return OfferedToolTip;
    // Past this point only display text is built; the check column has none.
    if (role != Qt::DisplayRole || column == QLatin1String("active"))
        return {};
    if (offered)
        return currencyFormatter().stringFromNumber(
            m_offeredAllocations.value(allocation->cMap()->primaryKey()));
    if (column == QLatin1String("allocatedAmount"))
        return allocation ? currencyFormatter().stringFromNumber(allocation->allocatedAmount())
                          : QString();
    const QVariant value = document->valueForKey(column);
    if (value.metaType().id() == QMetaType::QDateTime)
        return CalendarDay::shortText(value.toDateTime());
    // Only values that are not strings are formatted as money, so a text column holding digits
    // such as "1002" keeps its text.
    if (const auto number = decimalFromVariant(value);
        number && value.metaType().id() != QMetaType::QString)
        return currencyFormatter().stringFromNumber(*number);
    return value;
}

void ZVBRPaymentEditViewController::viewDidLoad()
{
    setUpControls(m_model);
    connect(changeContactButton(), &QPushButton::clicked, this,
            [this] { changeContactButtonAction(); });
    contactTypeLabel()->setText(m_payment->typeCode() == ZVBRPayment::Outgoing
                                    ? QStringLiteral("Paid to:")
                                    : QStringLiteral("Received from:"));
    refreshContactNameLabel();
    // Hidden until refreshUnallocatedTotal finds an offered amount.
    offerLabel()->hide();
    refreshControlStates();
}

void ZVBRPaymentEditViewController::viewWillAppear()
{
    // m_filling is true only while the controls below are set from the payment.
    m_filling = true;
    paymentDatePicker()->setDate(CalendarDay::dayOf(m_payment->paymentDate()));

    const auto currency = m_payment->currency();
    fillCurrencyPopUp(currency ? currency->currencyCode() : ZVBRCurrency::primaryCurrencyCode());

    // A payment drawn from a retainer shows no method of its own: the Retainer entry is appended
    // and selected, and the list is disabled.
    const bool drawn = m_payment->retainerPaymentID().isValid();
    fillMethodPopUp(drawn ? nullptr : m_payment->paymentMethod());
    QComboBox *methods = methodPopUp();
    if (drawn) {
        methods->addItem(RetainerMethodTitle);
        methods->setCurrentIndex(methods->count() - 1);
    }
    methods->setEnabled(!drawn);
    showPaymentAmount();
    m_filling = false;
    // Runs after m_filling is cleared.
    refreshTableData();
}

void ZVBRPaymentEditViewController::viewWillDisappear()
{
    // A deleted payment is neither accepted nor checked.
    if (m_deleted)
        return;
    // Closed with the amount a new payment offered: the user took it. Nothing else is applied
    // on closing.
    m_payment->acceptOfferedAmount();
    m_payment->checkPaymentForSave();
}

void ZVBRPaymentEditViewController::showPaymentAmount()
{
    // An offered amount goes into the amount field ahead of the stored one.
    if (const auto offered = m_payment->offeredAmount()) {
        showAmount(true, *offered);
        return;
    }
    showAmount(m_payment->objectData().contains(QStringLiteral("paymentAmount")),
               m_payment->paymentAmount());
}

void ZVBRPaymentEditViewController::refreshContactNameLabel()
{
    const auto party = m_payment->contact();
    contactNameLabel()->setText(party ? party->valueForKey(QStringLiteral("name")).toString()
                                      : QStringLiteral("No contact selected..."));
}

void ZVBRPaymentEditViewController::refreshTableData()
{
    // The payment is read again first, so the available documents and offered allocations come
    // from current data. The model reloads before the totals are worked out.
    m_payment->refreshObjectData();
    m_tableData = m_payment->availableDocuments();
    m_offeredAllocations = m_payment->offeredAllocations();
    m_model->reload();
    refreshUnallocatedTotal();
    refreshControlStates();
}

void ZVBRPaymentEditViewController::refreshUnallocatedTotal()
{
    const auto offered = m_payment->offeredAmount();
    QLabel *note = offerLabel();
    if (!offered) {
        note->hide();
        note->clear();
        showUnallocated(m_payment->unallocatedAmount());
        return;
    }
    // Nothing of an amount on offer is stored until its user confirms it: the figures show what
    // closing will store, and the note says that it is not stored yet.
    Decimal applied;
    // Example: 500 offered, with offered allocations of 300 and 120, gives 420 applied and 80
    // unallocated.
    for (const Decimal &amount : std::as_const(m_offeredAllocations))
        applied += amount;
    showUnallocated(*offered - applied);
    QStringList names;
    for (const auto &document : m_payment->documents())
        names << document->displayName();
    const ZVBRNumberFormatter &money = currencyFormatter();
    // Three cases: an offered amount of zero or less warns that closing deletes the payment, no
    // documents gives a plain note that the payment will be recorded, and otherwise the documents
    // are named.
    note->setText(
        !(*offered > Decimal(0))
            ? QStringLiteral("Not recorded yet: without an amount, closing deletes this payment.")
        : names.isEmpty()
            ? QStringLiteral("Not recorded yet: closing records this payment of %1.")
                  .arg(money.stringFromNumber(*offered))
            : QStringLiteral("Not recorded yet: closing records this payment of %1 and applies %2 "
                             "of it to %3, as far as that is still owed then.")
                  .arg(money.stringFromNumber(*offered), money.stringFromNumber(applied),
                       names.join(QStringLiteral(", "))));
    note->show();
}

void ZVBRPaymentEditViewController::refreshControlStates()
{
    // Contact and currency are locked as soon as the payment is drawn from a retainer or has any
    // allocation.
    const bool locked
        = m_payment->retainerPaymentID().isValid() || !m_payment->paymentAllocations().isEmpty();
    changeContactButton()->setEnabled(!locked);
    currencyPopUp()->setEnabled(!locked);
}

std::shared_ptr<ZVBRPaymentAllocation>
ZVBRPaymentEditViewController::allocationForDocument(const ZVBRDocument &document) const
{
    const QVariant estimateID = document.estimateID();
    // A linear scan: the first allocation whose document ID equals the estimate ID is returned,
    // and nullptr when none matches.
    for (const auto &allocation : m_payment->paymentAllocations()) {
        if (allocation->documentID() == estimateID)
            return allocation;
    }
    return nullptr;
}

void ZVBRPaymentEditViewController::setAllocationActiveForRow(bool active, int row)
{
    // Rows out of range change nothing and skip the refresh.
    if (row < 0 || row >= m_tableData.size())
        return;
    const auto document = m_tableData[row];
    // Allocating works with the amount shown: an offered one is taken first.
    m_payment->acceptOfferedAmount();
    const auto allocation = allocationForDocument(*document);
    // Checking a row that is already allocated, or unchecking one that is not, writes nothing, but
    // the table is still read again.
    if (active && !allocation) {
        m_payment->allocateToDocument(document);
    } else if (!active && allocation) {
        if (!allocation->deleteAllocation(m_payment.get(), document.get()))
            zvbrTellRefusedSave(QStringLiteral("The allocation could not be removed."));
    }
    refreshTableData();
}

void ZVBRPaymentEditViewController::controlTextDidEndEditing()
{
    if (m_deleted)
        return;
    const auto offered = m_payment->offeredAmount();
    // The fallback passed to typedAmount is the offered amount when there is one, else the stored
    // amount.
    const Decimal typed = typedAmount(offered.value_or(m_payment->paymentAmount()));
    // Example: an editor opened on a stored 250 and cleared to 0 asks first; one opened on a
    // payment with no positive amount records the zero without asking.
    if (!(typed > Decimal(0)) && m_hadAmount) {
        const Interaction::AlertAnswer answer = zvbrRunAlert(zvbrAlertWithTitle(
            QStringLiteral("Delete this payment?"),
            QStringLiteral("Without an amount the payment and its allocations are deleted."),
            {QStringLiteral("Delete"), QStringLiteral("Cancel")}));
        // Cancel puts the shown amount back and writes nothing.
        if (answer.buttonIndex() != 0) {
            showPaymentAmount();
            return;
        }
        m_payment->deletePayment();
        // Set before closing, so that viewWillDisappear and any later edit leave the deleted
        // payment alone.
        m_deleted = true;
        closeDialog(1);
        return;
    }
    // The amount offered, confirmed as it stands, is taken as offered; a typed one for a drawn
    // payment no more than its retainer holds.
    if (offered && typed == *offered)
        m_payment->acceptOfferedAmount();
    else
        m_payment->recordPaymentAmount(typed);
    showPaymentAmount();
    refreshTableData();
}

// A refused write stays in this copy and goes with the next save that goes through, the one on
// closing at the latest: the user is told now.
void ZVBRPaymentEditViewController::paymentDateDidChange()
{
    if (!m_payment->setPaymentDate(pickedDate()))
        zvbrRunAlert(zvbrAlertWithMessage(ZVBRPayment::refusedSaveMessage()));
}

void ZVBRPaymentEditViewController::methodPopUpDidChange()
{
    // When no method is chosen, nothing is written.
    if (const auto method = chosenMethod(); method && !m_payment->setPaymentMethod(method.get()))
        zvbrRunAlert(zvbrAlertWithMessage(ZVBRPayment::refusedSaveMessage()));
}

void ZVBRPaymentEditViewController::currencyPopUpDidChange()
{
    QString code = zvbrSelectedItemTitle(currencyPopUp());
    const auto change = m_payment->changeCurrencyCode(code);
    // When the change is held or refused, the popup goes back to the payment's current currency,
    // which is added as an inactive entry if the list lacks it.
    if (change != ZVBRPayment::GuardedChange::Changed) {
        code = m_payment->currencyCode();
        zvbrRunAlert(zvbrAlertWithMessage(
            change == ZVBRPayment::GuardedChange::Held
                ? HeldMessage.arg(QStringLiteral("its currency stays %1").arg(code))
                : ZVBRPayment::refusedSaveMessage()));
        zvbrSelectItemTitledOrAddInactive(currencyPopUp(), code);
    }
    // The formatter takes the resulting code before any amount is shown again, so amounts appear
    // in that currency. The cleared fields are refilled by showPaymentAmount and refreshTableData.
    setCurrencyFormatterCode(code);
    amountTextField()->clear();
    showPaymentAmount();
    unallocatedAmountTextField()->clear();
    refreshTableData();
}

ZVBRPopover *ZVBRPaymentEditViewController::popover() const
{
    return m_popover;
}

void ZVBRPaymentEditViewController::changeContactButtonAction()
{
    // Only one contact popover is open at a time.
    if (m_popover)
        m_popover->closePopover();
    auto *popover = new ZVBRPopover(view());
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setTransient(true);
    popover->setContentViewController(ZVBRContactSearchPopoverViewController::initForPopover(popover));
    connect(popover, &ZVBRPopover::popoverDidClose, this, [this, popover] {
        const auto content = std::dynamic_pointer_cast<ZVBRContactSearchPopoverViewController>(
            popover->contentViewController());
        // Cleared only while it still points at this popover, so a newer popover opened in the
        // meantime stays tracked.
        if (m_popover == popover)
            m_popover = nullptr;
        popoverDidClose(content ? content->selectedObject() : nullptr);
    });
    m_popover = popover;
    popover->showRelativeToView(changeContactButton(), ZVBRPopover::BelowEdge);
}

void ZVBRPaymentEditViewController::popoverDidClose(
    const std::shared_ptr<DLPObject> &selectedObject)
{
    // Closing without a choice changes nothing.
    if (!selectedObject)
        return;
    const auto change = m_payment->changeContact(selectedObject);
    // A change that went through is not announced; a held one names the contact the payment kept.
    if (change == ZVBRPayment::GuardedChange::Held) {
        const auto party = m_payment->contact();
        zvbrRunAlert(zvbrAlertWithMessage(HeldMessage.arg(
            QStringLiteral("it stays with %1")
                .arg(party ? party->valueForKey(QStringLiteral("name")).toString()
                           : QStringLiteral("no contact")))));
    } else if (change == ZVBRPayment::GuardedChange::Refused) {
        zvbrRunAlert(zvbrAlertWithMessage(ZVBRPayment::refusedSaveMessage()));
    }
    // Whenever a contact was chosen, the label and the available documents are read again for the
    // contact the payment now has.
    refreshContactNameLabel();
    refreshTableData();
}
