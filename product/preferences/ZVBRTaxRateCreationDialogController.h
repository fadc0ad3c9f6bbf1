#pragma once

#include "ZVBRDialogController.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLineEdit;

// Makes a new plain tax from a name, a rate in percent, a registration code, a currency and
// its flags; the tax is active and stored at once.
class ZVBRTaxRateCreationDialogController : public ZVBRDialogController
{
    Q_OBJECT
public:
    ZVBRTaxRateCreationDialogController();
    ~ZVBRTaxRateCreationDialogController() override;

    QLineEdit *nameTextField();
    QLineEdit *rateTextField();
    QLineEdit *registrationTextField();
    // The active currencies, "code - name", the code as represented object.
    QComboBox *currencyPopUp();
    QCheckBox *compoundedCheckBox();
    QCheckBox *isPaidCheckBox();
    QCheckBox *isCollectedCheckBox();

    // Stores the tax and closes with result 1; a rate that is not a number of 0 or more is
    // refused with a message and the dialog stays open.
    void addAction();

protected:
    void windowDidLoad() override;
};
