// The record dialogs of the settings as a user works them by keyboard: Tab steps through the
// fields in reading order, Escape closes without storing what was typed, Return saves it.
#include "PreferenceDialogsFixture.h"

#include "LayoutCheck.h"
#include "MCUserDefaults.h"
#include "TestSupport.h"
#include "ZVBRBankAccount.h"
#include "ZVBRBankAccountEditDialogController.h"
#include "ZVBRLocation.h"
#include "ZVBRLocationCreationDialogController.h"
#include "ZVBRTax.h"
#include "ZVBRTaxEditDialogController.h"
#include "ZVBRTermsAndConditions.h"
#include "ZVBRTermsAndConditionsEditDialogController.h"
#include "ZVBRWarehouse.h"
#include "ZVBRWarehouseEditDialogController.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <functional>

namespace {

class RecordDialogKeyboardTest : public PreferenceDialogsFixture
{
protected:
    QStringList storedNames(const char *dataKey) const
    {
        QStringList names;
        const QVariantMap records = defaults().dictionaryForKey(QString::fromLatin1(dataKey));
        for (const QVariant &record : records)
            names << record.toMap().value(QStringLiteral("name")).toString();
        return names;
    }
};

} // namespace

TEST_F(RecordDialogKeyboardTest, TabFollowsTheFieldsEscapeCancelsAndReturnSaves)
{
    const struct
    {
        const char *what;
        const char *dataKey;
        std::function<std::shared_ptr<ZVBRDialogController>()> open;
    } cases[] = {
        {"warehouse", ZVBRWarehouse::WarehouseDataKey,
         [] { return ZVBRWarehouseEditDialogController::initForWarehouse(nullptr); }},
        {"location", ZVBRLocation::LocationDataKey,
         [] { return ZVBRLocationCreationDialogController::initWithLocation(nullptr); }},
        {"bank account", ZVBRBankAccount::BankAccountDataKey,
         [] { return ZVBRBankAccountEditDialogController::initForBankAccount(nullptr); }},
        {"terms and conditions", ZVBRTermsAndConditions::TermsAndConditionsDataKey,
         [] { return ZVBRTermsAndConditionsEditDialogController::initWithTermsAndConditions(nullptr); }},
        {"tax rate", ZVBRTax::TaxDataKey,
         [] { return ZVBRTaxEditDialogController::initForTax(std::make_shared<ZVBRTax>()); }},
    };
    const QString typed = QStringLiteral("Lager Süd 倉庫");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool save : {false, true}) {
            auto dialog = c.open();
            ASSERT_TRUE(dialog);
            dialog->runSheetInWindow(nullptr, [](qint64) {});
            QWidget *window = dialog->window();
            ASSERT_TRUE(window);
            QApplication::processEvents();
            EXPECT_EQ(TestSupport::tabOrderProblems(window), QStringList());
            // The first field has the keyboard as the dialog opens: the name.
            auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            ASSERT_TRUE(field) << "the keyboard is in no field as the dialog opens";
            EXPECT_TRUE(field->objectName().startsWith(QLatin1String("name"))) << field->objectName().toStdString();
            field->selectAll();
            TestSupport::typeText(field, typed);
            QTest::keyClick(field, save ? Qt::Key_Return : Qt::Key_Escape);
            QApplication::processEvents();
            EXPECT_FALSE(dialog->isRunning()) << (save ? "Return" : "Escape") << " does not close the dialog";
            EXPECT_EQ(storedNames(c.dataKey).contains(typed), save)
                << (save ? "Return does not save what was typed" : "Escape stores what was typed");
        }
    }
}
