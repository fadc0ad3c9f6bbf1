/*
 * Edits one retainer. The constructor takes the given retainer or creates one for the party and
 * project, and sets up a four-column table model over the payments drawn on it. viewDidLoad fills
 * the party and project labels. viewWillAppear fills the date, currency, method and amount, then
 * refreshTableData reloads the drawn payments, the unallocated total and the currency popup's
 * state. Each change handler writes straight to the retainer and alerts when the write is refused;
 * checkRetainerPaymentAmount then saves or deletes the retainer.
 */
#include "ZVBRRetainerPaymentEditViewController.h"

#include "Alert+ZVBR.h"
#include "CalendarDay.h"
#include "DateField.h"
#include "Decimal.h"
#include "GWProject.h"
#include "PopUpButton+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "ZVBRColumnTableModel.h"
#include "ZVBRCurrency.h"
#include "ZVBRDialogController.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRPayment.h"
#include "ZVBRPaymentMethod.h"
#include "ZVBRRetainerPayment.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>

namespace {
// Keys read from each drawn payment by key-value lookup, one per column in the order of
// ColumnTitles; the date column is read through its getter instead.
const QStringList Columns
    = {QStringLiteral("paymentDate"), QStringLiteral("contactName"),
       QStringLiteral("paymentAmountString"), QStringLiteral("unallocatedAmountString")};
const QStringList ColumnTitles = {QStringLiteral("Date"), QStringLiteral("Paid by"),
                                  QStringLiteral("Amount"), QStringLiteral("Unallocated")};
} // namespace

ZVBRRetainerPaymentEditViewController::ZVBRRetainerPaymentEditViewController(
    std::shared_ptr<ZVBRRetainerPayment> retainerPayment, const std::shared_ptr<DLPObject> &contact,
    const std::shared_ptr<GWProject> &project)
    : m_retainerPayment(
        retainerPayment ? std::move(retainerPayment)
                        : ZVBRRetainerPayment::createRetainerPaymentForContact(contact, project))
{
    setTitle(QStringLiteral("Retainer Payment"));
    // The model asks for its row count and cells through these lambdas, so it reads m_tableData as
    // last assigned; reload must be called after that list is replaced.
    m_model = new ZVBRColumnTableModel(
        ColumnTitles, [this] { return int(m_tableData.size()); },
        [this](int row, int column, int role) -> QVariant {
            // Only display text is supplied here; every other role gets an empty value.
            if (role != Qt::DisplayRole)
                return {};
            const auto &payment = m_tableData[row];
            // Read through the getter: an unset date is stamped there.
            if (column == 0)
                return CalendarDay::shortText(payment->paymentDate());
            return payment->valueForKey(Columns.value(column));
        },
        this);
    // From here on, columns 2 and 3, the amount and the unallocated amount, are treated as
    // numbers.
    m_model->setFirstNumberColumn(2);
}

ZVBRRetainerPaymentEditViewController::~ZVBRRetainerPaymentEditViewController() = default;

std::shared_ptr<ZVBRRetainerPaymentEditViewController>
ZVBRRetainerPaymentEditViewController::initForRetainerPayment(
    const std::shared_ptr<ZVBRRetainerPayment> &retainerPayment)
{
    // Editing needs an existing retainer; new ones are made through initForContact.
    if (!retainerPayment)
        return nullptr;
    return std::make_shared<ZVBRRetainerPaymentEditViewController>(retainerPayment, nullptr,
                                                                   nullptr);
}

std::shared_ptr<ZVBRRetainerPaymentEditViewController>
ZVBRRetainerPaymentEditViewController::initForContact(const std::shared_ptr<DLPObject> &contact,
                                                      const std::shared_ptr<GWProject> &project)
{
    if (!contact)
        return nullptr;
    // Passing no retainer makes the constructor create one. If creation fails, retainerPayment()
    // is null and the caller gets nullptr rather than an editor with no record.
    auto editor
        = std::make_shared<ZVBRRetainerPaymentEditViewController>(nullptr, contact, project);
    return editor->retainerPayment() ? editor : nullptr;
}

QLabel *ZVBRRetainerPaymentEditViewController::contactNameLabel()
{
    // Calling view() first loads the form, so the outlet exists even if the view has not been
    // shown yet.
    view();
    return outlet<QLabel>(QStringLiteral("contactNameLabel"));
}
QLabel *ZVBRRetainerPaymentEditViewController::objectiveNameLabel()
{
    view();
    return outlet<QLabel>(QStringLiteral("objectiveNameLabel"));
}

void ZVBRRetainerPaymentEditViewController::viewDidLoad()
{
    setUpControls(m_model);
    const auto party = m_retainerPayment->contact();
    // Without a party the label is blank; without a project it reads None.
    contactNameLabel()->setText(party ? party->valueForKey(QStringLiteral("name")).toString()
                                      : QString());
    const auto project = m_retainerPayment->project();
    objectiveNameLabel()->setText(project ? project->name() : QStringLiteral("None"));
}

void ZVBRRetainerPaymentEditViewController::viewWillAppear()
{
    // m_filling is raised only while the controls are filled from the retainer; it is dropped
    // before the table refresh.
    m_filling = true;
    paymentDatePicker()->setDate(CalendarDay::dayOf(m_retainerPayment->paymentDate()));

    fillCurrencyPopUp(m_retainerPayment->currencyCode());
    fillMethodPopUp(m_retainerPayment->paymentMethod());
    showRetainerAmount();
    m_filling = false;
    refreshTableData();
}

void ZVBRRetainerPaymentEditViewController::showRetainerAmount()
{
    // The first argument says whether the stored data holds a paymentAmount key, so a retainer
    // never given an amount is told apart from one whose amount is zero.
    showAmount(m_retainerPayment->objectData().contains(QStringLiteral("paymentAmount")),
               m_retainerPayment->paymentAmount());
}

void ZVBRRetainerPaymentEditViewController::refreshTableData()
{
    // The payments drawn on this retainer are read again on every refresh.
    m_tableData = m_retainerPayment->payments();
    m_model->reload();
    refreshUnallocatedTotal();
    refreshControlStates();
}

void ZVBRRetainerPaymentEditViewController::refreshUnallocatedTotal()
{
    showUnallocated(m_retainerPayment->unallocatedAmount());
}

void ZVBRRetainerPaymentEditViewController::refreshControlStates()
{
    // The currency can be changed only while nothing is drawn; with even one drawn payment the
    // popup is disabled.
    currencyPopUp()->setEnabled(m_tableData.isEmpty());
}

void ZVBRRetainerPaymentEditViewController::checkRetainerPaymentAmount()
{
    // An amount of zero or less deletes the retainer: for example, 0.00 left in the field removes
    // it, while 150.00 saves it. A refused save keeps the retainer and shows an alert.
    if (m_retainerPayment->paymentAmount() > Decimal(0)) {
        if (!m_retainerPayment->saveChanges())
            zvbrRunAlert(zvbrAlertWithMessage(ZVBRRetainerPayment::refusedSaveMessage()));
    } else
        m_retainerPayment->deleteRetainerPayment();
}

void ZVBRRetainerPaymentEditViewController::controlTextDidEndEditing()
{
    // Never below what is drawn on it.
    m_retainerPayment->recordPaymentAmount(typedAmount(m_retainerPayment->paymentAmount()));
    // Showing the stored amount again puts back what recordPaymentAmount kept, for example the
    // drawn total when less was typed, and the unallocated total follows it.
    showRetainerAmount();
    refreshUnallocatedTotal();
}

// A refused write stays in this copy and goes with the next save that goes through, the one on
// closing at the latest: the user is told now.
void ZVBRRetainerPaymentEditViewController::paymentDateDidChange()
{
    if (!m_retainerPayment->setPaymentDate(pickedDate()))
        zvbrRunAlert(zvbrAlertWithMessage(ZVBRRetainerPayment::refusedSaveMessage()));
}

void ZVBRRetainerPaymentEditViewController::methodPopUpDidChange()
{
    // When no method is chosen, the retainer is left unchanged and no alert is shown.
    if (const auto method = chosenMethod(); method && !m_retainerPayment->setPaymentMethod(method.get()))
        zvbrRunAlert(zvbrAlertWithMessage(ZVBRRetainerPayment::refusedSaveMessage()));
}

void ZVBRRetainerPaymentEditViewController::currencyPopUpDidChange()
{
    QString code = zvbrSelectedItemTitle(currencyPopUp());
    // Only Changed keeps the picked code. Held, or any other outcome, alerts and sets the popup
    // back to the stored code.
    const auto change = m_retainerPayment->changeCurrencyCode(code);
    if (change != ZVBRRetainerPayment::GuardedChange::Changed) {
        code = m_retainerPayment->currencyCode();
        // Drawn on by another user while the editor was open, or not written at all.
        zvbrRunAlert(zvbrAlertWithMessage(
            change == ZVBRRetainerPayment::GuardedChange::Held
                ? QStringLiteral("Meanwhile a payment was drawn on this retainer: its currency stays %1.")
                      .arg(code)
                : ZVBRRetainerPayment::refusedSaveMessage()));
        // The stored code is added as an inactive item when the popup no longer offers it.
        zvbrSelectItemTitledOrAddInactive(currencyPopUp(), code);
    }
    // Both branches arrive here with the code now in effect, so the formatter and the amount
    // fields follow the retainer's actual currency.
    setCurrencyFormatterCode(code);
    // Text formatted in the old currency is dropped before showRetainerAmount writes the amount
    // again; the unallocated field is left for refreshTableData to fill.
    amountTextField()->clear();
    showRetainerAmount();
    unallocatedAmountTextField()->clear();
    refreshTableData();
}
