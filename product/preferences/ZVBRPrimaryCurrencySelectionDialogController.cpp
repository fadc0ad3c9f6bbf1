#include "ZVBRPrimaryCurrencySelectionDialogController.h"

#include "Alert+ZVBR.h"
#include "PopUpButton+ZVBR.h"
#include "ZVBRCurrency.h"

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
    if (auto *buttons = optionalOutlet<QDialogButtonBox>(QStringLiteral("buttonBox")))
        connect(buttons, &QDialogButtonBox::rejected, this, [this] { cancelAction(); });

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
    window();
    const QString code = zvbrSelectedRepresentedObject(m_currencyPopUp).toString();
    if (code.isEmpty())
        return;
    // The same primary again would only add a history entry to every rate.
    if (code != ZVBRCurrency::primaryCurrencyCode()
        && !ZVBRCurrency::setPrimaryCurrencyCode(code)) {
        zvbrRunAlert(zvbrAlertWithMessage(
            QStringLiteral("%1 could not be made the primary currency.").arg(code)));
        return;
    }
    closeWithResult(1);
}

void ZVBRPrimaryCurrencySelectionDialogController::cancelAction()
{
    closeWithResult(0);
}
