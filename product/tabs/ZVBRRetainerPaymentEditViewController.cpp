#include "ZVBRRetainerPaymentEditViewController.h"

#include "Decimal.h"
#include "GWProject.h"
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
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>

namespace {
const QStringList Columns = {QStringLiteral("paymentDate"), QStringLiteral("contactName"),
                             QStringLiteral("paymentAmountString"), QStringLiteral("unallocatedAmountString")};
const QStringList ColumnTitles = {QStringLiteral("Date"), QStringLiteral("Paid by"), QStringLiteral("Amount"),
                                  QStringLiteral("Unallocated")};
} // namespace

ZVBRRetainerPaymentEditViewController::ZVBRRetainerPaymentEditViewController(
    std::shared_ptr<ZVBRRetainerPayment> retainerPayment, const std::shared_ptr<DLPObject> &contact,
    const std::shared_ptr<GWProject> &project)
    : m_retainerPayment(retainerPayment ? std::move(retainerPayment)
                                        : ZVBRRetainerPayment::createRetainerPaymentForContact(contact, project))
    , m_currencyFormatter(std::make_unique<ZVBRNumberFormatter>())
{
    zvbrInitFromNIB(*this);
    setTitle(QStringLiteral("Retainer Payment"));
    m_model = new ZVBRColumnTableModel(ColumnTitles, [this] { return int(m_tableData.size()); },
                                       [this](int row, int column, int role) -> QVariant {
                                           if (role != Qt::DisplayRole)
                                               return {};
                                           const auto &payment = m_tableData[row];
                                           // Read through the getter: an unset date is stamped there.
                                           if (column == 0)
                                               return QLocale().toString(payment->paymentDate().toLocalTime().date(),
                                                                         QLocale::ShortFormat);
                                           return payment->valueForKey(Columns.value(column));
                                       },
                                       this);
    m_model->setFirstNumberColumn(2);
}

ZVBRRetainerPaymentEditViewController::~ZVBRRetainerPaymentEditViewController() = default;

std::shared_ptr<ZVBRRetainerPaymentEditViewController>
ZVBRRetainerPaymentEditViewController::initForRetainerPayment(const std::shared_ptr<ZVBRRetainerPayment> &retainerPayment)
{
    if (!retainerPayment)
        return nullptr;
    return std::make_shared<ZVBRRetainerPaymentEditViewController>(retainerPayment, nullptr, nullptr);
}

std::shared_ptr<ZVBRRetainerPaymentEditViewController>
ZVBRRetainerPaymentEditViewController::initForContact(const std::shared_ptr<DLPObject> &contact,
                                                      const std::shared_ptr<GWProject> &project)
{
    if (!contact)
        return nullptr;
    auto editor = std::make_shared<ZVBRRetainerPaymentEditViewController>(nullptr, contact, project);
    return editor->retainerPayment() ? editor : nullptr;
}

QLabel *ZVBRRetainerPaymentEditViewController::contactNameLabel() { view(); return outlet<QLabel>(QStringLiteral("contactNameLabel")); }
QLabel *ZVBRRetainerPaymentEditViewController::objectiveNameLabel() { view(); return outlet<QLabel>(QStringLiteral("objectiveNameLabel")); }
QDateEdit *ZVBRRetainerPaymentEditViewController::paymentDatePicker() { view(); return outlet<QDateEdit>(QStringLiteral("paymentDatePicker")); }
QComboBox *ZVBRRetainerPaymentEditViewController::currencyPopUp() { view(); return outlet<QComboBox>(QStringLiteral("currencyPopUp")); }
QComboBox *ZVBRRetainerPaymentEditViewController::methodPopUp() { view(); return outlet<QComboBox>(QStringLiteral("methodPopUp")); }
QLineEdit *ZVBRRetainerPaymentEditViewController::amountTextField() { view(); return outlet<QLineEdit>(QStringLiteral("amountTextField")); }
QLineEdit *ZVBRRetainerPaymentEditViewController::unallocatedAmountTextField() { view(); return outlet<QLineEdit>(QStringLiteral("unallocatedAmountTextField")); }
QTableView *ZVBRRetainerPaymentEditViewController::tableView() { view(); return outlet<QTableView>(QStringLiteral("tableView")); }

void ZVBRRetainerPaymentEditViewController::viewDidLoad()
{
    auto *table = tableView();
    table->setModel(m_model);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    connect(paymentDatePicker(), &QDateEdit::dateChanged, this, [this] { paymentDateDidChange(); });
    connect(methodPopUp(), &QComboBox::activated, this, [this] { methodPopUpDidChange(); });
    connect(currencyPopUp(), &QComboBox::activated, this, [this] { currencyPopUpDidChange(); });
    connect(amountTextField(), &QLineEdit::editingFinished, this, [this] { controlTextDidEndEditing(); });
    connect(outlet<QPushButton>(QStringLiteral("closeButton")), &QPushButton::clicked, this, [this] {
        if (auto *dialog = dynamic_cast<ZVBRDialogController *>(windowController()))
            dialog->closeWithResult(1);
    });
    const auto party = m_retainerPayment->contact();
    contactNameLabel()->setText(party ? party->valueForKey(QStringLiteral("name")).toString() : QString());
    const auto project = m_retainerPayment->project();
    objectiveNameLabel()->setText(project ? project->name() : QStringLiteral("None"));
}

void ZVBRRetainerPaymentEditViewController::viewWillAppear()
{
    m_filling = true;
    paymentDatePicker()->setDate(m_retainerPayment->paymentDate().toLocalTime().date());

    QComboBox *currencies = currencyPopUp();
    currencies->clear();
    ZVBRLocalHelper::addCurrencyMenuItemsToPopUpButton(currencies);
    const QString code = m_retainerPayment->currencyCode();
    int index = currencies->findText(code);
    if (index < 0) {
        currencies->addItem(code);
        index = currencies->count() - 1;
    }
    currencies->setCurrentIndex(index);
    *m_currencyFormatter = ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(code);

    QComboBox *methods = methodPopUp();
    methods->clear();
    for (const auto &method : ZVBRPaymentMethod::activePaymentMethods())
        methods->addItem(method->name(), QVariant::fromValue(method));
    if (const auto method = m_retainerPayment->paymentMethod())
        methods->setCurrentIndex(methods->findText(method->name()));
    else
        methods->setCurrentIndex(-1);
    showAmount();
    m_filling = false;
    refreshTableData();
}

void ZVBRRetainerPaymentEditViewController::showAmount()
{
    const QVariant stored = m_retainerPayment->objectData().value(QStringLiteral("paymentAmount"));
    amountTextField()->setText(stored.isValid() ? m_currencyFormatter->stringFromNumber(m_retainerPayment->paymentAmount())
                                                : QString());
}

void ZVBRRetainerPaymentEditViewController::refreshTableData()
{
    m_tableData = m_retainerPayment->payments();
    m_model->reload();
    refreshUnallocatedTotal();
    refreshControlStates();
}

void ZVBRRetainerPaymentEditViewController::refreshUnallocatedTotal()
{
    unallocatedAmountTextField()->setText(m_currencyFormatter->stringFromNumber(m_retainerPayment->unallocatedAmount()));
}

void ZVBRRetainerPaymentEditViewController::refreshControlStates()
{
    currencyPopUp()->setEnabled(m_tableData.isEmpty());
}

void ZVBRRetainerPaymentEditViewController::checkRetainerPaymentAmount()
{
    if (m_retainerPayment->paymentAmount() > Decimal(0))
        m_retainerPayment->saveChanges();
    else
        m_retainerPayment->deleteRetainerPayment();
}

void ZVBRRetainerPaymentEditViewController::controlTextDidEndEditing()
{
    if (m_filling)
        return;
    const QString text = amountTextField()->text().trimmed();
    Decimal typed = text.isEmpty() ? Decimal()
                                   : m_currencyFormatter->numberFromString(text).value_or(m_retainerPayment->paymentAmount());
    const Decimal drawn = m_retainerPayment->allocatedAmount();
    if (typed < drawn)
        typed = drawn;
    m_retainerPayment->setPaymentAmount(typed);
    showAmount();
    refreshUnallocatedTotal();
}

void ZVBRRetainerPaymentEditViewController::paymentDateDidChange()
{
    if (m_filling)
        return;
    QDateTime local = m_retainerPayment->paymentDate().toLocalTime();
    local.setDate(paymentDatePicker()->date());
    m_retainerPayment->setPaymentDate(local.toUTC());
}

void ZVBRRetainerPaymentEditViewController::methodPopUpDidChange()
{
    if (const auto method = methodPopUp()->currentData().value<std::shared_ptr<ZVBRPaymentMethod>>())
        m_retainerPayment->setPaymentMethod(method.get());
}

void ZVBRRetainerPaymentEditViewController::currencyPopUpDidChange()
{
    const QString code = currencyPopUp()->currentText();
    m_retainerPayment->setCurrencyCode(code);
    *m_currencyFormatter = ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(code);
    amountTextField()->clear();
    showAmount();
    unallocatedAmountTextField()->clear();
    refreshTableData();
}
