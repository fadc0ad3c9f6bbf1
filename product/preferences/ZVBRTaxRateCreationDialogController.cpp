/*
 * Runs the dialog that makes a new plain tax. On load the currency pop-up is filled with the
 * active currencies and set to the primary one. Add reads the fields into a fresh tax and stores
 * it, and the reject button cancels. The new tax is placed after every stored tax in display
 * order.
 */
#include "ZVBRTaxRateCreationDialogController.h"

#include "Alert+ZVBR.h"
#include "Decimal.h"
#include "NumberReader.h"
#include "PopUpButton+ZVBR.h"
#include "ZVBRCurrency.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRTax.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

ZVBRTaxRateCreationDialogController::ZVBRTaxRateCreationDialogController()
    : ZVBRDialogController(QStringLiteral("ZVBRTaxRateCreationDialogController"))
{ }

ZVBRTaxRateCreationDialogController::~ZVBRTaxRateCreationDialogController() = default;

QLineEdit *ZVBRTaxRateCreationDialogController::nameTextField()
{
    // window() comes first so that the form is loaded before its outlet is looked up; each field
    // accessor below does the same.
    window();
    return outlet<QLineEdit>(QStringLiteral("nameTextField"));
}
QLineEdit *ZVBRTaxRateCreationDialogController::rateTextField()
{
    window();
    return outlet<QLineEdit>(QStringLiteral("rateTextField"));
}
QLineEdit *ZVBRTaxRateCreationDialogController::registrationTextField()
{
    window();
    return outlet<QLineEdit>(QStringLiteral("registrationTextField"));
}
QComboBox *ZVBRTaxRateCreationDialogController::currencyPopUp()
{
    window();
    return outlet<QComboBox>(QStringLiteral("currencyPopUp"));
}
QCheckBox *ZVBRTaxRateCreationDialogController::compoundedCheckBox()
{
    window();
    return outlet<QCheckBox>(QStringLiteral("compoundedCheckBox"));
}
QCheckBox *ZVBRTaxRateCreationDialogController::isPaidCheckBox()
{
    window();
    return outlet<QCheckBox>(QStringLiteral("isPaidCheckBox"));
}
QCheckBox *ZVBRTaxRateCreationDialogController::isCollectedCheckBox()
{
    window();
    return outlet<QCheckBox>(QStringLiteral("isCollectedCheckBox"));
}

void ZVBRTaxRateCreationDialogController::windowDidLoad()
{
    ZVBRDialogController::windowDidLoad();
    auto *currency = outlet<QComboBox>(QStringLiteral("currencyPopUp"));
    currency->clear();
    for (const auto &active : ZVBRCurrency::activeCurrencies())
        zvbrAddPopUpItem(currency,
                         QStringLiteral("%1 - %2").arg(active->currencyCode(), active->name()),
                         active->currencyCode());
    // If the primary code is not among the active currencies, findData gives -1 and the pop-up
    // shows no selection.
    currency->setCurrentIndex(currency->findData(ZVBRCurrency::primaryCurrencyCode()));
    connect(outlet<QPushButton>(QStringLiteral("addButton")), &QPushButton::clicked, this,
            [this] { addAction(); });
    if (auto *buttons = optionalOutlet<QDialogButtonBox>(QStringLiteral("buttonBox")))
        connect(buttons, &QDialogButtonBox::rejected, this, &ZVBRDialogController::cancel);
}

void ZVBRTaxRateCreationDialogController::addAction()
{
    const std::optional<Decimal> percent
        = NumberReader().acceptingPercent().read(rateTextField()->text());
    if (!percent || *percent < Decimal(0)) {
        zvbrRunAlert(zvbrAlertWithMessage(
            QStringLiteral("Please enter the tax rate as a percentage of 0 or more, for example "
                           "10 for 10 %.")));
        rateTextField()->setFocus();
        return;
    }
    // Starting at -1 gives the new tax order 0 when no taxes are stored; otherwise it gets one
    // past the highest order, so orders 0, 3 and 7 give 8.
    qint64 last = -1;
    for (const auto &tax : ZVBRTax::allTaxes())
        last = std::max(last, tax->displayOrder());

    ZVBRTax tax;
    tax.setName(nameTextField()->text().trimmed());
    // The field holds a whole-number percent, and the tax stores a fraction: 7.5 becomes 0.075.
    tax.setRate(*percent / Decimal(100));
    tax.setRegistrationCode(registrationTextField()->text().trimmed());
    tax.setCurrencyCode(zvbrSelectedRepresentedObject(currencyPopUp()).toString());
    tax.setCompoundTax(compoundedCheckBox()->isChecked());
    tax.setIsPaid(isPaidCheckBox()->isChecked());
    tax.setIsCollected(isCollectedCheckBox()->isChecked());
    tax.setActive(true);
    tax.setDisplayOrder(last + 1);
    // When the save is refused, the dialog stays open with the fields as typed.
    if (!tax.saveChanges()) {
        zvbrRunAlert(zvbrAlertWithMessage(QStringLiteral("The tax rate could not be saved.")));
        return;
    }
    closeWithResult(1);
}
