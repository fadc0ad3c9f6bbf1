/*
 * Tests the bank accounts preference panel against accounts stored in the user defaults. The tests
 * drive it through its model, its table control segments, and its edit and caption dialogs. Each
 * test starts from an emptied store seeded with three active accounts and one inactive account,
 * which take IDs 0 to 3 in the order they are made. Helpers show the panel, select rows and drag
 * rows using the model's own MIME data. The tests then compare the panel's rows with what is
 * stored: display orders, active flags and which caption keys are present. They cover reordering,
 * adding, editing, removing, cancelling, caption defaults and the lifetime of the single dialog a
 * panel runs.
 */
#include "PreferenceDialogsFixture.h"

#include "MCUserDefaults.h"
#include "Screenshots.h"
#include "ZVBRBankAccount.h"
#include "ZVBRBankAccountEditDialogController.h"
#include "ZVBRBankAccountLabelEditDialogController.h"
#include "ZVBRBankAccountsPreferencePanel.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMimeData>
#include <QTableView>

namespace {

class BankAccountsPanelTest : public PreferenceDialogsFixture
{
protected:
    void SetUp() override
    {
        PreferenceDialogsFixture::SetUp();
        // Empties the stored accounts dictionary before seeding, so every test counts IDs and
        // orders from zero.
        EXPECT_TRUE(defaults().setDictionary({}, QString::fromLatin1(ZVBRBankAccount::BankAccountDataKey)));
        for (const char *name : {"Cheque", "Savings", "Trust"})
            account(name, true);
        // Closed is saved last and inactive, so it takes ID 3 and order 3 but is never listed.
        // This is why a new account gets ID 4.
        account("Closed", false);
    }

    // Uses the count of accounts already stored as the display order, so the seeds get 0, 1, 2 and
    // 3 in the order they are made.
    std::shared_ptr<ZVBRBankAccount> account(const char *name, bool active)
    {
        auto made = std::make_shared<ZVBRBankAccount>();
        made->setName(QString::fromLatin1(name));
        made->setActive(active);
        made->setDisplayOrder(ZVBRBankAccount::allBankAccounts().size());
        EXPECT_TRUE(made->saveChanges());
        return made;
    }

    // Each call makes a fresh panel at a fixed size and shows it, so its table is laid out as a
    // user would see it before rows are selected or screenshots saved.
    std::shared_ptr<ZVBRBankAccountsPreferencePanel> panel()
    {
        auto made = std::make_shared<ZVBRBankAccountsPreferencePanel>();
        made->view()->resize(540, 320);
        made->view()->show();
        return made;
    }

    static QStringList names(const QList<std::shared_ptr<ZVBRBankAccount>> &accounts)
    {
        QStringList result;
        for (const auto &account : accounts)
            result << account->name();
        return result;
    }

    // The stored display orders by name.
    static QMap<QString, qint64> storedOrders()
    {
        QMap<QString, qint64> result;
        // allBankAccounts includes the inactive Closed account, so its order is in the map too.
        for (const auto &account : ZVBRBankAccount::allBankAccounts())
            result[account->name()] = account->displayOrder();
        return result;
    }

    // Selects whole rows without moving the current index. Clearing first makes the selection
    // exactly the rows given.
    static void selectRows(QTableView *table, const QList<int> &rows)
    {
        table->clearSelection();
        for (int row : rows)
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select
                                                | QItemSelectionModel::Rows);
    }

    // Drags the way the view would: the model makes MIME data for both columns of each row, and
    // that data is dropped back as a move at dropRow. ASSERT inside this void helper ends only the
    // helper, so the calling test carries on after a failure.
    static void drag(ZVBRBankAccountsPreferencePanel &panel, const QList<int> &rows, int dropRow)
    {
        auto *model = panel.model();
        QModelIndexList indexes;
        for (int row : rows)
            indexes << model->index(row, 0) << model->index(row, 1);
        std::unique_ptr<QMimeData> data(model->mimeData(indexes));
        ASSERT_TRUE(data->hasFormat("ZVBRBankAccount"));
        ASSERT_TRUE(model->dropMimeData(data.get(), Qt::MoveAction, dropRow, 0, {}));
    }
};

} // namespace

TEST_F(BankAccountsPanelTest, ListsTheActiveAccountsAndReordersThemByDragging)
{
    auto shown = panel();
    EXPECT_EQ(names(shown->bankAccounts()), QStringList({"Cheque", "Savings", "Trust"}));
    TestSupport::saveScreenshot(shown->view(), QStringLiteral("ZVBRBankAccountsPreferencePanel"));

    // The cases run in sequence on one panel, each starting from the order the case before it
    // left. For example, the first case sends Cheque from row 0 to the end, giving Savings, Trust,
    // Cheque, and the fourth case brings it back to the top.
    const struct
    {
        QList<int> dragged;
        int dropRow;
        QStringList order;
    } cases[] = {
        {{0}, 3, {"Savings", "Trust", "Cheque"}}, // to the end
        {{1}, 1, {"Savings", "Trust", "Cheque"}}, // onto itself
        {{1}, 2, {"Savings", "Trust", "Cheque"}}, // just below itself
        {{2}, 0, {"Cheque", "Savings", "Trust"}}, // to the top
        {{1, 2}, 0, {"Savings", "Cheque", "Trust"}}, // only the first dragged row moves
    };
    for (const auto &c : cases) {
        drag(*shown, c.dragged, c.dropRow);
        EXPECT_EQ(names(shown->bankAccounts()), c.order) << c.dropRow;
        const auto orders = storedOrders();
        // Every row is renumbered from 0 in its new place. After the first case that gives Savings
        // 0, Trust 1 and Cheque 2.
        for (int i = 0; i < c.order.size(); ++i)
            EXPECT_EQ(orders.value(c.order[i]), i) << c.order[i].toStdString() << " renumbered";
        // The active accounts read back from the store come in the new order too.
        EXPECT_EQ(names(ZVBRBankAccount::activeBankAccounts()), c.order) << "stored order";
    }

    // Rows of another kind of list are not taken.
    QMimeData foreign;
    foreign.setData(QStringLiteral("ZVBRTax"), QByteArray("x"));
    // A payload without the ZVBRBankAccount format is refused by canDropMimeData and also by
    // dropMimeData itself.
    EXPECT_FALSE(shown->model()->canDropMimeData(&foreign, Qt::MoveAction, 0, 0, {}));
    EXPECT_FALSE(shown->model()->dropMimeData(&foreign, Qt::MoveAction, 0, 0, {}));
}

TEST_F(BankAccountsPanelTest, AddsEditsAndRemovesAccountsThroughTheDialog)
{
    auto shown = panel();
    // As the checks show, segment 0 adds, 1 removes and 2 edits. With nothing selected, edit opens
    // no dialog and remove changes nothing.
    shown->tableControlAction(2);
    EXPECT_FALSE(shown->bankAccountDialog()) << "no selection: nothing to edit";
    shown->tableControlAction(1);
    EXPECT_EQ(ZVBRBankAccount::activeBankAccounts().size(), 3) << "no selection: nothing removed";

    // Add opens a sheet for a new account. After Save the account gets ID 4, after the four seeded
    // ones, is active, and is listed last.
    shown->tableControlAction(0);
    auto dialog = shown->bankAccountDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->mode(), ZVBRDialogController::ModeSheet);
    dialog->textField("name")->setText(QStringLiteral("Euro account"));
    dialog->textField("iban")->setText(QStringLiteral("DE89 3704 0044 0532 0130 00"));
    dialog->textField("swiftCode")->setText(QStringLiteral("COBADEFFXXX"));
    TestSupport::saveScreenshot(dialog->window(),
                                QStringLiteral("ZVBRBankAccountEditDialogController"));
    // Save while the text is still being typed takes it.
    dialog->saveButtonAction();
    EXPECT_FALSE(dialog->isRunning());
    const auto stored = ZVBRBankAccount::bankAccountWithID(4);
    EXPECT_EQ(stored->name(), "Euro account") << "the ID counts the inactive account too";
    EXPECT_EQ(stored->iban(), "DE89 3704 0044 0532 0130 00");
    EXPECT_TRUE(stored->active());
    EXPECT_EQ(names(shown->bankAccounts()).last(), "Euro account");

    // Editing row 0 gives the dialog the panel's own Cheque object. Ending the edit of a field
    // writes it to that object at once, but only Save stores it, so ID 0 read from the store has
    // no BSB until then.
    selectRows(shown->tableView(), {0});
    shown->tableControlAction(2);
    dialog = shown->bankAccountDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->bankAccount(), shown->bankAccounts().first()) << "the row's own object";
    EXPECT_EQ(dialog->textField("name")->text(), "Cheque");
    dialog->textField("bsbString")->setText(QStringLiteral("062-000"));
    dialog->controlTextDidEndEditing(dialog->textField("bsbString"));
    EXPECT_EQ(shown->bankAccounts().first()->bsbString(), "062-000") << "written at once";
    EXPECT_TRUE(ZVBRBankAccount::bankAccountWithID(0)->bsbString().isEmpty()) << "not stored yet";
    dialog->saveButtonAction();
    EXPECT_EQ(ZVBRBankAccount::bankAccountWithID(0)->bsbString(), "062-000");

    // Several selected rows are all made inactive; the others keep their orders.
    selectRows(shown->tableView(), {0, 2});
    // Rows 0 and 2 are Cheque and Trust. Both become inactive, which leaves Savings and Euro
    // account listed, and Savings keeps its stored order of 1.
    shown->tableControlAction(1);
    EXPECT_EQ(names(shown->bankAccounts()), QStringList({"Savings", "Euro account"}));
    EXPECT_FALSE(ZVBRBankAccount::bankAccountWithID(0)->active()) << "kept, inactive";
    EXPECT_EQ(storedOrders().value("Savings"), 1);
}

TEST_F(BankAccountsPanelTest, CancelStoresNothingAndPutsTheAccountBack)
{
    auto shown = panel();
    // A cancelled add leaves four stored accounts and a next ID of 4, so an ID is taken only when
    // Save stores the account.
    shown->tableControlAction(0);
    auto dialog = shown->bankAccountDialog();
    dialog->textField("name")->setText(QStringLiteral("Never"));
    dialog->controlTextDidEndEditing(dialog->textField("name"));
    dialog->cancelButtonAction();
    EXPECT_EQ(ZVBRBankAccount::allBankAccounts().size(), 4)
        << "a cancelled new account takes no ID";
    EXPECT_EQ(ZVBRBankAccount::nextBankAccountID(), 4);

    // Row 1 is Savings. The rename and the caption set by the label sheet's Done both reach the
    // shown object. Cancel then puts back its name and its default BSB caption.
    selectRows(shown->tableView(), {1});
    shown->tableControlAction(2);
    dialog = shown->bankAccountDialog();
    dialog->textField("name")->setText(QStringLiteral("Renamed"));
    dialog->controlTextDidEndEditing(dialog->textField("name"));
    dialog->editLabelsButtonAction();
    auto labels = dialog->labelDialog();
    ASSERT_TRUE(labels);
    labels->textField("bsbTextField")->setText(QStringLiteral("Sort code:"));
    labels->doneButtonAction();
    EXPECT_EQ(shown->bankAccounts()[1]->bsbLabelString(), "Sort code:");
    dialog->cancelButtonAction();
    EXPECT_EQ(shown->bankAccounts()[1]->name(), "Savings") << "the shown object is put back";
    EXPECT_EQ(shown->bankAccounts()[1]->bsbLabelString(), "BSB:");
    // A reorder saves every row object: nothing cancelled may reach the store through it.
    drag(*shown, {0}, 3);
    // The drag renumbered and saved the Savings row object, and neither the cancelled name nor the
    // cancelled caption was stored with it.
    const auto savings = ZVBRBankAccount::bankAccountWithID(1);
    EXPECT_EQ(savings->name(), "Savings");
    EXPECT_FALSE(savings->objectData().contains("bsbLabelString"));
}

TEST_F(BankAccountsPanelTest, CaptionsAreStoredWithTheAccountAndAnEmptyOneFallsBack)
{
    auto shown = panel();
    // Stores a caption on Cheque beforehand, so the label sheet opens with that caption filled in.
    shown->bankAccounts()[0]->setBsbLabelString(QStringLiteral("Sort code:"));
    EXPECT_TRUE(shown->bankAccounts()[0]->saveChanges());

    selectRows(shown->tableView(), {0});
    shown->tableControlAction(2);
    auto dialog = shown->bankAccountDialog();
    dialog->editLabelsButtonAction();
    auto labels = dialog->labelDialog();
    ASSERT_TRUE(labels);
    EXPECT_EQ(labels->mode(), ZVBRDialogController::ModeSheet);
    EXPECT_EQ(labels->textField("bsbTextField")->text(), "Sort code:");
    EXPECT_EQ(labels->textField("accountNumberTextField")->text(), "Account Number:")
        << "an absent caption shows its default";
    TestSupport::saveScreenshot(labels->window(),
                                QStringLiteral("ZVBRBankAccountLabelEditDialogController"));
    // The BSB field is cleared and the IBAN caption changed before Done. Neither change reaches
    // the store until Save.
    labels->textField("bsbTextField")->clear();
    labels->textField("ibanTextField")->setText(QStringLiteral("IBAN / Account:"));
    labels->doneButtonAction();
    EXPECT_FALSE(labels->isRunning());
    // The store still holds "Sort code:" after Done.
    EXPECT_FALSE(
        ZVBRBankAccount::bankAccountWithID(0)->objectData().value("bsbLabelString").isNull())
        << "nothing stored before Save";
    dialog->saveButtonAction();

    // After Save the emptied caption is removed from the stored data instead of being stored
    // empty, so it reads its default "BSB:" again.
    const auto stored = ZVBRBankAccount::bankAccountWithID(0);
    EXPECT_FALSE(stored->objectData().contains("bsbLabelString"));
    EXPECT_EQ(stored->bsbLabelString(), "BSB:");
    EXPECT_EQ(stored->ibanLabelString(), "IBAN / Account:");
    // Without an account, initForBankAccount makes no dialog.
    EXPECT_FALSE(ZVBRBankAccountLabelEditDialogController::initForBankAccount(nullptr));
}

// Done and Save write only the captions the user changed: one left showing its default stays
// absent, though its field was passed through or Done ended its editing.
TEST_F(BankAccountsPanelTest, CaptionsLeftAsShownAreNotStored)
{
    // The seven caption keys. After each case, only the key that was changed, or none, may be
    // present in the stored data.
    const QStringList captionKeys{"accountNameLabelString", "accountLabelString", "bsbLabelString",
                                  "bankNameLabelString", "bankAddressLabelString",
                                  "swiftCodeLabelString", "ibanLabelString"};
    const struct
    {
        const char *name;
        const char *field; // changed, or none
        const char *key;
    } cases[] = {
        {"nothing changed", nullptr, nullptr},
        {"one caption changed", "swiftCodeTextField", "swiftCodeLabelString"},
    };
    // Each case shows a fresh panel and edits Trust, ID 2, which has no stored captions to begin
    // with.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto shown = panel();
        selectRows(shown->tableView(), {2});
        shown->tableControlAction(2);
        auto dialog = shown->bankAccountDialog();
        dialog->editLabelsButtonAction();
        auto labels = dialog->labelDialog();
        ASSERT_TRUE(labels);
        // The user tabs through a field without typing in it.
        labels->controlTextDidEndEditing(labels->textField("bsbTextField"));
        if (c.field)
            labels->textField(QString::fromLatin1(c.field))->setText(QStringLiteral("BIC:"));
        labels->doneButtonAction();
        dialog->saveButtonAction();

        const auto stored = ZVBRBankAccount::bankAccountWithID(2);
        // contains is expected to be true only for the key the case changed.
        for (const QString &key : captionKeys)
            EXPECT_EQ(stored->objectData().contains(key), c.key && key == QLatin1String(c.key))
                << key.toStdString();
        EXPECT_EQ(stored->bsbLabelString(), "BSB:");
        EXPECT_EQ(stored->swiftCodeLabelString(), c.field ? "BIC:" : "SWIFT / BIC:");
    }
}

TEST_F(BankAccountsPanelTest, EditTakesTheFirstSelectedRowAndOnlyOneDialogRunsWithThePanel)
{
    auto shown = panel();
    QTableView *table = shown->tableView();
    // Rows 0 and 2 are selected while row 2 is current. Edit still opens Cheque, the first
    // selected row.
    selectRows(table, {0, 2});
    table->selectionModel()->setCurrentIndex(table->model()->index(2, 0),
                                             QItemSelectionModel::NoUpdate);
    shown->tableControlAction(ZVBRBankAccountsPreferencePanel::EditSegment);
    const auto dialog = shown->bankAccountDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->bankAccount()->name(), "Cheque") << "the first selected, not the current";

    // While it runs, add and edit bring it forward instead of opening another.
    shown->tableControlAction(ZVBRBankAccountsPreferencePanel::AddSegment);
    // The same dialog object is returned, still editing Cheque.
    EXPECT_EQ(shown->bankAccountDialog(), dialog);
    EXPECT_EQ(shown->bankAccountDialog()->bankAccount()->name(), "Cheque");

    // The dialog edits one of the panel's rows: it goes with the panel, storing nothing.
    dialog->textField("name")->setText(QStringLiteral("Gone"));
    dialog->controlTextDidEndEditing(dialog->textField("name"));
    // Releasing the test's panel ends its dialog without saving, so the name typed into the row
    // object never reaches the store.
    shown.reset();
    EXPECT_FALSE(dialog->isRunning());
    EXPECT_EQ(ZVBRBankAccount::bankAccountWithID(0)->name(), "Cheque");
}
