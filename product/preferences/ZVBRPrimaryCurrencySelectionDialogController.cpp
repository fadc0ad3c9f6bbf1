/*
 * Lets the user pick the primary currency. windowDidLoad fills the pop-up with the supported
 * currencies, stores each code as the item's represented object, and preselects the current
 * primary by matching its title. saveAction reads the chosen code. When the records lack a rate
 * for rebasing to it, it first asks the user for one. It then asks the currency records to switch.
 * Every refusal or cancellation keeps the dialog open.
 */
#include "ZVBRPrimaryCurrencySelectionDialogController.h"

#include "Alert+ZVBR.h"
#include "Decimal.h"
#include "PopUpButton+ZVBR.h"
#include "ZVBRCurrency.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>

ZVBRPrimaryCurrencySelectionDialogController::ZVBRPrimaryCurrencySelectionDialogController()
    : ZVBRDialogController(QStringLiteral("ZVBRPrimaryCurrencySelectionDialogController"))
{ }

ZVBRPrimaryCurrencySelectionDialogController::~ZVBRPrimaryCurrencySelectionDialogController()
    = default;

QComboBox *ZVBRPrimaryCurrencySelectionDialogController::currencyPopUp()
{
    window();
    return m_currencyPopUp;
}

void ZVBRPrimaryCurrencySelectionDialogController::windowDidLoad()
{
    ZVBRDialogController::windowDidLoad();
    m_currencyPopUp = outlet<QComboBox>(QStringLiteral("currencyPopUp"));
    connect(outlet<QPushButton>(QStringLiteral("saveButton")), &QPushButton::clicked, this,
            [this] { saveAction(); });
    // The button box is optional. Without it, cancelAction is never connected.
    if (auto *buttons = optionalOutlet<QDialogButtonBox>(QStringLiteral("buttonBox")))
        connect(buttons, &QDialogButtonBox::rejected, this, [this] { cancelAction(); });

    // One title format serves both for filling the items and for finding the primary by its text.
    const auto title = [](const ZVBRCurrency &currency) {
        return QStringLiteral("%1 - %2").arg(currency.currencyCode(), currency.name());
    };
    m_currencyPopUp->clear();
    for (const auto &currency : ZVBRCurrency::supportedCurrencies())
        zvbrAddPopUpItem(m_currencyPopUp, title(*currency), currency->currencyCode());
    if (const auto primary = ZVBRCurrency::primaryCurrency())
        m_currencyPopUp->setCurrentIndex(m_currencyPopUp->findText(title(*primary)));
}

void ZVBRPrimaryCurrencySelectionDialogController::saveAction()
{
    // Loads the window so the pop-up outlet is set even when saveAction is called directly.
    window();
    const QString code = zvbrSelectedRepresentedObject(m_currencyPopUp).toString();
    // No selection gives an empty code. The dialog then stays open with nothing changed.
    if (code.isEmpty())
        return;
    // The same primary again would only add a history entry to every rate.
    const QString former = ZVBRCurrency::primaryCurrencyCode();
    if (code == former) {
        closeWithResult(1);
        return;
    }
    // Every rate is re-expressed against the new primary from its own rate: one it lacks is
    // asked for, since without it the other currencies' rates would be lost.
    std::optional<Decimal> rate;
    // When the records already hold a rate, `rate` stays empty and the records rebase from their
    // own rate.
    if (!ZVBRCurrency::hasRateForRebaseTo(code)) {
        Interaction::Alert question = zvbrAlertWithTitle(
            QStringLiteral("How many %1 does one %2 buy?").arg(code, former),
            QStringLiteral("%1 has no rate yet. The rates of the other currencies are "
                           "re-expressed in %1 from it.")
                .arg(code),
            {QStringLiteral("OK"), QStringLiteral("Cancel")});
        zvbrSetTextFieldAccessory(question);
        const Interaction::AlertAnswer answer = zvbrRunAlert(question);
        // Index 0 is OK. Cancel leaves the dialog open and the primary unchanged.
        if (answer.buttonIndex() != 0)
            return;
        // The text is parsed with the currency-rate formatter after surrounding spaces are
        // trimmed.
        rate = ZVBRLocalHelper::currencyRateNumberFormatter().numberFromString(
            answer.text.trimmed());
        // Text that does not parse, "0" or "-2" are all refused with a prompt to retry, and the
        // dialog stays open.
        if (!rate || rate->sign() <= 0) {
            zvbrRunAlert(zvbrAlertWithMessage(
                QStringLiteral("Please enter the sell rate of %1 as a number greater than zero.")
                    .arg(code)));
            return;
        }
    }
    QString reason;
    // On refusal the records fill `reason`, which becomes the alert's message.
    if (!ZVBRCurrency::setPrimaryCurrencyCode(code, rate, &reason)) {
        zvbrRunAlert(zvbrAlertWithTitle(
            QStringLiteral("%1 could not be made the primary currency.").arg(code), reason,
            {QStringLiteral("OK")}));
        return;
    }
    closeWithResult(1);
}

void ZVBRPrimaryCurrencySelectionDialogController::cancelAction()
{
    closeWithResult(0);
}
