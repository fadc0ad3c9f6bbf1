/*
 * Tests the taxes preference panel and its edit sheet. Set-up clears stored taxes and the default
 * ID, then creates Exempt followed by GST (10%, collected and paid), PST (7%, collected, compound)
 * and WHT (5%, paid), all in AUD. The tests cover several behaviours: rates listed in percent, the
 * default-tax pop-up, removal as deactivation, and drag reordering that renumbers every display
 * order. They also cover the plain and consolidated edit sheets, the rate's parsing and rounding,
 * and cancel restoring the tax. The helpers build and show a panel, select one row, and look up a
 * stored tax by name.
 */
#include "PreferenceDialogsFixture.h"

#include "MCUserDefaults.h"
#include "LayoutCheck.h"
#include "NumberFields.h"
#include "Screenshots.h"
#include "ScriptedInteraction.h"
#include "ZVBRTax.h"
#include "ZVBRTaxEditDialogController.h"
#include "ZVBRTaxesPreferencePanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QTableView>

namespace {

class TaxesPanelTest : public PreferenceDialogsFixture
{
protected:
    void SetUp() override
    {
        PreferenceDialogsFixture::SetUp();
        EXPECT_TRUE(defaults().setDictionary({}, QString::fromLatin1(ZVBRTax::TaxDataKey)));
        EXPECT_TRUE(defaults().removeObjectForKey(QString::fromLatin1(ZVBRTax::DefaultTaxIDKey)));
        ZVBRTax::exemptTax(); // ID 0, first in order
        // GST is the second tax created, after Exempt's ID 0, and the later check expects its
        // stored default ID to be "1".
        gst = tax("GST", "0.1", true, true, false);
        pst = tax("PST", "0.07", true, false, true);
        tax("WHT", "0.05", false, true, false);
    }

    // Builds, saves and returns an active AUD tax. The rate is a fraction (0.1 means 10%), and the
    // display order equals the current count of all taxes, so each new tax sorts last.
    std::shared_ptr<ZVBRTax> tax(const char *name, const char *rate, bool collected, bool paid,
                                 bool compound)
    {
        auto made = std::make_shared<ZVBRTax>();
        made->setName(QString::fromLatin1(name));
        made->setRate(dec(rate));
        made->setIsCollected(collected);
        made->setIsPaid(paid);
        made->setCompoundTax(compound);
        made->setActive(true);
        made->setCurrencyCode(QStringLiteral("AUD"));
        made->setDisplayOrder(ZVBRTax::allTaxes().size());
        EXPECT_TRUE(made->saveChanges());
        return made;
    }

    // The panel is resized and shown so that screenshots and visibility checks such as the add
    // menu's act on a laid-out widget.
    std::shared_ptr<ZVBRTaxesPreferencePanel> panel()
    {
        auto made = std::make_shared<ZVBRTaxesPreferencePanel>();
        made->view()->resize(600, 340);
        made->view()->show();
        return made;
    }

    static QStringList names(const QList<std::shared_ptr<ZVBRTax>> &taxes)
    {
        QStringList result;
        for (const auto &tax : taxes)
            result << tax->name();
        return result;
    }

    // Clears first so exactly one row is selected, selecting the whole row through the selection
    // model.
    static void selectRow(QTableView *table, int row)
    {
        table->clearSelection();
        table->selectionModel()->select(table->model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Searches allTaxes rather than the panel, so inactive (removed) taxes are still found;
    // returns the first name match, or nullptr when none matches.
    static std::shared_ptr<ZVBRTax> stored(const QString &name)
    {
        for (const auto &tax : ZVBRTax::allTaxes()) {
            if (tax->name() == name)
                return tax;
        }
        return nullptr;
    }

    std::shared_ptr<ZVBRTax> gst;
    std::shared_ptr<ZVBRTax> pst;
};

} // namespace

TEST_F(TaxesPanelTest, ListsTheActiveTaxesAndChoosesTheDefault)
{
    auto shown = panel();
    EXPECT_EQ(names(shown->taxes()), QStringList({"Exempt", "GST", "PST", "WHT"}));
    QAbstractItemModel *model = shown->tableView()->model();
    // Column 5 shows the rate in percent: GST's 0.1 reads "10" and PST's 0.07 reads "7".
    EXPECT_EQ(model->data(model->index(1, 5)).toString(), "10");
    EXPECT_EQ(model->data(model->index(2, 5)).toString(), "7");
    EXPECT_TRUE(model->data(model->index(2, 5), Qt::TextAlignmentRole).toInt() & Qt::AlignRight)
        << "the rate is a number";
    // The text column next to the rate sets no alignment at all.
    EXPECT_FALSE(model->data(model->index(2, 4), Qt::TextAlignmentRole).isValid());
    QStringList menu;
    for (QAction *action : shown->addMenu()->actions())
        menu << action->text();
    EXPECT_EQ(menu, QStringList({"New tax rate...", "New consolidated tax rate..."}));
    // Add shows a menu offering the two kinds of tax rather than opening a dialog, so no tax
    // dialog exists yet.
    shown->tableControlAction(ZVBRTaxesPreferencePanel::AddSegment);
    EXPECT_TRUE(shown->addMenu()->isVisible()) << "add offers the two kinds";
    EXPECT_FALSE(shown->taxDialog());
    shown->addMenu()->hide();

    QComboBox *popUp = shown->defaultTaxPopUp();
    EXPECT_EQ(popUp->count(), 4);
    EXPECT_EQ(popUp->currentText(), "Exempt") << "no stored default: the first sales tax";
    popUp->setCurrentIndex(1);
    shown->defaultTaxPopUpAction();
    EXPECT_EQ(ZVBRTax::defaultTax()->name(), "GST");
    const QVariant storedDefault
        = defaults().objectForKey(QString::fromLatin1(ZVBRTax::DefaultTaxIDKey));
    // The default is stored as the tax's ID, and GST's ID is 1.
    EXPECT_EQ(storedDefault.toString(), "1");
    TestSupport::saveScreenshot(shown->view(), QStringLiteral("ZVBRTaxesPreferencePanel"));

    // With nothing selected, remove (1) and edit (2) change nothing and open no dialog.
    shown->tableControlAction(1); // nothing selected
    shown->tableControlAction(2);
    EXPECT_EQ(shown->taxes().size(), 4);
    EXPECT_FALSE(shown->taxDialog());

    // Row 1 is GST, the current default.
    selectRow(shown->tableView(), 1);
    shown->tableControlAction(1);
    EXPECT_EQ(names(shown->taxes()), QStringList({"Exempt", "PST", "WHT"}));
    EXPECT_FALSE(stored("GST")->active()) << "kept, inactive";
    EXPECT_EQ(defaults().objectForKey(QString::fromLatin1(ZVBRTax::DefaultTaxIDKey)), storedDefault)
        << "removing the default leaves the stored ID";
    // The pop-up lists only active taxes, so the still-stored GST default has no entry to select.
    EXPECT_EQ(shown->defaultTaxPopUp()->currentIndex(), -1) << "nothing listed matches";
}

TEST_F(TaxesPanelTest, DraggingMovesOneRowAndRenumbersEveryTax)
{
    auto shown = panel();
    auto *model = shown->model();
    // Row 0 is Exempt; dropping it at row 3 places it before WHT, giving GST, PST, Exempt, WHT.
    std::unique_ptr<QMimeData> data(model->mimeData({model->index(0, 0)}));
    ASSERT_TRUE(data->hasFormat("ZVBRTax"));
    ASSERT_TRUE(model->dropMimeData(data.get(), Qt::MoveAction, 3, 0, {}));
    EXPECT_EQ(names(shown->taxes()), QStringList({"GST", "PST", "Exempt", "WHT"}));
    EXPECT_EQ(names(ZVBRTax::activeTaxes()), names(shown->taxes()));
    // After the drop, each tax's stored display order equals its new row, 0 through 3, Exempt
    // included.
    for (int i = 0; i < shown->taxes().size(); ++i)
        EXPECT_EQ(stored(shown->taxes()[i]->name())->displayOrder(), i);
}

TEST_F(TaxesPanelTest, APlainTaxIsEditedInPercent)
{
    auto shown = panel();
    shown->newTaxForSender();
    auto dialog = shown->taxDialog();
    ASSERT_TRUE(dialog);
    // A new tax opens as a sheet on the panel, in the plain form.
    EXPECT_EQ(dialog->mode(), ZVBRDialogController::ModeSheet);
    EXPECT_FALSE(dialog->isConsolidated());
    EXPECT_FALSE(dialog->tableView()) << "the plain form has no component list";
    dialog->nameTextField()->setText(QStringLiteral("HST"));
    dialog->rateTextField()->setText(QStringLiteral("13"));
    dialog->registrationTextField()->setText(QStringLiteral("123 456 789"));
    dialog->isCollectedCheckBox()->setChecked(true);
    dialog->compoundedCheckBox()->setChecked(true);
    EXPECT_EQ(dialog->currencyPopUp()->currentText(), "AUD") << "a new tax: the primary currency";
    TestSupport::saveScreenshot(dialog->window(), QStringLiteral("ZVBRTaxEditDialogController"));

    {
        ScriptedInteraction script;
        script.acknowledge();
        // "ten" is not a number, so saving must alert once, keep the sheet open and store nothing.
        dialog->rateTextField()->setText(QStringLiteral("ten"));
        dialog->saveAction();
        EXPECT_EQ(script.alerts().size(), 1);
        EXPECT_TRUE(dialog->isRunning()) << "a refused rate keeps the sheet open";
        EXPECT_FALSE(stored("HST"));
    }
    dialog->rateTextField()->setText(QStringLiteral("13"));
    dialog->saveAction();
    EXPECT_FALSE(dialog->isRunning());
    const auto hst = stored("HST");
    ASSERT_TRUE(hst);
    // 13 typed is stored as 13 / 100 = 0.13.
    EXPECT_EQ(hst->rate(), dec("0.13"));
    EXPECT_EQ(hst->registrationCode(), "123 456 789");
    EXPECT_TRUE(hst->isCollected());
    EXPECT_FALSE(hst->isPaid());
    EXPECT_TRUE(hst->compoundTax());
    EXPECT_TRUE(hst->active());
    EXPECT_EQ(hst->currencyCode(), "AUD");
    // The new tax gets the next display order, so it lists last.
    EXPECT_EQ(names(shown->taxes()).last(), "HST") << "a new tax goes to the end";
    EXPECT_TRUE(names(shown->taxes()).contains("HST"));

    // Reopened, it shows the percentage; a cancelled edit leaves the tax as it was.
    selectRow(shown->tableView(), int(names(shown->taxes()).indexOf("HST")));
    shown->tableControlAction(2);
    dialog = shown->taxDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->rateTextField()->text(), "13");
    dialog->rateTextField()->setText(QStringLiteral("15"));
    // takeRateField writes the field into the dialog's tax at once, so 15 becomes 0.15 before any
    // save; cancel must then undo this on both the stored record and the listed object.
    EXPECT_TRUE(dialog->takeRateField());
    EXPECT_EQ(dialog->tax()->rate(), dec("0.15"));
    dialog->isPaidCheckBox()->setChecked(true);
    dialog->cancelAction();
    EXPECT_EQ(stored("HST")->rate(), dec("0.13"));
    EXPECT_FALSE(stored("HST")->isPaid());
    EXPECT_EQ(dialog->tax()->rate(), dec("0.13")) << "the listed object is put back too";
}

// The rate reads every input form as every number field does ("%" being its unit); a form it
// cannot read whole is refused with the alert and leaves the rate.
TEST_F(TaxesPanelTest, TheRateReadsTheFormsEveryNumberFieldReads)
{
    // Each form is tried under its own default locale on a fresh panel with GST (0.1) selected for
    // editing.
    for (const NumberForm &form : numberForms()) {
        QLocale::setDefault(form.locale);
        auto shown = panel();
        selectRow(shown->tableView(), int(names(shown->taxes()).indexOf("GST")));
        shown->tableControlAction(2);
        auto dialog = shown->taxDialog();
        ASSERT_TRUE(dialog);
        // valueFor gives the percentage the form should read as, or nothing when it must be
        // refused.
        const auto read = form.valueFor(NumberUnit::Percent);
        ScriptedInteraction script;
        // Only a refused form raises an alert, so the acknowledgement is scripted only then.
        if (!read)
            script.acknowledge();
        dialog->rateTextField()->setText(QString::fromUtf8(form.typed));
        const std::string name = form.name("rateTextField");
        EXPECT_EQ(dialog->takeRateField(), read.has_value()) << name;
        // A readable form sets the rate to its percentage over 100 (12.5 would give 0.125); a
        // refused one leaves GST's 0.1.
        EXPECT_EQ(dialog->tax()->rate(), read ? *read / Decimal(100) : dec("0.1")) << name;
        EXPECT_EQ(script.alerts().size(), read ? 0 : 1) << name;
        dialog->cancelAction();
    }
}

// A rate with more decimals than a list shows (New York's 8.875 %): the lists round it to two
// decimals, its field shows all of it, and saving the sheet unchanged keeps the stored rate.
TEST_F(TaxesPanelTest, ListsRoundARateToTwoDecimalsAndItsFieldKeepsItWhole)
{
    // NYC holds 0.08875 and Fine 0.0123456789, both with more decimals than the list shows.
    const auto nyc = tax("NYC", "0.08875", true, false, false);
    tax("Fine", "0.0123456789", true, false, false);
    auto combined = std::make_shared<ZVBRTax>();
    combined->setName(QStringLiteral("State + NYC"));
    combined->setIsConsolidated(true);
    combined->setActive(true);
    // The consolidated tax has NYC as its single component, so its rate field is expected to show
    // NYC's 8.875.
    combined->addToConsolidatedTaxComponents(nyc.get());
    ASSERT_TRUE(combined->saveChanges());
    auto shown = panel();
    QAbstractItemModel *model = shown->tableView()->model();
    const int nycRow = int(names(shown->taxes()).indexOf("NYC"));
    const int fineRow = int(names(shown->taxes()).indexOf("Fine"));
    // 8.875% rounds to "8.88" and 1.23456789% to "1.23" in the list.
    EXPECT_EQ(model->data(model->index(nycRow, 5)).toString(), "8.88");
    EXPECT_EQ(model->data(model->index(fineRow, 5)).toString(), "1.23");
    EXPECT_EQ(TestSupport::figureProblems(model), QStringList());

    const struct
    {
        const char *name;
        const char *field;
        const char *rate;
    } cases[] = {{"NYC", "8.875", "0.08875"}, {"Fine", "1.23456789", "0.0123456789"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        selectRow(shown->tableView(), int(names(shown->taxes()).indexOf(QLatin1String(c.name))));
        shown->tableControlAction(2);
        auto dialog = shown->taxDialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->rateTextField()->text(), QLatin1String(c.field));
        dialog->registrationTextField()->setText(QStringLiteral("NY-1"));
        dialog->saveAction();
        EXPECT_FALSE(dialog->isRunning());
        EXPECT_EQ(stored(QLatin1String(c.name))->rate(), dec(c.rate)) << "saving again changed the rate";
        EXPECT_EQ(stored(QLatin1String(c.name))->registrationCode(), "NY-1");
    }

    // The consolidated sheet lists its components as the panel does.
    selectRow(shown->tableView(), int(names(shown->taxes()).indexOf("State + NYC")));
    shown->tableControlAction(2);
    auto dialog = shown->taxDialog();
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->isConsolidated());
    QAbstractItemModel *components = dialog->tableView()->model();
    // The component list rounds as the panel does (column 2 here), while the rate field keeps
    // every decimal.
    EXPECT_EQ(components->data(components->index(0, 2)).toString(), "8.88");
    EXPECT_EQ(dialog->rateTextField()->text(), "8.875");
    dialog->cancelAction();
}

TEST_F(TaxesPanelTest, AConsolidatedTaxIsMadeOfPlainTaxes)
{
    // A consolidated tax is saved first so the test can check it is left out of the components
    // offered.
    auto other = std::make_shared<ZVBRTax>();
    other->setName(QStringLiteral("Combined"));
    other->setIsConsolidated(true);
    other->setActive(true);
    EXPECT_TRUE(other->saveChanges());

    auto shown = panel();
    shown->newConsolidatedTaxForSender();
    auto dialog = shown->taxDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isConsolidated());
    EXPECT_FALSE(dialog->compoundedCheckBox()) << "the consolidated form";
    QStringList offered;
    for (QAction *action : dialog->addComponentMenu()->actions())
        offered << action->text();
    EXPECT_EQ(offered, QStringList({"Exempt", "GST", "PST", "WHT"})) << "no consolidated tax";

    // Triggers every menu action whose text matches; a name with no action does nothing.
    const auto add = [&](const char *name) {
        for (QAction *action : dialog->addComponentMenu()->actions()) {
            if (action->text() == QLatin1String(name))
                action->trigger();
        }
    };
    add("GST");
    EXPECT_EQ(dialog->rateTextField()->text(), "10");
    add("PST");
    // PST compounds on GST: 1.10 × 1.07 = 1.177, shown as 17.7.
    EXPECT_EQ(dialog->rateTextField()->text(), "17.7") << "PST compounds on GST";
    add("GST");
    // Adding GST a second time must leave the component list unchanged.
    EXPECT_EQ(names(dialog->tableData()), QStringList({"GST", "PST"})) << "no duplicate";
    dialog->nameTextField()->setText(QStringLiteral("GST + PST"));
    dialog->isCollectedCheckBox()->setChecked(true);
    TestSupport::saveScreenshot(dialog->window(), QStringLiteral("ZVBRTaxConsolidatedEditWindow"));

    dialog->tableView()->selectRow(0);
    // Removing row 0 (GST) leaves PST alone at 7; GST added again then goes after PST.
    dialog->tableControlAction(1);
    EXPECT_EQ(names(dialog->tableData()), QStringList({"PST"}));
    EXPECT_EQ(dialog->rateTextField()->text(), "7");
    add("GST");
    dialog->saveAction();

    const auto combined = stored("GST + PST");
    ASSERT_TRUE(combined);
    EXPECT_TRUE(combined->isConsolidated());
    // Components keep the order they were added in.
    EXPECT_EQ(names(combined->consolidatedTaxComponents()), QStringList({"PST", "GST"}));
    // With PST first there is nothing beneath it to compound on, so the rate is 0.07 + 0.10 =
    // 0.17.
    EXPECT_EQ(combined->rate(), dec("0.17")) << "PST first compounds on nothing";
}
