#pragma once

#include "ZVBRDialogController.h"

#include <memory>

class QLineEdit;
class ZVBRBankAccount;

// Edits the captions a bank account prints before its details. They go into the account
// object only; the edit dialog's Save stores them. An emptied caption falls back to its
// default.
class ZVBRBankAccountLabelEditDialogController : public ZVBRDialogController
{
    Q_OBJECT
public:
    explicit ZVBRBankAccountLabelEditDialogController(std::shared_ptr<ZVBRBankAccount> bankAccount);
    ~ZVBRBankAccountLabelEditDialogController() override;
    // nullptr for no account.
    static std::shared_ptr<ZVBRBankAccountLabelEditDialogController>
    initForBankAccount(std::shared_ptr<ZVBRBankAccount> bankAccount);

    const std::shared_ptr<ZVBRBankAccount> &bankAccount() const { return m_bankAccount; }
    // By outlet name: "accountNameTextField", "accountNumberTextField", "bsbTextField",
    // "bankNameTextField", "bankAddressTextField", "swiftCodeTextField", "ibanTextField".
    QLineEdit *textField(const QString &name);

    void controlTextDidEndEditing(QLineEdit *field);
    // Takes every field and closes with result 1; stores nothing.
    void doneButtonAction();

protected:
    void windowDidLoad() override;

private:
    std::shared_ptr<ZVBRBankAccount> m_bankAccount;
};
