/*
 * Lets the user pick one of the supported currencies that is not active yet and enter its sell
 * rate against the primary currency; the add button activates it at that rate and saves it.
 * windowDidLoad fills m_currencyPopUpOptions and the pop-up in the same order, so the pop-up's
 * index picks the record directly. A successful save closes the dialog with result 1, and then,
 * when a currency is added again at a rate different from its earlier one, tells which documents
 * keep the earlier rate.
 */
#include "ZVBRCurrencyRateCreationDialogController.h"

#include "Alert+ZVBR.h"
#include "Decimal.h"
#include "PopUpButton+ZVBR.h"
#include "ZVBRCurrenciesPreferencePanel.h"
#include "ZVBRCurrency.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

ZVBRCurrencyRateCreationDialogController::ZVBRCurrencyRateCreationDialogController()
    : ZVBRDialogController(QStringLiteral("ZVBRCurrencyRateCreationDialogController"))
{ }

ZVBRCurrencyRateCreationDialogController::~ZVBRCurrencyRateCreationDialogController() = default;

QComboBox *ZVBRCurrencyRateCreationDialogController::currencyTypePopUp()
{
    // The window is asked for first so that the outlets set in windowDidLoad are filled before one
    // is returned.
    window();
    return m_currencyTypePopUp;
}

QLineEdit *ZVBRCurrencyRateCreationDialogController::sellRateTextField()
{
    window();
    return m_sellRateTextField;
}

void ZVBRCurrencyRateCreationDialogController::windowDidLoad()
{
    ZVBRDialogController::windowDidLoad();
    m_currencyTypePopUp = outlet<QComboBox>(QStringLiteral("currencyTypePopUp"));
    m_sellRateTextField = outlet<QLineEdit>(QStringLiteral("sellRateTextField"));
    auto *addButton = outlet<QPushButton>(QStringLiteral("addButton"));
    connect(addButton, &QPushButton::clicked, this, [this] { addCurrencyTypeAction(); });
    // Cancel is wired only when the form has a button box.
    if (auto *buttons = optionalOutlet<QDialogButtonBox>(QStringLiteral("buttonBox")))
        connect(buttons, &QDialogButtonBox::rejected, this, &ZVBRDialogController::cancel);

    // Only currencies not in use yet; a removed one is inactive and so offered again.
    m_currencyPopUpOptions.clear();
    for (const auto &currency : ZVBRCurrency::supportedCurrencies()) {
        if (!currency->active())
            m_currencyPopUpOptions.append(currency);
    }
    m_currencyTypePopUp->clear();
    for (const auto &currency : m_currencyPopUpOptions)
        zvbrAddPopUpItem(m_currencyTypePopUp,
                         QStringLiteral("%1 - %2").arg(currency->currencyCode(), currency->name()));
    // With every supported currency already in use there is nothing to add, so the add button is
    // disabled.
    addButton->setEnabled(!m_currencyPopUpOptions.isEmpty());

    const ZVBRNumberFormatter formatter = ZVBRLocalHelper::currencyRateNumberFormatter();
    // The placeholder shows 1 written as the list writes rates.
    m_sellRateTextField->setPlaceholderText(formatter.stringFromNumber(Decimal(1)));
    if (auto *hint = optionalOutlet<QLabel>(QStringLiteral("sellRateHintLabel"))) {
        const QString primaryCode = ZVBRCurrency::primaryCurrencyCode();
        hint->setText(QStringLiteral("Units of the currency that one %1 buys.").arg(primaryCode));
    }
}

void ZVBRCurrencyRateCreationDialogController::addCurrencyTypeAction()
{
    window();
    const int index = m_currencyTypePopUp->currentIndex();
    // An empty pop-up gives index -1, and the method then does nothing.
    if (index < 0 || index >= m_currencyPopUpOptions.size())
        return;
    const auto &currency = m_currencyPopUpOptions.at(index);
    const std::optional<Decimal> rate
        = ZVBRLocalHelper::currencyRateNumberFormatter().numberFromString(
            m_sellRateTextField->text().trimmed());
    // An active currency without a usable rate could not be converted; ask again instead.
    if (!rate || *rate <= Decimal(0)) {
        zvbrRunAlert(zvbrAlertWithMessage(
            QStringLiteral("Please enter the sell rate of %1 as a number greater than zero.")
                .arg(currency->currencyCode())));
        // Focus goes back to the rate field so the user can correct it; the dialog stays open.
        m_sellRateTextField->setFocus();
        return;
    }
    // The rate the currency had before, kept to decide whether the documents notice is needed.
    const std::optional<Decimal> rateBefore = currency->rate();
    currency->setActive(true);
    currency->setRate(*rate);
    // When the save is refused the user is told and the dialog stays open.
    if (!currency->saveChanges()) {
        zvbrRunAlert(zvbrAlertWithMessage(
            QStringLiteral("%1 could not be saved.").arg(currency->currencyCode())));
        return;
    }
    // The code is read before closing, so the notice can still name the currency after the dialog
    // is gone.
    const QString code = currency->currencyCode();
    closeWithResult(1);
    // A currency added again may have documents from before it was removed.
    if (rateBefore && *rateBefore != *rate)
        ZVBRCurrenciesPreferencePanel::tellDocumentsKeepingRate(code);
}
