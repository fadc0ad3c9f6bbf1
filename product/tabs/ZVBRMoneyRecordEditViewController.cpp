/*
 * Base for editors of money records that looks up its controls from the NIB by outlet name and
 * connects them, in setUpControls, to pure virtual handlers that subclasses implement. A number
 * formatter owned here is reset to the default for a currency code whenever the currency changes.
 * All amount text is read and written through that formatter. m_filling suppresses the date and
 * amount handlers while a subclass fills the controls. The two pop-ups need no such guard because
 * they listen to activated.
 */
#include "ZVBRMoneyRecordEditViewController.h"

#include "DateField.h"
#include "PopUpButton+ZVBR.h"

#include "CalendarDay.h"
#include "Decimal.h"
#include "TableView+ZVBR.h"
#include "ViewController+ZVBR.h"
#include "ZVBRColumnTableModel.h"
#include "ZVBRCurrency.h"
#include "ZVBRDialogController.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRPaymentMethod.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

// The formatter must exist before the constructor body runs, because setCurrencyFormatterCode
// assigns through the pointer.
ZVBRMoneyRecordEditViewController::ZVBRMoneyRecordEditViewController()
    : m_currencyFormatter(std::make_unique<ZVBRNumberFormatter>())
{
    zvbrInitFromNIB(*this);
    setCurrencyFormatterCode(ZVBRCurrency::primaryCurrencyCode());
}

ZVBRMoneyRecordEditViewController::~ZVBRMoneyRecordEditViewController() = default;

DateField *ZVBRMoneyRecordEditViewController::paymentDatePicker()
{
    // Each accessor here calls view() before its outlet lookup, so callers do not load the view
    // themselves.
    view();
    return outlet<DateField>(QStringLiteral("paymentDatePicker"));
}
QComboBox *ZVBRMoneyRecordEditViewController::currencyPopUp()
{
    view();
    return outlet<QComboBox>(QStringLiteral("currencyPopUp"));
}
QComboBox *ZVBRMoneyRecordEditViewController::methodPopUp()
{
    view();
    return outlet<QComboBox>(QStringLiteral("methodPopUp"));
}
QLineEdit *ZVBRMoneyRecordEditViewController::amountTextField()
{
    view();
    return outlet<QLineEdit>(QStringLiteral("amountTextField"));
}
QLineEdit *ZVBRMoneyRecordEditViewController::unallocatedAmountTextField()
{
    view();
    return outlet<QLineEdit>(QStringLiteral("unallocatedAmountTextField"));
}
QTableView *ZVBRMoneyRecordEditViewController::tableView()
{
    view();
    return outlet<QTableView>(QStringLiteral("tableView"));
}

void ZVBRMoneyRecordEditViewController::setUpControls(ZVBRColumnTableModel *model)
{
    auto *table = tableView();
    table->setModel(model);
    // Column 1 takes the spare width.
    zvbrShareColumnWidths(table, 1);
    // Only the date and amount signals check m_filling. The pop-ups use activated, which Qt emits
    // only for a user's choice and not for setCurrentIndex.
    connect(paymentDatePicker(), &DateField::action, this, [this] {
        if (!m_filling)
            paymentDateDidChange();
    });
    connect(methodPopUp(), &QComboBox::activated, this, [this] { methodPopUpDidChange(); });
    connect(currencyPopUp(), &QComboBox::activated, this, [this] { currencyPopUpDidChange(); });
    // editingFinished fires on Return or when the field loses focus.
    connect(amountTextField(), &QLineEdit::editingFinished, this, [this] {
        if (!m_filling)
            controlTextDidEndEditing();
    });
    connect(outlet<QPushButton>(QStringLiteral("closeButton")), &QPushButton::clicked, this,
            [this] { closeButtonAction(); });
}

void ZVBRMoneyRecordEditViewController::fillCurrencyPopUp(const QString &code)
{
    QComboBox *currencies = currencyPopUp();
    // The list is rebuilt on each call. The record's code stays selected even when it is not among
    // the active currencies, and the formatter follows that code rather than the pop-up's text.
    currencies->clear();
    ZVBRLocalHelper::addCurrencyMenuItemsToPopUpButton(currencies);
    zvbrSelectItemTitledOrAddInactive(currencies, code);
    setCurrencyFormatterCode(code);
}

void ZVBRMoneyRecordEditViewController::fillMethodPopUp(
    const std::shared_ptr<ZVBRPaymentMethod> &selected)
{
    QComboBox *methods = methodPopUp();
    methods->clear();
    // Each item is tagged with its method's ID: two methods of one name (added by two users
    // at once) still show the record's own.
    for (const auto &method : ZVBRPaymentMethod::activePaymentMethods())
        zvbrAddPopUpItem(methods, method->name(), QVariant::fromValue(method), method->paymentMethodID().value_or(0));
    // A record's method is matched by ID when it has one and by name otherwise. With no method the
    // index is -1, so currentData is invalid and chosenMethod returns an empty pointer.
    if (selected && selected->paymentMethodID())
        zvbrSelectItemWithTagOrAddInactive(methods, *selected->paymentMethodID(), selected->name(),
                                           QVariant::fromValue(selected));
    else if (selected)
        zvbrSelectItemTitledOrAddInactive(methods, selected->name(), QVariant::fromValue(selected));
    else
        methods->setCurrentIndex(-1);
}

std::shared_ptr<ZVBRPaymentMethod> ZVBRMoneyRecordEditViewController::chosenMethod()
{
    return methodPopUp()->currentData().value<std::shared_ptr<ZVBRPaymentMethod>>();
}

QDateTime ZVBRMoneyRecordEditViewController::pickedDate()
{
    return CalendarDay::storedDate(paymentDatePicker()->date());
}

Decimal ZVBRMoneyRecordEditViewController::typedAmount(const Decimal &fallback)
{
    // The text is trimmed first. A field holding only spaces reads as empty and gives a default
    // Decimal rather than `fallback`, while "abc" gives `fallback`.
    const QString text = amountTextField()->text().trimmed();
    if (text.isEmpty())
        return Decimal();
    return m_currencyFormatter->numberFromString(text).value_or(fallback);
}

void ZVBRMoneyRecordEditViewController::showAmount(bool stored, const Decimal &amount)
{
    // When `stored` is false the amount is ignored and the field is cleared.
    amountTextField()->setText(stored ? m_currencyFormatter->stringFromNumber(amount) : QString());
}

void ZVBRMoneyRecordEditViewController::showUnallocated(const Decimal &amount)
{
    unallocatedAmountTextField()->setText(m_currencyFormatter->stringFromNumber(amount));
}

void ZVBRMoneyRecordEditViewController::setCurrencyFormatterCode(const QString &code)
{
    *m_currencyFormatter = ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode(code);
}

void ZVBRMoneyRecordEditViewController::closeDialog(qint64 result)
{
    // Nothing happens unless the window controller is a ZVBRDialogController. The default close
    // action passes 1.
    if (auto *dialog = dynamic_cast<ZVBRDialogController *>(windowController()))
        dialog->closeWithResult(result);
}
