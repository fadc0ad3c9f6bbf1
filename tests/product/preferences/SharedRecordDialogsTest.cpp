// Two users edit the same bank account, terms, location or warehouse: one saves a field while
// the other's dialog is open on the record as their list read it. The dialog's Save writes
// only what its own user changed, so the first user's field stays.
#include "PreferenceDialogsFixture.h"

#include "DLPObjectContext.h"
#include "MCUserDefaults.h"
#include "ZVBRBankAccount.h"
#include "ZVBRBankAccountEditDialogController.h"
#include "ZVBRLocation.h"
#include "ZVBRLocationCreationDialogController.h"
#include "ZVBRTermsAndConditions.h"
#include "ZVBRTermsAndConditionsEditDialogController.h"
#include "ZVBRWarehouse.h"
#include "ZVBRWarehouseEditDialogController.h"

#include <QLineEdit>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <functional>

namespace {

// Focuses the field and selects its text so the typed keys replace what it holds; with a null
// field it records a failure and returns without typing.
void typeInto(QLineEdit *field, const QString &text)
{
    ASSERT_TRUE(field);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

// Gives each case a second connection for the other user and reads single keys of a stored record
// back from this user's defaults.
class SharedRecordDialogsTest : public PreferenceDialogsFixture
{
protected:
    // The other user's change of one key of the stored record, in a connection of their own.
    void otherUserSets(const char *dataKey, const QString &recordKey, const char *key,
                       const QString &value)
    {
        // A separate context stands for the other user. It changes one key inside the record's
        // nested map and writes the whole dictionary back, keeping the record's other keys as
        // stored.
        auto other = db->openAnotherContext();
        ASSERT_TRUE(other);
        const QString storeKey = QString::fromLatin1(dataKey);
        QVariantMap all = other->userDefaults().dictionaryForKey(storeKey);
        // The record must already be stored under its key; otherwise the helper fails before
        // writing anything.
        ASSERT_TRUE(all.contains(recordKey)) << recordKey.toStdString();
        QVariantMap entry = all.value(recordKey).toMap();
        entry.insert(QString::fromLatin1(key), value);
        all.insert(recordKey, entry);
        ASSERT_TRUE(other->userDefaults().setDictionary(all, storeKey));
    }

    // Walks from the dictionary to the record's map to one key, read as text; a missing level at
    // any step gives an empty string.
    QString storedValue(const char *dataKey, const QString &recordKey, const char *key) const
    {
        return defaults()
            .dictionaryForKey(QString::fromLatin1(dataKey))
            .value(recordKey)
            .toMap()
            .value(QString::fromLatin1(key))
            .toString();
    }
};

} // namespace

TEST_F(SharedRecordDialogsTest, SaveKeepsWhatAnotherUserSavedOfTheRecordMeanwhile)
{
    const struct
    {
        const char *what;
        const char *dataKey;
        // Makes and stores the record; answers its key in the store.
        std::function<QString()> make;
        // theirKey is the field the other user changes. myKey and myValue are what this user's
        // save must store, or null when that change is not checked.
        const char *theirKey;
        // Opens the dialog on the record as read now; the action then types this user's
        // change and saves.
        std::function<std::function<void()>(const QString &id)> open;
        const char *myKey;
        const char *myValue;
    } cases[] = {
        {"bank account", ZVBRBankAccount::BankAccountDataKey,
         [] {
             ZVBRBankAccount account;
             account.setName(QStringLiteral("Cheque"));
             account.setIban(QStringLiteral("DE00 0000"));
             // The record must be saved to get the ID the dialog is opened on.
             EXPECT_TRUE(account.saveChanges());
             return QString::number(*account.bankAccountID());
         },
         "iban",
         [](const QString &id) -> std::function<void()> {
             auto dialog = ZVBRBankAccountEditDialogController::initForBankAccount(
                 ZVBRBankAccount::bankAccountWithID(id));
             // The dialog is built now, from the record as read before the other user's write;
             // typing and saving happen only when the returned action runs.
             return [dialog] {
                 typeInto(dialog->textField(QStringLiteral("name")), QStringLiteral("Business"));
                 dialog->saveButtonAction();
             };
         },
         "name", "Business"},
        {"terms and conditions", ZVBRTermsAndConditions::TermsAndConditionsDataKey,
         [] {
             ZVBRTermsAndConditions terms;
             terms.setName(QStringLiteral("Standard"));
             terms.setTermsAndConditionsString(
                 QTextDocumentFragment::fromPlainText(QStringLiteral("Payment within 14 days.")));
             EXPECT_TRUE(terms.saveChanges());
             return QString::number(*terms.termsAndConditionsID());
         },
         "name",
         [](const QString &id) -> std::function<void()> {
             auto dialog = ZVBRTermsAndConditionsEditDialogController::initWithTermsAndConditions(
                 ZVBRTermsAndConditions::termsAndConditionsWithID(id));
             return [dialog] {
                 // The terms text is added to at its end rather than replaced, and its stored
                 // value is not checked, so only the other user's name is verified for this
                 // record.
                 QTextEdit *text = dialog->termsAndConditionsTextView();
                 text->setFocus();
                 text->moveCursor(QTextCursor::End);
                 QTest::keyClicks(text, QStringLiteral(" Net."));
                 dialog->saveButtonAction();
             };
         },
         nullptr, nullptr},
        {"location", ZVBRLocation::LocationDataKey,
         [] {
             ZVBRLocation location;
             location.setName(QStringLiteral("Sydney"));
             EXPECT_TRUE(location.saveChanges());
             return QString::number(*location.locationID());
         },
         "addressLine1",
         [](const QString &id) -> std::function<void()> {
             auto dialog = ZVBRLocationCreationDialogController::initWithLocation(
                 ZVBRLocation::locationWithLocationID(id));
             return [dialog] {
                 typeInto(dialog->nameTextField(), QStringLiteral("Sydney CBD"));
                 dialog->saveButtonAction();
             };
         },
         "name", "Sydney CBD"},
        {"warehouse", ZVBRWarehouse::WarehouseDataKey,
         [] {
             ZVBRWarehouse warehouse;
             warehouse.setName(QStringLiteral("Depot"));
             EXPECT_TRUE(warehouse.saveChanges());
             return QString::number(*warehouse.warehouseID());
         },
         "city",
         [](const QString &id) -> std::function<void()> {
             auto dialog = ZVBRWarehouseEditDialogController::initForWarehouse(
                 ZVBRWarehouse::warehouseWithID(id));
             return [dialog] {
                 typeInto(dialog->textField(QStringLiteral("codeTextField")), QStringLiteral("D1"));
                 dialog->saveButtonAction();
             };
         },
         "warehouseCode", "D1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The order matters: open the dialog, let the other user write, then type and save, so the
        // dialog saves while holding values read before that write.
        const QString id = c.make();
        ASSERT_FALSE(id.isEmpty());
        const QString theirs = QStringLiteral("set by the other user");
        // The dialog is open on the record as read before the other user saved.
        const std::function<void()> typeAndSave = c.open(id);
        otherUserSets(c.dataKey, id, c.theirKey, theirs);
        typeAndSave();
        // The other user's field must survive this user's save.
        EXPECT_EQ(storedValue(c.dataKey, id, c.theirKey), theirs);
        if (c.myKey) {
            EXPECT_EQ(storedValue(c.dataKey, id, c.myKey), QString::fromLatin1(c.myValue));
        }
    }
}
