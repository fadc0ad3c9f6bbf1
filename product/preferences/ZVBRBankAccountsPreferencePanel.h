#pragma once

#include "ZVBRConfigurationListPreferencePanel.h"

class ZVBRBankAccount;
class ZVBRBankAccountEditDialogController;

// The "Bank Accounts" panel: the active bank accounts in their order, added and edited in a
// dialog, made inactive, reordered by dragging. Every change is written at once.
class ZVBRBankAccountsPreferencePanel : public ZVBRConfigurationListPreferencePanel
{
    Q_OBJECT
public:
    static constexpr const char *DragType = "ZVBRBankAccount";

    ZVBRBankAccountsPreferencePanel();

    static QString preferencePanelTitle() { return QStringLiteral("Bank Accounts"); }

    // The rows' accounts, in table order.
    QList<std::shared_ptr<ZVBRBankAccount>> bankAccounts() const;
    // The edit dialog while it runs.
    std::shared_ptr<ZVBRBankAccountEditDialogController> bankAccountDialog() const;

protected:
    void viewDidLoad() override;
    std::shared_ptr<ZVBRDialogController>
    editDialogForItem(const std::shared_ptr<ZVBRConfigurationListItem> &item) override;
};
