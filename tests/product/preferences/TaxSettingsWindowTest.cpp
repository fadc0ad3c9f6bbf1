/*
 * Tests the tax preferences dialog, which shows a single "taxes" tab listing the taxes, with a
 * sheet for creating a new one. Set-up clears the stored tax data and default tax ID, adds NZD at
 * 1.08 and opens a fresh window; tear-down closes and releases it before the base fixture tears
 * down. The first test walks one tax through its life: created through the sheet, refused once for
 * a negative rate, made the default, then removed. The second test checks that the window and its
 * tab can be destroyed while the creation sheet is still up.
 */
#include "PreferenceDialogsFixture.h"

#include "MCUserDefaults.h"
#include "Screenshots.h"
#include "ScriptedInteraction.h"
#include "ZVBRTax.h"
#include "ZVBRTaxPreferencesDialogController.h"
#include "ZVBRTaxPreferencesTaxViewController.h"
#include "ZVBRTaxRateCreationDialogController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>

namespace {

class TaxSettingsWindowTest : public PreferenceDialogsFixture
{
protected:
    void SetUp() override
    {
        PreferenceDialogsFixture::SetUp();
        // Emptying the stored tax dictionary and dropping the default ID is what lets the first
        // test expect only "Exempt" in the list and no stored default.
        EXPECT_TRUE(defaults().setDictionary({}, QString::fromLatin1(ZVBRTax::TaxDataKey)));
        EXPECT_TRUE(defaults().removeObjectForKey(QString::fromLatin1(ZVBRTax::DefaultTaxIDKey)));
        // NZD is the second entry the currency pop-up must offer next to AUD, so the test can
        // check the count of 2 and pick a non-primary currency.
        addCurrency("NZD", "1.08");
        window = std::make_shared<ZVBRTaxPreferencesDialogController>();
        window->runWindow({});
    }

    void TearDown() override
    {
        // The window is closed before its last shared owner is dropped, and both happen before the
        // base fixture's tear-down.
        window->close();
        window.reset();
        PreferenceDialogsFixture::TearDown();
    }

    // Maps taxes to their names in list order, so a whole table can be compared with a single
    // QStringList.
    static QStringList names(const QList<std::shared_ptr<ZVBRTax>> &taxes)
    {
        QStringList result;
        for (const auto &tax : taxes)
            result << tax->name();
        return result;
    }

    std::shared_ptr<ZVBRTaxPreferencesDialogController> window;
};

} // namespace

TEST_F(TaxSettingsWindowTest, TheTaxesTabAddsRemovesAndSetsTheDefault)
{
    ASSERT_EQ(window->tabView()->count(), 1);
    EXPECT_EQ(window->tabView()->widget(0)->objectName(), "taxes");
    auto taxes = window->taxViewController();
    ASSERT_TRUE(taxes);
    EXPECT_EQ(names(taxes->tableData()), QStringList({"Exempt"}));

    // Segment 0 is add here: it opens the creation dialog directly, with no menu.
    taxes->tableControlAction(0);
    auto dialog = taxes->creationDialog();
    ASSERT_TRUE(dialog);
    QComboBox *currency = dialog->currencyPopUp();
    EXPECT_EQ(currency->count(), 2) << "the active currencies";
    EXPECT_EQ(currency->currentData().toString(), "AUD");
    EXPECT_TRUE(currency->itemText(currency->findData("NZD")).startsWith("NZD - "));
    dialog->nameTextField()->setText(QStringLiteral("GST"));
    dialog->registrationTextField()->setText(QStringLiteral("ABN 1"));
    dialog->isCollectedCheckBox()->setChecked(true);
    currency->setCurrentIndex(currency->findData("NZD"));
    {
        // The script acknowledges the one alert expected for the refused rate; the dialog must
        // stay running so the user can correct it.
        ScriptedInteraction script;
        script.acknowledge();
        dialog->rateTextField()->setText(QStringLiteral("-5"));
        dialog->addAction();
        EXPECT_EQ(script.alerts().size(), 1);
        EXPECT_TRUE(dialog->isRunning());
    }
    dialog->rateTextField()->setText(QStringLiteral("15"));
    TestSupport::saveScreenshot(dialog->window(),
                                QStringLiteral("ZVBRTaxRateCreationDialogController"));
    dialog->addAction();
    EXPECT_FALSE(dialog->isRunning());
    EXPECT_EQ(names(taxes->tableData()), QStringList({"Exempt", "GST"}));
    const auto gst = taxes->tableData().last();
    // The field is read as a percentage, so typing 15 stores 15 / 100 = 0.15.
    EXPECT_EQ(gst->rate(), dec("0.15")) << "typed in percent";
    EXPECT_EQ(gst->currencyCode(), "NZD");
    EXPECT_EQ(gst->registrationCode(), "ABN 1");
    EXPECT_TRUE(gst->isCollected());
    EXPECT_FALSE(gst->isPaid());
    EXPECT_TRUE(gst->active());

    // With no row selected, no default ID may be written.
    taxes->setDefaultAction(); // nothing selected
    EXPECT_FALSE(defaults().objectForKey(QString::fromLatin1(ZVBRTax::DefaultTaxIDKey)).isValid());
    // Row 1 is GST, since Exempt is row 0.
    taxes->tableView()->selectRow(1);
    taxes->setDefaultAction();
    EXPECT_EQ(ZVBRTax::defaultTax()->name(), "GST");
    TestSupport::saveScreenshot(window->window(),
                                QStringLiteral("ZVBRTaxPreferencesDialogController"));

    taxes->tableView()->selectRow(1);
    // Segment 1 removes the selected row; GST leaves the list but stays in allTaxes, which then
    // holds Exempt and GST, i.e. 2.
    taxes->tableControlAction(1);
    EXPECT_EQ(names(taxes->tableData()), QStringList({"Exempt"}));
    EXPECT_EQ(ZVBRTax::allTaxes().size(), 2) << "made inactive, not deleted";
}

// The window may close while its new-tax sheet is still up: the sheet closing afterwards
// reaches nothing of the window's tab.
TEST_F(TaxSettingsWindowTest, TheWindowGoesBeforeItsNewTaxSheet)
{
    auto taxes = window->taxViewController();
    ASSERT_TRUE(taxes);
    taxes->tableControlAction(0);
    const std::weak_ptr<ZVBRTaxRateCreationDialogController> sheet = taxes->creationDialog();
    ASSERT_TRUE(sheet.lock());

    // A QPointer goes null when its QObject is destroyed, which is how the test sees whether the
    // tab controller outlived its window.
    QPointer<ZVBRTaxPreferencesTaxViewController> gone(taxes.get());
    // The test's own shared reference is dropped first, so only the window could still keep the
    // tab alive.
    taxes.reset();
    window->close();
    window.reset();
    // Deferred deletions are flushed and events processed, so objects freed with deleteLater are
    // really gone before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    ASSERT_TRUE(gone.isNull()) << "nothing else holds the tab";
    if (const auto open = sheet.lock()) // still up when its window was only hidden
        open->closeWithResult(1);
    // Either the sheet is gone or it has stopped running; both are acceptable.
    EXPECT_FALSE(sheet.lock() && sheet.lock()->isRunning());

    // TearDown closes the window unconditionally, so a live one must exist again.
    window = std::make_shared<ZVBRTaxPreferencesDialogController>(); // for the tear-down
    window->runWindow({});
}
