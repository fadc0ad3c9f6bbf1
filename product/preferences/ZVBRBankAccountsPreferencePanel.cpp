#include "ZVBRBankAccountsPreferencePanel.h"

#include "TableView+ZVBR.h"
#include "ZVBRBankAccount.h"
#include "ZVBRBankAccountEditDialogController.h"

#include <QHeaderView>
#include <QTableView>

namespace {
using Item = ZVBRConfigurationListItemOf<ZVBRBankAccount>;
}

ZVBRBankAccountsPreferencePanel::ZVBRBankAccountsPreferencePanel()
    : ZVBRConfigurationListPreferencePanel(QString::fromLatin1(DragType), [] {
        return Item::wrap(ZVBRBankAccount::activeBankAccounts());
    })
{
    addColumn(QStringLiteral("Bank"),
              [](const ItemPtr &item) { return Item::recordOf(item)->bankName(); });
    addColumn(QStringLiteral("Account Number"),
              [](const ItemPtr &item) { return Item::recordOf(item)->accountString(); });
    // Edit opens the first of several selected accounts.
    setEditsFirstSelectedRow(true);
}

QList<std::shared_ptr<ZVBRBankAccount>> ZVBRBankAccountsPreferencePanel::bankAccounts() const
{
    return records<ZVBRBankAccount>();
}

std::shared_ptr<ZVBRBankAccountEditDialogController>
ZVBRBankAccountsPreferencePanel::bankAccountDialog() const
{
    return std::dynamic_pointer_cast<ZVBRBankAccountEditDialogController>(editDialog());
}

void ZVBRBankAccountsPreferencePanel::viewDidLoad()
{
    ZVBRConfigurationListPreferencePanel::viewDidLoad();
    // Name, bank and number share the width.
    zvbrShareColumnWidths(tableView());
}

std::shared_ptr<ZVBRDialogController> ZVBRBankAccountsPreferencePanel::editDialogForItem(
    const std::shared_ptr<ZVBRConfigurationListItem> &item)
{
    return ZVBRBankAccountEditDialogController::initForBankAccount(item ? Item::recordOf(item)
                                                                        : nullptr);
}
