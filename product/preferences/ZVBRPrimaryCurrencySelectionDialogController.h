#pragma once

#include "ZVBRDialogController.h"

#include <QPointer>

class QComboBox;

// Chooses the primary currency among the supported ones. The stored rates of the other
// currencies are re-expressed against the new primary by the currency records.
class ZVBRPrimaryCurrencySelectionDialogController : public ZVBRDialogController
{
    Q_OBJECT
public:
    ZVBRPrimaryCurrencySelectionDialogController();
    ~ZVBRPrimaryCurrencySelectionDialogController() override;

    // Items "code - name", the code as represented object.
    QComboBox *currencyPopUp();

    // Makes the chosen currency primary and closes with result 1; a change the records
    // refuse is reported and the dialog stays open.
    void saveAction();
    // Closes with result 0.
    void cancelAction();

protected:
    void windowDidLoad() override;

private:
    QPointer<QComboBox> m_currencyPopUp;
};
