/*
 * Exercises the window-quoting preference panels through their controllers and checks what they
 * show and what ends up stored. The panels covered are Job Settings, the installation-systems list
 * with its editor dialog, the contract-exclusions table and the default-additional-items list.
 * Tests seed data through ZVBRLumafenHelper, the model classes or the product fixture, then create
 * a panel the way the preference hosts do, act as a user would, and read the stored data back. The
 * two settings panels are expected to keep edits in memory and write only when hidden or closed,
 * merging their changed keys over what another context stored meanwhile. The systems and
 * exclusions lists are expected to write on each action, and every refused write is expected to
 * raise exactly one alert.
 */
#include "SampleInAFile.h"
#include "RefusingStore.h"
#include "TestSupport.h"
#include "ProductFixture.h"

#include "DLPObjectContext.h"
#include "GWProductService.h"
#include "Json.h"
#include "MCUserDefaults+ZVKF.h"
#include "MCUserDefaults.h"
#include "NumberFields.h"
#include "Screenshots.h"
#include "ZVBRBidrellDialogController.h"
#include "ZVBRHelper.h"
#include "ZVBRLumafenContractExclusion.h"
#include "ZVBRLumafenContractExclusionPreferenceView.h"
#include "ZVBRLumafenDefaultAdditionalItemsViewController.h"
#include "ZVBRLumafenHelper.h"
#include "ZVBRLumafenInstallationSystem.h"
#include "ZVBRLumafenInstallationSystemEditViewController.h"
#include "ZVBRLumafenInstallationSystemSummaryViewController.h"
#include "ZVBRLumafenPreferenceViewController.h"
#include "ZVBRPreferenceItem.h"
#include "ZVBRProductGrouping.h"
#include "ZVBRProductService.h"
#include "ZVBRProductServiceSelectionDialogController.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QLocale>
#include <QTableView>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <functional>
#include <map>

namespace {

using H = ZVBRLumafenHelper;

// Fixture used by every test in this document. It adds helpers that open a panel as the hosts do,
// drive its fields, tables and pop-ups, seed groupings, and read back the stored window-quoting
// settings.
class LumafenPreferencePanelsTest : public ProductFixture
{
protected:
    void TearDown() override
    {
        // A closed dialog lets itself go on the next turn of the event loop: give it that
        // turn while the application is still whole.
        QCoreApplication::processEvents();
        // processEvents does not run DeferredDelete events, so they are sent explicitly. Without
        // this, deleteLater'd dialogs and panels would outlive the test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The base teardown runs last so it only begins after the deferred deletions above are
        // done.
        ProductFixture::TearDown();
    }

    // Made as the preference hosts make it: by its item in the window-quoting group.
    template<class Panel> std::shared_ptr<Panel> show(int width = 560, int height = 420)
    {
        // Stays empty unless an item in the first preference group names Panel's class.
        std::shared_ptr<Panel> panel;
        // The loop does not break, so when several items name the same class, the last match is
        // the one kept.
        for (const auto &item : H::preferenceItems().first()->childItems()) {
            if (item->viewControllerClassName()
                == QLatin1String(Panel::staticMetaObject.className()))
                panel = std::dynamic_pointer_cast<Panel>(item->createViewController());
        }
        // A missing item fails the test, but a default-constructed Panel is still returned so the
        // rest of the body runs without a null pointer.
        EXPECT_TRUE(panel) << Panel::staticMetaObject.className();
        if (!panel)
            panel = std::make_shared<Panel>();
        // A fixed size before showing keeps layouts, and the screenshots taken from them, the same
        // on every run.
        panel->view()->resize(width, height);
        panel->view()->show();
        return panel;
    }

    static QStringList titles(const QComboBox *popUp) { return TestSupport::itemTitles(popUp); }
    // Reads the display texts of one column top to bottom; column 0 is the name column in these
    // tables.
    static QStringList column(QTableView *table, int column = 0)
    {
        return TestSupport::columnTexts(table, column);
    }

    static void selectRows(QTableView *table, const QList<int> &rows)
    {
        // Clearing first makes the selection exactly the listed rows. An empty list therefore
        // leaves nothing selected.
        table->clearSelection();
        // Each row is selected through its column-0 index with the Rows flag, which selects the
        // whole row.
        for (int row : rows)
            table->selectionModel()->select(table->model()->index(row, 0),
                                            QItemSelectionModel::Select
                                                | QItemSelectionModel::Rows);
    }

    // Commits text without key events. The field is flagged modified before editingFinished is
    // emitted, the state a real edit would leave.
    static void type(QLineEdit *field, const QString &text)
    {
        field->setText(text);
        field->setModified(true);
        emit field->editingFinished();
    }

    // Makes and saves an active grouping. A failed save is reported but does not stop the test.
    std::shared_ptr<ZVBRProductGrouping> grouping(const char *name, qint64 order)
    {
        auto made = std::make_shared<ZVBRProductGrouping>();
        made->setName(QString::fromLatin1(name));
        // Pop-ups list groupings by this order, not by creation: Flyscreens (1) created before
        // Doors (0) still appears after it.
        made->setDisplayOrder(order);
        made->setActive(true);
        EXPECT_TRUE(made->saveChanges());
        return made;
    }

    // The whole window-quoting settings dictionary as currently stored.
    static QVariantMap stored() { return H::lumafenPreferenceData(); }

    // One of the two settings panels shown and edited by the user: "40" typed as the markup of
    // Job Settings, or the first default item removed. `meanwhile` runs between the two.
    std::shared_ptr<ZVBRAbstractPreferencePanel> showAndEdit(const char *panel,
                                                             const std::function<void()> &meanwhile = {})
    {
        // A const char* is compared by text here. Any name other than "Job Settings" opens the
        // default-items panel.
        if (panel == QLatin1String("Job Settings")) {
            auto jobSettings = show<ZVBRLumafenPreferenceViewController>();
            // Runs after the panel has loaded the stored settings but before the user's edit, so
            // whatever it writes happens while the panel is open.
            if (meanwhile)
                meanwhile();
            QLineEdit *markup = jobSettings->quoteMarkupPercentageTextField();
            // Focus, select-all, typed keys and Return drive the edit through the field's real key
            // path rather than through type().
            markup->setFocus();
            markup->selectAll();
            TestSupport::typeText(markup, QStringLiteral("40"));
            QTest::keyClick(markup, Qt::Key_Return);
            return jobSettings;
        }
        auto items = show<ZVBRLumafenDefaultAdditionalItemsViewController>(520, 360);
        if (meanwhile)
            meanwhile();
        // Removes the first default item so that panel has a change of its own to write.
        selectRows(items->tableView(), {0});
        items->tableControlAction(ZVBRLumafenDefaultAdditionalItemsViewController::RemoveSegment);
        return items;
    }
};

// ---- Job settings

TEST_F(LumafenPreferencePanelsTest, JobSettingsShowTheStoredChoicesAndWriteEditsWhenThePanelGoes)
{
    // The two products made with 3 are expected in the service pop-ups and the two without it in
    // the product pop-ups, as the checks below show.
    const auto extrusion = makeProduct(QStringLiteral("Extrusion"));
    const auto glass = makeProduct(QStringLiteral("Float glass"));
    const auto fitting = makeProduct(QStringLiteral("Frame fitting"), 3);
    const auto labour = makeProduct(QStringLiteral("Workshop labour"), 3);
    const auto flyscreens = grouping("Flyscreens", 1);
    grouping("Doors", 0);
    // The markup is stored as a fraction: 0.35 is expected to show as "35".
    ASSERT_TRUE(H::setLumafenPreferenceData(
        {{H::QuoteMarkupPercentageKey, toVariant(D("0.35"))},
         {H::MinimumFrameInstallationValueKey, 200},
         {H::AluminiumProductKey, extrusion->productServiceID()},
         {H::FrameInstallationRateServiceKey, fitting->productServiceID()},
         {H::FlyscreenProductGroupingIDKey, *flyscreens->groupingID()},
         {H::DefaultProductIDsKey, QVariantList {glass->productServiceID()}}}));

    // A taller view, so all the pop-ups fit for the screenshot.
    auto panel = show<ZVBRLumafenPreferenceViewController>(560, 640);
    EXPECT_EQ(panel->title(), QStringLiteral("Job Settings"));
    EXPECT_EQ(panel->quoteMarkupPercentageTextField()->text(), QStringLiteral("35"))
        << "shown as a percentage";
    // The minimum is shown as money: the stored 200 reads "$200.00".
    EXPECT_EQ(panel->minimumFrameInstallationTextField()->text(), QStringLiteral("$200.00"));
    auto *aluminium = panel->popUpForKey(H::AluminiumProductKey);
    auto *hardware = panel->popUpForKey(H::HardwareProductKey);
    auto *frame = panel->popUpForKey(H::FrameInstallationRateServiceKey);
    auto *factory = panel->popUpForKey(H::FactoryLabourRateServiceKey);
    EXPECT_EQ(aluminium->currentText(), QStringLiteral("Extrusion"));
    // Keys that are not stored show the placeholder entry at index 0.
    EXPECT_EQ(hardware->currentText(), QStringLiteral("No product selected..."));
    EXPECT_EQ(frame->currentText(), QStringLiteral("Frame fitting"));
    EXPECT_EQ(factory->currentText(), QStringLiteral("No service selected..."));
    EXPECT_FALSE(titles(aluminium).contains(QStringLiteral("Workshop labour"))) << "products only";
    EXPECT_TRUE(titles(aluminium).contains(QStringLiteral("Float glass")));
    EXPECT_FALSE(titles(factory).contains(QStringLiteral("Float glass"))) << "services only";
    EXPECT_TRUE(titles(factory).contains(QStringLiteral("Workshop labour")));
    // The list is "None", an empty separator entry, then active groupings by display order.
    EXPECT_EQ(titles(panel->flyscreenProductGroupingPopUp()),
              QStringList({"None", "", "Doors", "Flyscreens"}));
    EXPECT_EQ(panel->flyscreenProductGroupingPopUp()->currentText(), QStringLiteral("Flyscreens"));
    TestSupport::saveScreenshot(panel->view(),
                                QStringLiteral("ZVBRLumafenPreferenceViewController"));

    // Each pop-up change below is reported to the panel through popUpDidChange right after its
    // index is set.
    type(panel->quoteMarkupPercentageTextField(), QStringLiteral("25"));
    type(panel->minimumFrameInstallationTextField(), QString());
    hardware->setCurrentIndex(hardware->findText(QStringLiteral("Float glass")));
    panel->popUpDidChange(hardware);
    factory->setCurrentIndex(factory->findText(QStringLiteral("Workshop labour")));
    panel->popUpDidChange(factory);
    // Index 0 is the placeholder, which unsets the frame-installation service.
    frame->setCurrentIndex(0);
    panel->popUpDidChange(frame);
    panel->flyscreenProductGroupingPopUp()->setCurrentIndex(0);
    panel->popUpDidChange(panel->flyscreenProductGroupingPopUp());
    // Still the seeded 0.35: edits stay in the panel until it is hidden.
    EXPECT_EQ(stored().value(H::QuoteMarkupPercentageKey), toVariant(D("0.35")))
        << "nothing is written while the panel is shown";

    // Hiding the view is what writes the edits; the typed 25 is stored as 0.25.
    panel->view()->hide();
    const QVariantMap after = stored();
    EXPECT_EQ(decimalFromVariant(after.value(H::QuoteMarkupPercentageKey)), D("0.25"))
        << "a fraction of one";
    // An empty minimum removes its key; an empty markup (see the next test) stores 0 instead.
    EXPECT_FALSE(after.contains(H::MinimumFrameInstallationValueKey))
        << "an empty minimum is removed";
    EXPECT_EQ(after.value(H::HardwareProductKey), glass->productServiceID());
    EXPECT_EQ(after.value(H::FactoryLabourRateServiceKey), labour->productServiceID());
    EXPECT_FALSE(after.contains(H::FrameInstallationRateServiceKey))
        << "the placeholder removes the key";
    EXPECT_FALSE(after.contains(H::FlyscreenProductGroupingIDKey)) << "\"None\" removes the key";
    EXPECT_EQ(after.value(H::AluminiumProductKey), extrusion->productServiceID()) << "untouched";
    EXPECT_EQ(after.value(H::DefaultProductIDsKey).toList(),
              QVariantList {glass->productServiceID()})
        << "the default items pass through";
    // The helper's getter reads the same stored fraction.
    EXPECT_EQ(H::quoteMarkupPercentage(), D("0.25"));
}

TEST_F(LumafenPreferencePanelsTest, JobSettingsKeepStaleChoicesAndRefuseTextThatIsNoNumber)
{
    // Stored settings point at a product deleted below and at a grouping retired below.
    const auto gone = makeProduct(QStringLiteral("Old extrusion"));
    const QVariant goneID = gone->productServiceID();
    auto retired = grouping("Old screens", 0);
    ASSERT_TRUE(
        H::setLumafenPreferenceData({{H::AluminiumProductKey, goneID},
                                     {H::FlyscreenProductGroupingIDKey, *retired->groupingID()},
                                     {H::MinimumFrameInstallationValueKey, 150}}));
    db->context().deleteObject(gone->productService());
    ASSERT_TRUE(save());
    retired->setActive(false);
    ASSERT_TRUE(retired->saveChanges());

    auto panel = show<ZVBRLumafenPreferenceViewController>();
    // The deleted product cannot be shown, so the pop-up falls back to the placeholder at index 0.
    EXPECT_EQ(panel->popUpForKey(H::AluminiumProductKey)->currentIndex(), 0);
    // A retired grouping is not offered, so "None" is shown instead.
    EXPECT_EQ(panel->flyscreenProductGroupingPopUp()->currentText(), QStringLiteral("None"));
    EXPECT_EQ(panel->quoteMarkupPercentageTextField()->text(), QStringLiteral("0"))
        << "no markup shows 0";

    // Text that is not a number is rejected, and the field shows the stored $150.00 again.
    type(panel->minimumFrameInstallationTextField(), QStringLiteral("lots"));
    EXPECT_EQ(panel->minimumFrameInstallationTextField()->text(), QStringLiteral("$150.00"))
        << "the stored value shows again";
    // A trailing percent sign is accepted. The following "abc" is rejected and the field goes back
    // to 12.5.
    type(panel->quoteMarkupPercentageTextField(), QStringLiteral("12.5 %"));
    type(panel->quoteMarkupPercentageTextField(), QStringLiteral("abc"));
    EXPECT_EQ(panel->quoteMarkupPercentageTextField()->text(), QStringLiteral("12.5"));
    panel->view()->hide();

    const QVariantMap after = stored();
    // Nothing is written for a pop-up the user did not change, so the stale ID and the retired
    // grouping survive the write.
    EXPECT_EQ(after.value(H::AluminiumProductKey), goneID)
        << "a stale ID stays until the user chooses";
    EXPECT_EQ(after.value(H::FlyscreenProductGroupingIDKey).toLongLong(), *retired->groupingID());
    EXPECT_EQ(decimalFromVariant(after.value(H::MinimumFrameInstallationValueKey)), D("150"));
    // 12.5 percent is stored as 0.125.
    EXPECT_EQ(decimalFromVariant(after.value(H::QuoteMarkupPercentageKey)), D("0.125"));

    // A second panel, showing that an emptied markup is stored as 0 rather than removed.
    auto again = show<ZVBRLumafenPreferenceViewController>();
    type(again->quoteMarkupPercentageTextField(), QString());
    again->view()->hide();
    EXPECT_TRUE(stored().contains(H::QuoteMarkupPercentageKey)) << "an empty markup stores 0";
    EXPECT_EQ(H::quoteMarkupPercentage(), D("0"));
}

TEST_F(LumafenPreferencePanelsTest, JobSettingsTakeNumbersReadWholeAndALeadingPoint)
{
    // Text read whole is stored, a leading point included; any other text leaves the stored
    // value and shows it again.
    ASSERT_TRUE(H::setLumafenPreferenceData({{H::QuoteMarkupPercentageKey, toVariant(D("0.35"))},
                                             {H::MinimumFrameInstallationValueKey, 150}}));
    // Each row gives what is typed into both fields and the stored values expected after hiding.
    // ".75" is accepted as 0.75, so the markup becomes 0.75 % (0.0075) and the minimum 0.75; every
    // other row is rejected and leaves 0.35 and 150.
    const struct
    {
        const char *typed;
        const char *markup;  // stored, a fraction
        const char *minimum; // stored
    } cases[] = {
        {".75", "0.0075", "0.75"},
        {"10k", "0.35", "150"},
        {"1o0", "0.35", "150"},
        {"12-3", "0.35", "150"},
        {"5-", "0.35", "150"},
        {",5", "0.35", "150"},
    };
    // Settings are reseeded for each row and a fresh panel is shown, so a rejected row compares
    // against 0.35 and 150 rather than the previous row's result.
    for (const auto &c : cases) {
        ASSERT_TRUE(H::setLumafenPreferenceData({{H::QuoteMarkupPercentageKey, toVariant(D("0.35"))},
                                                 {H::MinimumFrameInstallationValueKey, 150}}));
        auto panel = show<ZVBRLumafenPreferenceViewController>();
        type(panel->quoteMarkupPercentageTextField(), QString::fromLatin1(c.typed));
        type(panel->minimumFrameInstallationTextField(), QString::fromLatin1(c.typed));
        panel->view()->hide();
        const QVariantMap after = stored();
        EXPECT_EQ(decimalFromVariant(after.value(H::QuoteMarkupPercentageKey)), D(c.markup))
            << c.typed;
        EXPECT_EQ(decimalFromVariant(after.value(H::MinimumFrameInstallationValueKey)),
                  D(c.minimum))
            << c.typed;
    }
}

TEST_F(LumafenPreferencePanelsTest, JobSettingsReadNumbersAsTheLocaleWritesThem)
{
    // "1.500" is fifteen hundred in German, never 1.5; "1e5" is no number; "%" is the markup's.
    for (const NumberForm &form : numberForms()) {
        // Sets the process-wide default locale that later QLocale() objects use, so the panel
        // reads and shows numbers in this form.
        QLocale::setDefault(form.locale);
        auto panel = show<ZVBRLumafenPreferenceViewController>();
        // Checks the markup field against the locale form. The reader converts the stored fraction
        // back to a percentage: 0.35 becomes 35.
        expectFieldReadsForm(
            panel->quoteMarkupPercentageTextField(), NumberUnit::Percent, form, type,
            [&] {
                const auto fraction = decimalFromVariant(panel->preferenceData().value(H::QuoteMarkupPercentageKey));
                // With no markup stored, nullopt is passed on rather than a product of nothing.
                return fraction ? std::optional(*fraction * Decimal(100)) : std::nullopt;
            },
            form.name("quoteMarkupPercentageTextField"));
        // The minimum is checked against the same form read as money, and compared without
        // scaling.
        expectFieldReadsForm(
            panel->minimumFrameInstallationTextField(), NumberUnit::Money, form, type,
            [&] { return decimalFromVariant(panel->preferenceData().value(H::MinimumFrameInstallationValueKey)); },
            form.name("minimumFrameInstallationTextField"));
        // What the fields show they read back as the same values.
        const QVariantMap before = panel->preferenceData();
        // Retyping exactly what each field shows must leave the panel's data unchanged, so the
        // shown text and the parsed value agree in this locale.
        type(panel->quoteMarkupPercentageTextField(), panel->quoteMarkupPercentageTextField()->text());
        type(panel->minimumFrameInstallationTextField(),
             panel->minimumFrameInstallationTextField()->text());
        EXPECT_EQ(panel->preferenceData(), before) << form.name("the panel");
        panel->view()->hide();
    }
}

// Two products named "Twin": the pop-up shows the stored one, not the first of its name.
TEST_F(LumafenPreferencePanelsTest, JobSettingsShowTheStoredProductAmongProductsOfOneName)
{
    // Two products share one name, so matching by text alone cannot tell them apart.
    const auto first = makeProduct(QStringLiteral("Twin"));
    const auto second = makeProduct(QStringLiteral("Twin"));
    // The second-made product is tried first, so a pop-up that picks the first entry of the name
    // fails that pass.
    for (const auto &stored : {second, first}) {
        ASSERT_TRUE(
            H::setLumafenPreferenceData({{H::GlassSupplyProductKey, stored->productServiceID()}}));
        auto panel = show<ZVBRLumafenPreferenceViewController>();
        auto *popUp = panel->popUpForKey(H::GlassSupplyProductKey);
        EXPECT_EQ(popUp->currentText(), QStringLiteral("Twin"));
        // The pop-up's item data holds the product ID, which tells the two "Twin" entries apart.
        EXPECT_EQ(popUp->currentData().toLongLong(), stored->productServiceID().toLongLong());
    }
    auto panel = show<ZVBRLumafenPreferenceViewController>();
    // An unknown key has no pop-up.
    EXPECT_EQ(panel->popUpForKey(QStringLiteral("unknown")), nullptr);
    // Passing nullptr must be tolerated; the test only needs it to return.
    panel->popUpDidChange(nullptr);
}

// ---- Installation systems

TEST_F(LumafenPreferencePanelsTest, SystemsAreAddedEditedAndRetiredFromTheList)
{
    // No systems exist yet, so the list starts empty.
    auto panel = show<ZVBRLumafenInstallationSystemSummaryViewController>(520, 360);
    EXPECT_EQ(panel->title(), QStringLiteral("Systems & Ratings"));
    EXPECT_TRUE(panel->tableData().isEmpty());

    // Add stores a new system before the editor opens, as the check on its ID shows.
    panel->tableControlAction(ZVBRLumafenInstallationSystemSummaryViewController::AddSegment);
    auto dialog = std::dynamic_pointer_cast<ZVBRBidrellDialogController>(panel->editorDialog());
    ASSERT_TRUE(dialog);
    auto editor = std::dynamic_pointer_cast<ZVBRLumafenInstallationSystemEditViewController>(
        dialog->currentViewController());
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->installationSystem()->installationSystemID().has_value())
        << "stored at once";
    EXPECT_EQ(editor->nameTextField()->text(), QStringLiteral("New Notes"));
    // Pop-up entries: two kinds, an empty separator, then two ratings.
    EXPECT_EQ(titles(editor->systemTypePopUp()),
              QStringList({"Framing", "Glazing", "", "Bushfire Attack Level", "Energy Rating"}));
    EXPECT_EQ(editor->systemTypePopUp()->currentText(), QStringLiteral("Framing"));
    // The dialog has a single page, so only its success button is offered.
    EXPECT_TRUE(dialog->backButton()->isHidden()) << "one page: Done only";
    // Done closes the editor, and the list reloads from the store.
    dialog->successButtonAction();
    EXPECT_EQ(column(panel->tableView()), QStringList({"New Notes"}));
    EXPECT_EQ(column(panel->tableView(), 1), QStringList({"Framing"}));

    panel->tableControlAction(ZVBRLumafenInstallationSystemSummaryViewController::AddSegment);
    dialog = std::dynamic_pointer_cast<ZVBRBidrellDialogController>(panel->editorDialog());
    editor = std::dynamic_pointer_cast<ZVBRLumafenInstallationSystemEditViewController>(
        dialog->currentViewController());
    editor->nameTextField()->setText(QStringLiteral("Argon double glazing"));
    editor->systemTypePopUp()->setCurrentIndex(
        editor->systemTypePopUp()->findText(QStringLiteral("Glazing")));
    editor->generalNotesTextView()->setHtml(QStringLiteral("<p>Low-E <b>coated</b> units</p>"));
    TestSupport::saveScreenshot(dialog->window(),
                                QStringLiteral("ZVBRLumafenInstallationSystemEditViewController"));
    dialog->successButtonAction();
    // Rows sort by name, so "Argon double glazing" comes before "New Notes" even though it was
    // added second.
    EXPECT_EQ(column(panel->tableView()), QStringList({"Argon double glazing", "New Notes"}))
        << "by name";
    EXPECT_EQ(column(panel->tableView(), 1), QStringList({"Glazing", "Framing"}));
    const auto glazing = panel->tableData().first();
    // The stored type is the lowercase code, not the shown title.
    EXPECT_EQ(glazing->typeCode(), QStringLiteral("glazing"));
    ASSERT_TRUE(glazing->generalNotes());
    // The notes are stored as a document fragment, so only its plain text is compared and the bold
    // markup is ignored.
    EXPECT_TRUE(
        glazing->generalNotes()->toPlainText().contains(QStringLiteral("Low-E coated units")));

    // Editing shows the stored values and re-sorts the list.
    selectRows(panel->tableView(), {1});
    panel->tableControlAction(ZVBRLumafenInstallationSystemSummaryViewController::EditSegment);
    dialog = std::dynamic_pointer_cast<ZVBRBidrellDialogController>(panel->editorDialog());
    editor = std::dynamic_pointer_cast<ZVBRLumafenInstallationSystemEditViewController>(
        dialog->currentViewController());
    EXPECT_EQ(editor->nameTextField()->text(), QStringLiteral("New Notes"));
    editor->nameTextField()->setText(QStringLiteral("Aluminium sliding frame"));
    dialog->successButtonAction();
    // The rename re-sorts the list: "Aluminium" now comes before "Argon".
    EXPECT_EQ(column(panel->tableView()),
              QStringList({"Aluminium sliding frame", "Argon double glazing"}));
    TestSupport::saveScreenshot(
        panel->view(), QStringLiteral("ZVBRLumafenInstallationSystemSummaryViewController"));

    // Remove retires every selected row; the records stay stored.
    selectRows(panel->tableView(), {0, 1});
    // Remove deactivates the selected systems rather than deleting them: two remain stored and
    // none is active.
    panel->tableControlAction(ZVBRLumafenInstallationSystemSummaryViewController::RemoveSegment);
    EXPECT_TRUE(panel->tableData().isEmpty());
    EXPECT_EQ(ZVBRLumafenInstallationSystem::allInstallationSystems().size(), 2);
    EXPECT_TRUE(ZVBRLumafenInstallationSystem::activeInstallationSystems().isEmpty());
}

// Two users edit one record: the other saves one field while this user's editor or list shows
// the record as read before; this user's Done or cell edit writes only what they changed.
// Done while the database cannot take the write (its disk full): the user is told, and the
// editor stays open with what was typed, so that Done stores it once there is room.
TEST_F(LumafenPreferencePanelsTest, ASystemSaveTheDatabaseRefusesIsToldAndKeepsTheEditorOpen)
{
    // On backends other than Postgres, the fixture's database is reopened with reopenSampleInAFile
    // before refusals are set up.
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin);

    auto panel = show<ZVBRLumafenInstallationSystemSummaryViewController>(520, 360);
    panel->tableControlAction(ZVBRLumafenInstallationSystemSummaryViewController::AddSegment);
    auto dialog = std::dynamic_pointer_cast<ZVBRBidrellDialogController>(panel->editorDialog());
    ASSERT_TRUE(dialog);
    auto editor = std::dynamic_pointer_cast<ZVBRLumafenInstallationSystemEditViewController>(
        dialog->currentViewController());
    ASSERT_TRUE(editor);
    const QString name = QStringLiteral("Verre feuilleté 安全");
    QLineEdit *field = editor->nameTextField();
    field->setFocus();
    field->selectAll();
    // The non-ASCII name is typed key by key, so it reaches the field the way a user's input
    // would.
    TestSupport::typeText(field, name);
    interaction->acknowledge();
    {
        // The refusal lasts only for this scope. Its destructor lifts it, which is why the second
        // click below can save.
        RefusingStore refusing(db->context());
        ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
        dialog->successButton()->click();
    }
    ASSERT_EQ(interaction->alerts().size(), 1) << "the user is told";
    EXPECT_EQ(interaction->alerts().at(0).alert.informativeText,
              QStringLiteral("The installation system could not be saved."));
    // The dialog stays open after the refused save, still holding the typed name.
    EXPECT_TRUE(dialog->isRunning()) << "what was typed is not lost";
    EXPECT_EQ(field->text(), name);
    // Returns an empty string unless exactly one system is stored, so a refused save that left a
    // second record would also fail the check.
    const auto storedName = [] {
        const auto all = ZVBRLumafenInstallationSystem::allInstallationSystems();
        return all.size() == 1 ? all.first()->name() : QString();
    };
    // The store still has the name Add gave the system.
    EXPECT_EQ(storedName(), QStringLiteral("New Notes"));

    // The same dialog, retried once writes are accepted again, stores the typed name and closes.
    dialog->successButton()->click();
    EXPECT_FALSE(dialog->isRunning());
    EXPECT_EQ(storedName(), name);
    EXPECT_EQ(column(panel->tableView()), QStringList({name}));
}

// The systems and exclusions lists write as the user acts. A write the database refuses (its
// disk full) is told, and the list shows what is stored.
TEST_F(LumafenPreferencePanelsTest, ListActionsTheDatabaseRefusesAreToldAndTheListShowsWhatIsStored)
{
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin);
    // One system and one exclusion are stored before the refused actions are tried.
    ZVBRLumafenInstallationSystem system;
    system.setName(QStringLiteral("Timber frame"));
    system.setTypeCode(QStringLiteral("framing"));
    system.setActive(true);
    ASSERT_TRUE(system.saveChanges());
    ZVBRLumafenContractExclusion exclusion;
    exclusion.setName(QStringLiteral("Site cleaning"));
    exclusion.setActive(true);
    ASSERT_TRUE(exclusion.saveChanges());

    // Each case is one list action attempted while writes are refused, along with the names the
    // list must show afterwards: the stored state, not the attempted one.
    const struct
    {
        const char *name;
        bool exclusions;
        std::function<void(ViewController &panel, QTableView *table)> act;
        QStringList stored;
    } cases[] = {
        {"remove a system", false,
         [](ViewController &panel, QTableView *table) {
             table->selectRow(0);
             // The cast matches the panel type the loop shows for cases whose exclusions flag is
             // false.
             static_cast<ZVBRLumafenInstallationSystemSummaryViewController &>(panel).tableControlAction(
                 ZVBRLumafenInstallationSystemSummaryViewController::RemoveSegment);
         },
         {"Timber frame"}},
        {"add an exclusion", true,
         [](ViewController &panel, QTableView *) {
             static_cast<ZVBRLumafenContractExclusionPreferenceView &>(panel).tableControlAction(
                 ZVBRLumafenContractExclusionPreferenceView::AddSegment);
         },
         {"Site cleaning"}},
        {"rename an exclusion", true,
         [](ViewController &, QTableView *table) {
             // The rename goes straight through the model's setData, the call an edited cell ends
             // in.
             table->model()->setData(table->model()->index(0, 0), QStringLiteral("Skip hire"), Qt::EditRole);
         },
         {"Site cleaning"}},
        {"remove an exclusion", true,
         [](ViewController &panel, QTableView *table) {
             table->selectRow(0);
             static_cast<ZVBRLumafenContractExclusionPreferenceView &>(panel).tableControlAction(
                 ZVBRLumafenContractExclusionPreferenceView::RemoveSegment);
         },
         {"Site cleaning"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<ViewController> panel;
        QTableView *table = nullptr;
        if (c.exclusions) {
            auto shown = show<ZVBRLumafenContractExclusionPreferenceView>(520, 360);
            table = shown->tableView();
            panel = shown;
        } else {
            auto shown = show<ZVBRLumafenInstallationSystemSummaryViewController>(520, 360);
            table = shown->tableView();
            panel = shown;
        }
        // Alerts accumulate across cases, so each case counts from what was already recorded.
        const int told = int(interaction->alerts().size());
        interaction->acknowledge();
        {
            RefusingStore refusing(db->context());
            ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            // The action runs inside the refusing scope so that its write is the one refused.
            c.act(*panel, table);
        }
        ASSERT_EQ(interaction->alerts().size(), told + 1) << "the user is told";
        EXPECT_EQ(interaction->alerts().last().alert.informativeText, QStringLiteral("The change could not be saved."));
        EXPECT_EQ(column(table), c.stored);
        // No pending change is left in the context that a later successful save could carry to the
        // store.
        EXPECT_FALSE(db->context().hasChanges()) << "nothing is left to go with a later save";
    }
    // After all cases the system is still stored and still active.
    ASSERT_EQ(ZVBRLumafenInstallationSystem::allInstallationSystems().size(), 1);
    EXPECT_TRUE(ZVBRLumafenInstallationSystem::allInstallationSystems().first()->active());
    // The exclusion is still the only active one, under its old name.
    const auto exclusions = ZVBRLumafenContractExclusion::activeExclusions();
    ASSERT_EQ(exclusions.size(), 1);
    EXPECT_EQ(exclusions.first()->name(), QStringLiteral("Site cleaning"));
}

TEST_F(LumafenPreferencePanelsTest, EditsKeepWhatAnotherUserSavedOfTheRecordMeanwhile)
{
    ZVBRLumafenInstallationSystem stored;
    stored.setName(QStringLiteral("Timber frame"));
    stored.setTypeCode(QStringLiteral("framing"));
    stored.setActive(true);
    stored.setGeneralNotes(QTextDocumentFragment::fromHtml(QStringLiteral("<p>Pine</p>")));
    ASSERT_TRUE(stored.saveChanges());
    // Records live in a dictionary under InstallationSystemDataKey, keyed by the ID as a decimal
    // string.
    const QString id = QString::number(*stored.installationSystemID());

    auto panel = show<ZVBRLumafenInstallationSystemSummaryViewController>(520, 360);
    ASSERT_EQ(panel->tableData().size(), 1);
    selectRows(panel->tableView(), {0});
    panel->tableControlAction(ZVBRLumafenInstallationSystemSummaryViewController::EditSegment);
    auto dialog = std::dynamic_pointer_cast<ZVBRBidrellDialogController>(panel->editorDialog());
    ASSERT_TRUE(dialog);
    auto editor = std::dynamic_pointer_cast<ZVBRLumafenInstallationSystemEditViewController>(
        dialog->currentViewController());
    ASSERT_TRUE(editor);

    // A second context on the same database plays the other user, writing straight into the stored
    // dictionary.
    auto other = db->openAnotherContext();
    ASSERT_TRUE(other);
    const QString key
        = QString::fromLatin1(ZVBRLumafenInstallationSystem::InstallationSystemDataKey);
    QVariantMap all = other->userDefaults().dictionaryForKey(key);
    QVariantMap theirs = all.value(id).toMap();
    ASSERT_FALSE(theirs.isEmpty());
    const QString theirNotes = QStringLiteral("<p>Treated hardwood</p>");
    // The other user changes only the notes while this user's editor still holds the notes it read
    // earlier.
    theirs.insert(QStringLiteral("generalNotesHTMLString"), theirNotes);
    all.insert(id, theirs);
    ASSERT_TRUE(other->userDefaults().setDictionary(all, key));

    editor->nameTextField()->setFocus();
    editor->nameTextField()->selectAll();
    // This user changes only the name.
    QTest::keyClicks(editor->nameTextField(), QStringLiteral("Hardwood frame"));
    dialog->successButtonAction();
    const QVariantMap now = ZVBRHelper::mcUserDefaults()->dictionaryForKey(key).value(id).toMap();
    // Done stores this user's name and keeps the other user's notes, so only changed fields are
    // written.
    EXPECT_EQ(now.value(QStringLiteral("name")).toString(), QStringLiteral("Hardwood frame"));
    EXPECT_EQ(now.value(QStringLiteral("generalNotesHTMLString")).toString(), theirNotes);

    // The exclusions list: the other user maps the exclusion to a grouping; this user renames it.
    const auto doors = grouping("Doors", 0);
    auto exclusions = show<ZVBRLumafenContractExclusionPreferenceView>(520, 360);
    // Add stores a new exclusion, so it has an ID the other context can find.
    exclusions->tableControlAction(ZVBRLumafenContractExclusionPreferenceView::AddSegment);
    ASSERT_EQ(exclusions->numberOfRowsInTableView(), 1);
    const QString exclusionID = QString::number(*exclusions->tableData().at(0)->exclusionID());
    const QString exclusionsKey
        = QString::fromLatin1(ZVBRLumafenContractExclusion::ContractExclusionDataKey);
    QVariantMap allExclusions = other->userDefaults().dictionaryForKey(exclusionsKey);
    QVariantMap mapped = allExclusions.value(exclusionID).toMap();
    // The other user maps the exclusion to Doors while this user's table still shows it unmapped.
    mapped.insert(QStringLiteral("productGroupingID"), *doors->groupingID());
    allExclusions.insert(exclusionID, mapped);
    ASSERT_TRUE(other->userDefaults().setDictionary(allExclusions, exclusionsKey));
    QAbstractItemModel *model = exclusions->tableView()->model();
    // This user's rename must not write back the mapping the table read earlier.
    ASSERT_TRUE(model->setData(model->index(0, 0), QStringLiteral("Site cleaning"), Qt::EditRole));
    const auto renamed = ZVBRLumafenContractExclusion::exclusionWithID(exclusionID.toLongLong());
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->name(), QStringLiteral("Site cleaning"));
    // The mapping saved by the other context survives the rename.
    EXPECT_EQ(renamed->productGroupingID(), doors->groupingID());
}

TEST_F(LumafenPreferencePanelsTest, SystemActionsNeedASelectionAndAnUnknownKindBecomesFraming)
{
    auto odd = std::make_shared<ZVBRLumafenInstallationSystem>();
    odd->setName(QStringLiteral("Odd"));
    // A type code the editor's pop-up does not offer.
    odd->setTypeCode(QStringLiteral("skylight"));
    odd->setActive(true);
    ASSERT_TRUE(odd->saveChanges());

    auto panel = show<ZVBRLumafenInstallationSystemSummaryViewController>(520, 360);
    // The list shows an unknown code as it is stored.
    EXPECT_EQ(column(panel->tableView(), 1), QStringList({"skylight"}))
        << "an unknown kind shows its code";
    // Remove, Edit and an undefined segment (7) with no row selected are all expected to do
    // nothing, opening no dialog and removing no row.
    panel->tableControlAction(ZVBRLumafenInstallationSystemSummaryViewController::RemoveSegment);
    panel->tableControlAction(ZVBRLumafenInstallationSystemSummaryViewController::EditSegment);
    panel->tableControlAction(7);
    EXPECT_FALSE(panel->editorDialog()) << "nothing without a selection";
    EXPECT_EQ(panel->tableData().size(), 1);

    selectRows(panel->tableView(), {0});
    panel->tableControlAction(ZVBRLumafenInstallationSystemSummaryViewController::EditSegment);
    auto dialog = std::dynamic_pointer_cast<ZVBRBidrellDialogController>(panel->editorDialog());
    ASSERT_TRUE(dialog);
    auto editor = std::dynamic_pointer_cast<ZVBRLumafenInstallationSystemEditViewController>(
        dialog->currentViewController());
    // The editor shows an unknown kind as Framing, and Done then stores "framing".
    EXPECT_EQ(editor->systemTypePopUp()->currentText(), QStringLiteral("Framing"));
    dialog->successButtonAction();
    EXPECT_EQ(ZVBRLumafenInstallationSystem::installationSystemWithID(*odd->installationSystemID())
                  ->typeCode(),
              QStringLiteral("framing"));

    // A new system closed without Done is stored and listed all the same.
    panel->tableControlAction(ZVBRLumafenInstallationSystemSummaryViewController::AddSegment);
    panel->editorDialog()->close();
    EXPECT_EQ(column(panel->tableView()), QStringList({"New Notes", "Odd"}));
}

// ---- Contract exclusions

TEST_F(LumafenPreferencePanelsTest, ExclusionsAreNamedAndMappedInTheTable)
{
    const auto doors = grouping("Doors", 0);
    const auto screens = grouping("Flyscreens", 1);
    auto panel = show<ZVBRLumafenContractExclusionPreferenceView>(520, 360);
    EXPECT_EQ(panel->title(), QStringLiteral("Contract Exclusions"));
    // "None", an empty separator, then groupings by display order.
    EXPECT_EQ(panel->groupingPopUpTitles(), QStringList({"None", "", "Doors", "Flyscreens"}));

    // Add stores a new exclusion with a default name.
    panel->tableControlAction(ZVBRLumafenContractExclusionPreferenceView::AddSegment);
    QAbstractItemModel *model = panel->tableView()->model();
    ASSERT_TRUE(
        model->setData(model->index(0, 0), QStringLiteral("Removal of old frames"), Qt::EditRole));
    // The second Add's default name sorts first: "New Exclusion" before "Removal of old frames".
    panel->tableControlAction(ZVBRLumafenContractExclusionPreferenceView::AddSegment);
    EXPECT_EQ(column(panel->tableView()), QStringList({"New Exclusion", "Removal of old frames"}))
        << "a new exclusion takes its place by name";
    // Renaming the top row to "Site cleaning" moves it after "Removal of old frames" at once.
    ASSERT_TRUE(model->setData(model->index(0, 0), QStringLiteral("Site cleaning"), Qt::EditRole));
    EXPECT_EQ(column(panel->tableView()), QStringList({"Removal of old frames", "Site cleaning"}))
        << "renaming re-sorts at once";

    // Column 1 takes the pop-up index: 0 None, 1 separator, 2 Doors, 3 Flyscreens. Index 3
    // therefore maps row 1 to Flyscreens.
    ASSERT_TRUE(model->setData(model->index(1, 1), 3, Qt::EditRole));
    EXPECT_EQ(column(panel->tableView(), 1), QStringList({"None", "Flyscreens"}));
    const auto stored
        = ZVBRLumafenContractExclusion::exclusionWithID(*panel->tableData().at(1)->exclusionID());
    EXPECT_EQ(stored->productGroupingID(), screens->groupingID()) << "saved at once";
    // Index 2 maps row 0 to Doors.
    ASSERT_TRUE(model->setData(model->index(0, 1), 2, Qt::EditRole));
    EXPECT_EQ(panel->tableData().at(0)->productGroupingID(), doors->groupingID());
    TestSupport::saveScreenshot(panel->view(),
                                QStringLiteral("ZVBRLumafenContractExclusionPreferenceView"));

    // "None" and the separator both clear a mapping.
    for (int index : {0, 1}) {
        // Each pass maps row 1 first, so that clearing with None (0) or the separator (1) is
        // tested against a real mapping.
        ASSERT_TRUE(model->setData(model->index(1, 1), 3, Qt::EditRole));
        ASSERT_TRUE(model->setData(model->index(1, 1), index, Qt::EditRole));
        EXPECT_FALSE(panel->tableData().at(1)->productGroupingID()) << index;
    }

    // Remove needs a selected row; the exclusion stays stored, inactive.
    panel->tableControlAction(ZVBRLumafenContractExclusionPreferenceView::RemoveSegment);
    EXPECT_EQ(panel->numberOfRowsInTableView(), 2);
    selectRows(panel->tableView(), {0});
    panel->tableControlAction(ZVBRLumafenContractExclusionPreferenceView::RemoveSegment);
    EXPECT_EQ(column(panel->tableView()), QStringList({"Site cleaning"}));
    // The removed exclusion stays stored, so two are still found.
    EXPECT_EQ(ZVBRLumafenContractExclusion::allExclusions().size(), 2);
}

TEST_F(LumafenPreferencePanelsTest, AnExclusionOfARetiredGroupingShowsNoneAndKeepsItsGrouping)
{
    auto retired = grouping("Shutters", 0);
    auto exclusion = std::make_shared<ZVBRLumafenContractExclusion>();
    exclusion->setName(QStringLiteral("Shutter removal"));
    exclusion->setActive(true);
    exclusion->setProductGroupingID(*retired->groupingID());
    ASSERT_TRUE(exclusion->saveChanges());
    retired->setActive(false);
    ASSERT_TRUE(retired->saveChanges());

    auto panel = show<ZVBRLumafenContractExclusionPreferenceView>(520, 360);
    // A retired grouping is not in the pop-up, so the cell value is 0, the "None" entry.
    EXPECT_EQ(panel->tableViewObjectValue(0, QStringLiteral("mappedGrouping")).toInt(), 0);
    // An unknown column identifier gives an invalid QVariant.
    EXPECT_FALSE(panel->tableViewObjectValue(0, QStringLiteral("other")).isValid());
    // Only the display falls back to "None"; the stored mapping is unchanged.
    EXPECT_EQ(ZVBRLumafenContractExclusion::exclusionWithID(*exclusion->exclusionID())
                  ->productGroupingID(),
              retired->groupingID());
}

// Only a choice the user makes changes a mapping: leaving the pop-up of an exclusion whose
// grouping was retired (it shows "None") keeps the grouping, whichever way it is left.
TEST_F(LumafenPreferencePanelsTest, LeavingTheGroupingPopUpWithoutAChoiceKeepsTheMapping)
{
    const auto doors = grouping("Doors", 0);
    auto retired = grouping("Shutters", 1);
    auto exclusion = std::make_shared<ZVBRLumafenContractExclusion>();
    exclusion->setName(QStringLiteral("Shutter removal"));
    exclusion->setActive(true);
    ASSERT_TRUE(exclusion->saveChanges());
    auto other = std::make_shared<ZVBRLumafenContractExclusion>();
    other->setName(QStringLiteral("Site cleaning"));
    other->setActive(true);
    ASSERT_TRUE(other->saveChanges());
    retired->setActive(false);
    ASSERT_TRUE(retired->saveChanges());

    using L = TestSupport::PopUpLeaving;
    // The grouping expected after each way of leaving the pop-up. Leaving without a choice keeps
    // the retired grouping, choosing the next entry maps Doors, and choosing the first entry
    // clears the mapping.
    const std::map<L, std::optional<qint64>> expected{
        {L::Tab, retired->groupingID()},
        {L::Escape, retired->groupingID()},
        {L::ClickElsewhere, retired->groupingID()},
        {L::ChooseNext, doors->groupingID()},
        {L::ChooseFirst, std::nullopt},
    };
    // Every way of leaving the pop-up is tried in turn, each against a freshly shown panel.
    for (const L how : TestSupport::AllPopUpLeavings) {
        SCOPED_TRACE(TestSupport::describe(how));
        const auto mapped = ZVBRLumafenContractExclusion::exclusionWithID(*exclusion->exclusionID());
        // The retired mapping is restored on each pass, since the choosing cases change it.
        mapped->setProductGroupingID(*retired->groupingID());
        ASSERT_TRUE(mapped->saveChanges());
        auto panel = show<ZVBRLumafenContractExclusionPreferenceView>(520, 360);
        ASSERT_EQ(column(panel->tableView()), QStringList({"Shutter removal", "Site cleaning"}));
        ASSERT_EQ(column(panel->tableView(), 1).first(), "None") << "a retired grouping is not offered";
        // Leaves the grouping cell of row 0 ("Shutter removal") in the way under test.
        TestSupport::leavePopUpCell(panel->tableView(), 0, 1, how);
        EXPECT_EQ(ZVBRLumafenContractExclusion::exclusionWithID(*exclusion->exclusionID())->productGroupingID(),
                  expected.at(how));
        // The other exclusion started unmapped and must stay that way.
        EXPECT_FALSE(ZVBRLumafenContractExclusion::exclusionWithID(*other->exclusionID())->productGroupingID())
            << "the row clicked is left alone";
    }
}

// ---- Default additional items

TEST_F(LumafenPreferencePanelsTest,
       DefaultItemsListTheStoredProductsAndWriteTheListWhenThePanelGoes)
{
    const auto sill = makeProduct(QStringLiteral("Sill flashing"));
    const auto gone = makeProduct(QStringLiteral("Discontinued seal"));
    const auto tape = makeProduct(QStringLiteral("Sealing tape"));
    const QVariant goneID = gone->productServiceID();
    ASSERT_TRUE(H::setLumafenPreferenceData(
        {{H::QuoteMarkupPercentageKey, toVariant(D("0.3"))},
         {H::DefaultProductIDsKey,
          QVariantList {sill->productServiceID(), goneID, tape->productServiceID()}}}));
    // The middle default item is deleted after being stored, so the stored list holds an ID with
    // no product.
    db->context().deleteObject(gone->productService());
    ASSERT_TRUE(save());

    auto panel = show<ZVBRLumafenDefaultAdditionalItemsViewController>(520, 360);
    EXPECT_EQ(panel->title(), QStringLiteral("Default Additional Items"));
    // The deleted product is skipped when the list is shown.
    EXPECT_EQ(column(panel->tableView()), QStringList({"Sill flashing", "Sealing tape"}))
        << "the deleted one is skipped";

    panel->tableControlAction(ZVBRLumafenDefaultAdditionalItemsViewController::AddSegment);
    auto chooser = panel->productChooser();
    ASSERT_TRUE(chooser);
    // The chooser is expected to carry exactly this filter.
    EXPECT_EQ(chooser->predicateString(), QStringLiteral("typeCode == 2 AND isSold == YES"));
    // Result 0 closes the chooser without adding anything.
    chooser->closeWithResult(0);
    EXPECT_EQ(panel->numberOfRowsInTableView(), 2) << "a cancelled chooser adds nothing";

    panel->tableControlAction(ZVBRLumafenDefaultAdditionalItemsViewController::AddSegment);
    chooser = panel->productChooser();
    ASSERT_TRUE(chooser);
    QList<int> rows;
    // The chooser's rows are in its own order, so the wanted rows are found by name.
    for (int row = 0; row < chooser->tableData().size(); ++row) {
        const QString name = chooser->tableData().at(row)->name();
        if (name == QLatin1String("Sill flashing") || name == QLatin1String("Sealing tape"))
            rows << row;
    }
    ASSERT_EQ(rows.size(), 2);
    chooser->selectRows(rows);
    // Result 1 accepts the selection, which is appended in the chooser's order even when a product
    // is already in the list.
    chooser->closeWithResult(1);
    EXPECT_EQ(column(panel->tableView()),
              QStringList({"Sill flashing", "Sealing tape", "Sealing tape", "Sill flashing"}))
        << "appended in the chooser's order, twice if need be";
    TestSupport::saveScreenshot(panel->view(),
                                QStringLiteral("ZVBRLumafenDefaultAdditionalItemsViewController"));

    // The list is Sill, Sealing, Sealing, Sill. Removing rows 0 and 2 leaves Sealing tape, Sill
    // flashing.
    selectRows(panel->tableView(), {0, 2});
    panel->tableControlAction(ZVBRLumafenDefaultAdditionalItemsViewController::RemoveSegment);
    EXPECT_EQ(column(panel->tableView()), QStringList({"Sealing tape", "Sill flashing"}));
    // Still the three seeded IDs, the deleted one included, because nothing is written while the
    // panel is shown.
    EXPECT_EQ(stored().value(H::DefaultProductIDsKey).toList().size(), 3)
        << "written only when the panel goes";

    panel->view()->hide();
    // On hide the shown list is written; the deleted product's ID is gone from the store.
    EXPECT_EQ(stored().value(H::DefaultProductIDsKey).toList(),
              QVariantList({tape->productServiceID(), sill->productServiceID()}));
    EXPECT_EQ(decimalFromVariant(stored().value(H::QuoteMarkupPercentageKey)), D("0.3"))
        << "other settings kept";

    // An emptied list is stored as an empty list.
    panel->view()->show();
    selectRows(panel->tableView(), {0, 1});
    panel->tableControlAction(ZVBRLumafenDefaultAdditionalItemsViewController::RemoveSegment);
    // A second Remove with nothing selected leaves the empty list alone.
    panel->tableControlAction(ZVBRLumafenDefaultAdditionalItemsViewController::RemoveSegment);
    panel->view()->hide();
    // The key is written with an empty list rather than removed.
    ASSERT_TRUE(stored().contains(H::DefaultProductIDsKey));
    EXPECT_TRUE(stored().value(H::DefaultProductIDsKey).toList().isEmpty());
}

} // namespace

namespace {

// Another user of the database saves settings while a panel is open: the panel writes the
// keys its user changed over the settings as they are stored then, and keeps the others'.
TEST_F(LumafenPreferencePanelsTest, SettingsPanelsKeepWhatAnotherUserSavedWhileTheyWereOpen)
{
    const auto sill = makeProduct(QStringLiteral("Sill flashing"));
    const auto tape = makeProduct(QStringLiteral("Sealing tape"));
    // A second context plays another user writing the settings while a panel is open.
    auto other = db->openAnotherContext();
    ASSERT_TRUE(other);
    const QString key = QString::fromLatin1(H::LumafenPreferenceDataKey);
    // For each panel, what the other user saves meanwhile and the whole dictionary expected
    // afterwards. Job Settings adds its 0.4 markup to the other user's keys. Default items adds
    // its emptied list, and the other user's 0.25 markup replaces the seeded 0.3 because this
    // panel did not change the markup.
    const struct
    {
        const char *panel;
        QVariantMap theirs;  // saved by the other user while the panel is open
        QVariantMap expected;  // stored once the panel has gone
    } cases[] = {
        {"Job Settings",
         {{H::DefaultProductIDsKey, QVariantList {sill->productServiceID(), tape->productServiceID()}},
          {H::HardwareProductKey, tape->productServiceID()}},
         {{H::QuoteMarkupPercentageKey, toVariant(D("0.4"))},
          {H::DefaultProductIDsKey, QVariantList {sill->productServiceID(), tape->productServiceID()}},
          {H::HardwareProductKey, tape->productServiceID()}}},
        {"Default Additional Items",
         {{H::QuoteMarkupPercentageKey, toVariant(D("0.25"))},
          {H::HardwareProductKey, tape->productServiceID()}},
         {{H::QuoteMarkupPercentageKey, toVariant(D("0.25"))},
          {H::DefaultProductIDsKey, QVariantList {}},
          {H::HardwareProductKey, tape->productServiceID()}}},
    };
    for (const auto &c : cases) {
        // Settings are reseeded for each case, so every case starts from a 0.3 markup and a
        // one-item list.
        ASSERT_TRUE(H::setLumafenPreferenceData({{H::QuoteMarkupPercentageKey, toVariant(D("0.3"))},
                                                 {H::DefaultProductIDsKey, QVariantList {sill->productServiceID()}}}));
        const auto panel = showAndEdit(c.panel, [&] {
            // Runs after the panel has loaded but before its edit, writing the other user's values
            // into the stored dictionary.
            EXPECT_TRUE(zvbrSetValuesInDictionaryForKey(other->userDefaults(), key, c.theirs));
        });
        panel->view()->hide();
        // Read through the other context, so the check sees what reached the store rather than a
        // cached copy.
        const QVariantMap after = other->userDefaults().dictionaryForKey(key);
        EXPECT_EQ(after, c.expected) << c.panel << ": " << Json::serialize(after).toStdString();
        // Saved again as the pane closes: what the other user changes meanwhile stays too.
        ASSERT_TRUE(zvbrSetValuesInDictionaryForKey(other->userDefaults(), key,
                                                    {{H::AluminiumProductKey, sill->productServiceID()}}));
        // Closing the pane saves once more, and that save must merge over the newest stored values
        // as well.
        panel->paneWillClose();
        EXPECT_EQ(stored().value(H::AluminiumProductKey), sill->productServiceID()) << c.panel;
    }
}

TEST_F(LumafenPreferencePanelsTest, PanelsThatWereNeverShownWriteNothingWhenThePaneCloses)
{
    const auto sill = makeProduct(QStringLiteral("Sill flashing"));
    const QVariantMap settings {{H::QuoteMarkupPercentageKey, toVariant(D("0.3"))},
                                {H::DefaultProductIDsKey, QVariantList {sill->productServiceID()}}};
    ASSERT_TRUE(H::setLumafenPreferenceData(settings));
    // Panels made directly and never shown.
    ZVBRLumafenDefaultAdditionalItemsViewController items;
    // Neither closing the pane nor the window resigning key may write the empty state these panels
    // hold.
    items.paneWillClose();
    items.preferenceWindowDidResignKey();
    EXPECT_EQ(stored(), settings) << "an empty list and no other settings must not be written";
    // The same holds for Job Settings.
    ZVBRLumafenPreferenceViewController jobSettings;
    jobSettings.paneWillClose();
    EXPECT_EQ(stored(), settings);
}

} // namespace

// The two settings panels write as they go. A write the database refuses then (its disk full)
// is told once, however many times the panel saves on the way out, and the stored settings stay.
TEST_F(LumafenPreferencePanelsTest, SettingsTheDatabaseRefusesOnLeavingAreToldOnce)
{
    // On backends other than Postgres, the fixture's database is reopened with reopenSampleInAFile
    // before refusals are set up.
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin);
    const auto sill = makeProduct(QStringLiteral("Sill flashing"));
    const QVariantMap before {{H::QuoteMarkupPercentageKey, toVariant(D("0.3"))},
                              {H::DefaultProductIDsKey, QVariantList {sill->productServiceID()}}};
    const struct
    {
        const char *panel;
        const char *told;
    } cases[] = {{"Job Settings", "The window-quoting settings could not be saved."},
                 {"Default Additional Items", "The default additional items could not be saved."}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.panel);
        ASSERT_TRUE(H::setLumafenPreferenceData(before));
        // The edit is made before writes are refused, so the panel has a change to save.
        const auto panel = showAndEdit(c.panel);
        // Alerts accumulate across cases, so the count is taken per case.
        const auto told = interaction->alerts().size();
        interaction->acknowledge();
        {
            RefusingStore refusing(db->context());
            ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            // Three saves in one refusing scope: explicit, on hide and on pane close. Together
            // they must raise a single alert.
            panel->savePreferences();
            panel->view()->hide();
            panel->paneWillClose();
        }
        ASSERT_EQ(interaction->alerts().size(), told + 1) << "told not once";
        EXPECT_EQ(interaction->alerts().last().alert.informativeText, QString::fromLatin1(c.told));
        // The refused writes leave the settings exactly as seeded.
        EXPECT_EQ(stored(), before);
    }
}
