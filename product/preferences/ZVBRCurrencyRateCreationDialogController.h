#pragma once

#include "ZVBRDialogController.h"

#include <QList>
#include <QPointer>
#include <memory>

class QComboBox;
class QLineEdit;
class ZVBRCurrency;

// Adds a currency to those in use: one of the supported currencies not yet active, with its
// sell rate against the primary currency.
class ZVBRCurrencyRateCreationDialogController : public ZVBRDialogController
{
    Q_OBJECT
public:
    ZVBRCurrencyRateCreationDialogController();
    ~ZVBRCurrencyRateCreationDialogController() override;

    // The currencies offered, in the pop-up's order.
    const QList<std::shared_ptr<ZVBRCurrency>> &currencyPopUpOptions() const
    {
        return m_currencyPopUpOptions;
    }
    QComboBox *currencyTypePopUp();
    QLineEdit *sellRateTextField();

    // Activates the chosen currency at the typed rate, saves it and closes with result 1. A
    // rate that is not a number above zero is refused with a message; the dialog stays open.
    void addCurrencyTypeAction();

protected:
    void windowDidLoad() override;

private:
    QList<std::shared_ptr<ZVBRCurrency>> m_currencyPopUpOptions;
    QPointer<QComboBox> m_currencyTypePopUp;
    QPointer<QLineEdit> m_sellRateTextField;
};
