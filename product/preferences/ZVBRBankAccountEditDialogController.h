#pragma once

#include "ZVBRDialogController.h"

#include <QPointer>
#include <QVariantMap>
#include <memory>

class QLineEdit;
class ZVBRBankAccount;
class ZVBRBankAccountLabelEditDialogController;

// Edits a bank account's details. Each field writes into the account as its editing ends;
// Save stores the account (a new one gets its ID then), Cancel puts the account back as it
// was when the dialog opened, captions included, and stores nothing.
class ZVBRBankAccountEditDialogController : public ZVBRDialogController
{
    Q_OBJECT
public:
    // A new account (active, no ID) when `bankAccount` is null.
    explicit ZVBRBankAccountEditDialogController(std::shared_ptr<ZVBRBankAccount> bankAccount);
    ~ZVBRBankAccountEditDialogController() override;
    static std::shared_ptr<ZVBRBankAccountEditDialogController>
    initForBankAccount(std::shared_ptr<ZVBRBankAccount> bankAccount);

    const std::shared_ptr<ZVBRBankAccount> &bankAccount() const { return m_bankAccount; }
    // The field of a detail by its property name ("name", "bsbString", "accountString",
    // "accountName", "bankName", "bankAddress", "swiftCode", "iban"); nullptr for another.
    QLineEdit *textField(const QString &property);

    // The ending field's text goes into the account (not yet stored).
    void controlTextDidEndEditing(QLineEdit *field);
    // Opens the caption dialog on the same account as a sheet on this dialog.
    void editLabelsButtonAction();
    void saveButtonAction();
    void cancelButtonAction();

    // The caption dialog while it runs.
    std::shared_ptr<ZVBRBankAccountLabelEditDialogController> labelDialog() const;

protected:
    void windowDidLoad() override;

private:
    void showLabels();

    std::shared_ptr<ZVBRBankAccount> m_bankAccount;
    // The account's values when the dialog opened, for Cancel.
    QVariantMap m_originalData;
    std::weak_ptr<ZVBRBankAccountLabelEditDialogController> m_labelDialog;
};
