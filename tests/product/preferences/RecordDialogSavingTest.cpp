// A record's edit dialog saved while the database cannot take the write (the disk under it full, or
// a server that turns writes away): the user is told, and the dialog stays open with what was
// typed, so that Save can be pressed again once there is room.
#include "PreferenceDialogsFixture.h"
#include "SampleInAFile.h"

#include "MCUserDefaults.h"
#include "PrivatePostgres.h"
#include "RefusingStore.h"
#include "ScriptedInteraction.h"
#include "TestSupport.h"
#include "ZVBRBankAccount.h"
#include "ZVBRBankAccountEditDialogController.h"
#include "ZVBRLocation.h"
#include "ZVBRLocationCreationDialogController.h"
#include "ZVBRTermsAndConditions.h"
#include "ZVBRTermsAndConditionsEditDialogController.h"
#include "ZVBRWarehouse.h"
#include "ZVBRWarehouseEditDialogController.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <vector>

namespace {

class RecordDialogSavingTest : public PreferenceDialogsFixture
{
protected:
    void SetUp() override
    {
        PreferenceDialogsFixture::SetUp();
        // A store in a file, so that a full disk reaches it.
        if (!TestDatabase::usesPostgres())
            reopenSampleInAFile(db, *plugin);
    }

    // As another connection reads it.
    QString storedName(const char *dataKey, const QString &recordKey) const
    {
        auto other = db->openAnotherContext();
        if (!other)
            return QStringLiteral("<no connection>");
        return other->userDefaults()
            .dictionaryForKey(QString::fromLatin1(dataKey))
            .value(recordKey)
            .toMap()
            .value(QStringLiteral("name"))
            .toString();
    }
};

struct OpenDialog
{
    std::shared_ptr<ZVBRDialogController> dialog;
    QLineEdit *name;
    QPushButton *save = nullptr;
};

struct DialogCase
{
    const char *what;
    const char *dataKey;
    QString recordKey; // of the record the dialog makes
    std::function<OpenDialog()> open;
    const char *message;
};

// Each record dialog that saves a new record, and the alert a refused save gives.
std::vector<DialogCase> dialogCases()
{
    const QString termsKey = QString::number(ZVBRTermsAndConditions::nextTermsAndConditionsID());
    return {
        {"warehouse", ZVBRWarehouse::WarehouseDataKey, QStringLiteral("2"),
         [] {
             ZVBRWarehouse::allWarehouses(); // the default one, ID 1
             auto dialog = ZVBRWarehouseEditDialogController::initForWarehouse(nullptr);
             return OpenDialog {dialog, dialog->textField(QStringLiteral("nameTextField"))};
         },
         "The warehouse could not be saved."},
        {"location", ZVBRLocation::LocationDataKey, QStringLiteral("1"),
         [] {
             ZVBRLocation::allLocations(); // the untitled one, ID 0
             auto dialog = ZVBRLocationCreationDialogController::initWithLocation(nullptr);
             return OpenDialog {dialog, dialog->nameTextField()};
         },
         "The location could not be saved."},
        {"bank account", ZVBRBankAccount::BankAccountDataKey, QStringLiteral("0"),
         [] {
             auto dialog = ZVBRBankAccountEditDialogController::initForBankAccount(nullptr);
             return OpenDialog {dialog, dialog->textField(QStringLiteral("name"))};
         },
         "The bank account could not be saved."},
        {"terms and conditions", ZVBRTermsAndConditions::TermsAndConditionsDataKey, termsKey,
         [] {
             auto dialog = ZVBRTermsAndConditionsEditDialogController::initWithTermsAndConditions(nullptr);
             return OpenDialog {dialog, dialog->nameTextField()};
         },
         "The terms and conditions could not be saved."},
    };
}

// The case's dialog opened as a sheet, with the name typed into it.
OpenDialog openAndType(const DialogCase &c, const QString &name)
{
    OpenDialog open = c.open();
    if (!open.dialog || !open.name)
        return {};
    open.dialog->runSheetInWindow(nullptr, [](qint64) {});
    open.name->setFocus();
    open.name->selectAll();
    TestSupport::typeText(open.name, name);
    open.save = open.dialog->window()->findChild<QPushButton *>(QStringLiteral("saveButton"));
    return open;
}

} // namespace

TEST_F(RecordDialogSavingTest, ASaveTheDatabaseRefusesIsToldAndKeepsTheDialogOpen)
{
    for (const DialogCase &c : dialogCases()) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("Lager Süd 倉庫");
        const OpenDialog open = openAndType(c, name);
        ASSERT_TRUE(open.dialog && open.save);
        QPushButton *save = open.save;

        ScriptedInteraction script;
        script.acknowledge();
        {
            RefusingStore refusing(context());
            ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            save->click();
        }
        ASSERT_EQ(script.alerts().size(), 1) << "the user is told";
        EXPECT_EQ(script.alerts().at(0).alert.informativeText, QString::fromLatin1(c.message));
        EXPECT_TRUE(open.dialog->isRunning()) << "what was typed is not lost";
        EXPECT_EQ(open.name->text(), name);
        EXPECT_TRUE(storedName(c.dataKey, c.recordKey).isEmpty());
        EXPECT_FALSE(context().hasChanges()) << "nothing is left to go with a later save";

        // With room again, Save stores it and closes.
        save->click();
        EXPECT_FALSE(open.dialog->isRunning());
        EXPECT_EQ(storedName(c.dataKey, c.recordKey), name);
    }
}

// The PostgreSQL server stopped while a dialog is open and started again: Save while it is down
// is told once and keeps the dialog with what was typed; Save once it is back stores it, on the
// same program's connection opened again.
TEST_F(RecordDialogSavingTest, ASaveWhileTheServerIsDownIsToldAndWorksOnceItIsBack)
{
    if (!TestDatabase::usesPostgres())
        GTEST_SKIP() << "A server that goes away is PostgreSQL's case.";
    PrivatePostgres server;
    ASSERT_FALSE(server.url().isEmpty()) << server.error().toStdString();
    reopenSampleAt(server.url(), db, *plugin);
    for (const DialogCase &c : dialogCases()) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("Lager Nord 倉庫");
        const OpenDialog open = openAndType(c, name);
        ASSERT_TRUE(open.dialog && open.save);
        QPushButton *save = open.save;

        ScriptedInteraction script;
        script.acknowledge();
        ASSERT_TRUE(server.pause()) << server.error().toStdString();
        save->click();
        ASSERT_TRUE(server.resume()) << server.error().toStdString();
        ASSERT_EQ(script.alerts().size(), 1) << "the user is told once";
        EXPECT_EQ(script.alerts().at(0).alert.informativeText, QString::fromLatin1(c.message));
        EXPECT_TRUE(open.dialog->isRunning()) << "what was typed is not lost";
        EXPECT_EQ(open.name->text(), name);

        save->click();
        EXPECT_EQ(script.alerts().size(), 1) << "nothing more to tell";
        EXPECT_FALSE(open.dialog->isRunning());
        EXPECT_EQ(storedName(c.dataKey, c.recordKey), name);
    }
    plugin->setObjectContext(nullptr);
    db.reset();
}
