/*
 * Tests the locations and warehouses preference panels the way a user drives them. Each test shows
 * a panel, presses its table buttons, fills the dialog it opens with real key clicks, then reads
 * back both the panel's rows and the raw stored record data. The helpers type, choose and
 * selectRows stand in for user input so that fields and pop-ups count as edited, and names lists a
 * panel's rows in order. LocationsPanelTest seeds a USD currency and the taxes GST (the default)
 * and VAT. WarehousePanelTest sets the plugin's supplier-order and stock-control switches before
 * it makes each panel. Both fixtures flush posted events in TearDown before the parent fixture
 * tears down.
 */
#include "PartiesFixture.h"
#include "Screenshots.h"

#include "MCUserDefaults.h"
#include "ZVBRCurrency.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRLocation.h"
#include "ZVBRLocationCreationDialogController.h"
#include "ZVBRLocationsPreferencePanel.h"
#include "ZVBRTax.h"
#include "ZVBRWarehouse.h"
#include "ZVBRWarehouseEditDialogController.h"
#include "ZVBRWarehousePreferenceViewController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QTableView>
#include <QTest>

namespace {

// Types as a user does, so the field counts as edited, and ends the edit.
void type(QLineEdit *field, const QString &text)
{
    // Clearing first makes the field hold exactly the typed text, rather than the text appended to
    // a preset such as "Untitled Warehouse"; typing "" leaves the field empty.
    field->clear();
    QTest::keyClicks(field, text);
    // keyClicks alone never ends editing, so editingFinished is emitted by hand, as leaving the
    // field would do; the dialog then takes the value as a finished edit.
    emit field->editingFinished();
}

void choose(QComboBox *popUp, const QString &title)
{
    // findText gives -1 when no item has that title; the assertion then returns from this helper
    // with the title in the message instead of selecting nothing.
    const int index = popUp->findText(title);
    ASSERT_GE(index, 0) << title.toStdString();
    popUp->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt sends only for a user's choice; emitting
    // it makes the dialog treat the pop-up as chosen, so the USD choice below is stored as
    // defaultCurrencyCode.
    emit popUp->activated(index);
}

void selectRows(QTableView *table, const QList<int> &rows)
{
    // Clearing first makes the selection exactly the listed rows, and an empty list leaves nothing
    // selected.
    table->clearSelection();
    // Selecting the column-0 index with the Rows flag selects the whole row, as a click on it
    // would.
    for (int row : rows)
        table->selectionModel()->select(table->model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

template<class Panel> QStringList names(const Panel &panel)
{
    // Names come from tableData in its own order, so comparing lists checks the row order as well
    // as the contents.
    QStringList list;
    for (const auto &record : panel.tableData())
        list << record->name();
    return list;
}

class LocationsPanelTest : public PartiesFixture
{
protected:
    void SetUp() override
    {
        PartiesFixture::SetUp();
        // USD is added beside the primary AUD that the tests expect; later steps choose it in a
        // pop-up and make it primary.
        addCurrency("USD", "0.65");
        // Both taxes are saved at rate 10 before any panel exists; only GST is recorded as the
        // default.
        gst = tax("GST", true);
        vat = tax("VAT", false);
    }

    // A closed dialog leaves the session on the next turn of the event loop: take that turn
    // here, not while the application is being torn down.
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents();
        PartiesFixture::TearDown();
    }

    std::shared_ptr<ZVBRTax> tax(const char *name, bool isDefault)
    {
        auto made = std::make_shared<ZVBRTax>();
        made->setName(QString::fromLatin1(name));
        made->setRate(dec("10"));
        EXPECT_TRUE(made->saveChanges());
        if (isDefault) {
            // The default is stored in user defaults under DefaultTaxIDKey as the tax's ID, which
            // the tax has only after saveChanges has succeeded.
            EXPECT_TRUE(defaults().setValue(*made->taxID(), QString::fromLatin1(ZVBRTax::DefaultTaxIDKey)));
        }
        return made;
    }

    std::unique_ptr<ZVBRLocationsPreferencePanel> panel()
    {
        auto made = std::make_unique<ZVBRLocationsPreferencePanel>();
        made->view()->resize(460, 320);
        // The view must be shown because isVisible on its child widgets is true only once their
        // window is shown; the warehouse tests rely on that.
        made->view()->show();
        return made;
    }

    // The location dialog the panel opened last.
    static ZVBRLocationCreationDialogController *dialogOf(ZVBRLocationsPreferencePanel &shown)
    {
        // get() on an empty editDialog gives null and dynamic_cast passes null through, so callers
        // check the result with ASSERT_TRUE; the pointer stays valid only while the panel holds
        // the dialog.
        return dynamic_cast<ZVBRLocationCreationDialogController *>(shown.editDialog().get());
    }

    static QVariantMap stored(qint64 id)
    {
        // The record is fetched fresh by ID and its raw stored map is returned, so a missing key
        // means the field was never stored, not that it holds an empty value.
        return ZVBRLocation::locationWithLocationID(id)->objectData();
    }

    std::shared_ptr<ZVBRTax> gst, vat;
};

} // namespace

TEST_F(LocationsPanelTest, ListsTheSeededLocationAndAddsOneThroughTheDialog)
{
    auto shown = panel();
    // With no locations stored, the panel shows one named Untitled Location, whose currency column
    // reads AUD.
    EXPECT_EQ(names(*shown), QStringList {"Untitled Location"}) << "never starts empty";
    EXPECT_EQ(shown->tableView()->model()->data(shown->tableView()->model()->index(0, 1)), "AUD");

    // AddSegment opens the creation dialog with its pop-ups preset to the primary currency and the
    // default tax.
    shown->tableControlAction(ZVBRLocationsPreferencePanel::AddSegment);
    auto *dialog = dialogOf(*shown);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->defaultCurrencyPopUp()->currentText(), "AUD") << "the primary currency";
    EXPECT_EQ(dialog->defaultTaxRatePopUp()->currentText(), "GST") << "the default tax";
    type(dialog->nameTextField(), "Melbourne");
    type(dialog->addressLineTextField(1), "1 Collins St");
    type(dialog->detailsLineTextField(5), "ABN 12 345");
    dialog->addressLineTextField(2)->setFocus();
    // Level 3 gets no editingFinished, yet saving stores it as addressLine2, so Save also takes a
    // field that is still being edited.
    QTest::keyClicks(dialog->addressLineTextField(2), "Level 3"); // still being typed
    TestSupport::saveScreenshot(dialog->window(),
                                QStringLiteral("ZVBRLocationCreationDialogController"));
    dialog->saveButtonAction();

    ASSERT_EQ(names(*shown), QStringList({"Untitled Location", "Melbourne"}));
    const auto added = shown->recordAtRow(1);
    // The seeded location holds ID 0, so the first added one gets 1.
    ASSERT_EQ(added->locationID(), 1);
    const QVariantMap data = stored(1);
    EXPECT_EQ(data.value("addressLine1"), "1 Collins St");
    EXPECT_EQ(data.value("addressLine2"), "Level 3");
    EXPECT_EQ(data.value("detailsLine5"), "ABN 12 345");
    EXPECT_FALSE(data.contains("addressLine3")) << "untouched fields store nothing";
    // The preset pop-ups were left alone, so neither the currency code nor the tax ID is stored.
    EXPECT_FALSE(data.contains("defaultCurrencyCode"));
    EXPECT_FALSE(data.contains("defaultTaxID"));
    TestSupport::saveScreenshot(shown->view(), QStringLiteral("ZVBRLocationsPreferencePanel"));

    // Untouched pop-ups follow the system's choices; a chosen one stays.
    selectRows(shown->tableView(), {1});
    shown->tableControlAction(ZVBRLocationsPreferencePanel::EditSegment);
    dialog = dialogOf(*shown);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->nameTextField()->text(), "Melbourne");
    choose(dialog->defaultCurrencyPopUp(), "USD");
    dialog->saveButtonAction();
    EXPECT_EQ(stored(1).value("defaultCurrencyCode"), "USD");
    // The tax pop-up was untouched again on this edit, so only the chosen currency was written.
    EXPECT_FALSE(stored(1).contains("defaultTaxID"));
    // With no stored tax, location 1 reports the current default: once VAT becomes the default,
    // defaultTax returns VAT.
    EXPECT_TRUE(defaults().setValue(*vat->taxID(), QString::fromLatin1(ZVBRTax::DefaultTaxIDKey)));
    ASSERT_TRUE(ZVBRCurrency::setPrimaryCurrencyCode("USD"));
    EXPECT_EQ(ZVBRLocation::locationWithLocationID(1)->defaultTax()->name(), "VAT");
}

TEST_F(LocationsPanelTest, CancelStoresNothingAndANewLocationTakesNoID)
{
    auto shown = panel();
    shown->tableControlAction(ZVBRLocationsPreferencePanel::AddSegment);
    auto *dialog = dialogOf(*shown);
    ASSERT_TRUE(dialog);
    type(dialog->nameTextField(), "Never");
    dialog->cancelButtonAction();
    // A cancelled add uses up no ID: the next one is still 1.
    EXPECT_EQ(ZVBRLocation::nextLocationID(), 1);

    selectRows(shown->tableView(), {0});
    shown->tableControlAction(ZVBRLocationsPreferencePanel::EditSegment);
    dialog = dialogOf(*shown);
    ASSERT_TRUE(dialog);
    type(dialog->nameTextField(), "Renamed");
    choose(dialog->defaultTaxRatePopUp(), "VAT");
    dialog->cancelButtonAction();
    EXPECT_EQ(names(*shown), QStringList {"Untitled Location"});
    // A later reordering saves every row: the cancelled edit must not come back with it.
    shown->moveRow(0, 1);
    EXPECT_EQ(stored(0).value("name"), "Untitled Location");
    EXPECT_FALSE(stored(0).contains("defaultTaxID"));
}

TEST_F(LocationsPanelTest, AnInactiveCurrencyOrTaxShowsAsTheLocationsOwnAndIsKept)
{
    auto location = std::make_shared<ZVBRLocation>();
    location->setName(QStringLiteral("Old"));
    auto usd = ZVBRCurrency::currencyWithCode(QStringLiteral("USD"));
    location->setDefaultCurrency(usd.get());
    location->setDefaultTax(vat.get());
    EXPECT_TRUE(location->saveChanges());
    // Both the currency and the tax are made inactive after the location that uses them has been
    // saved.
    usd->setActive(false);
    EXPECT_TRUE(usd->saveChanges());
    vat->setActive(false);
    EXPECT_TRUE(vat->saveChanges());

    // The dialog is built straight from the record, with no panel.
    auto dialog = ZVBRLocationCreationDialogController::initWithLocation(location);
    // The pop-ups name the location's own currency and tax, marked as no longer on offer,
    // rather than showing the first item beside a record that holds another.
    EXPECT_EQ(dialog->defaultCurrencyPopUp()->currentText(), "USD (inactive)");
    EXPECT_EQ(dialog->defaultTaxRatePopUp()->currentText(), "VAT (inactive)");
    // Saving without touching anything keeps the inactive currency code and tax ID on the record.
    dialog->saveButtonAction();
    const QVariantMap data
        = ZVBRLocation::locationWithLocationID(*location->locationID())->objectData();
    EXPECT_EQ(data.value("defaultCurrencyCode"), "USD") << "the record is not changed";
    EXPECT_EQ(data.value("defaultTaxID").toLongLong(), *vat->taxID());
}

TEST_F(LocationsPanelTest, RemoveDeactivatesEverySelectedRowAndDragsRenumber)
{
    for (const char *name : {"A", "B", "C", "D"}) {
        auto location = std::make_shared<ZVBRLocation>();
        location->setName(QString::fromLatin1(name));
        // nextLocationID is read before each save, so the display orders are 0 to 3 and match the
        // IDs the four locations get; with locations already stored, no Untitled Location is
        // added.
        location->setDisplayOrder(ZVBRLocation::nextLocationID());
        EXPECT_TRUE(location->saveChanges());
    }
    auto shown = panel();
    ASSERT_EQ(names(*shown), QStringList({"A", "B", "C", "D"}));

    // Drag row 0 to the end, through the list's own drag type.
    auto *model = shown->model();
    // The drag payload is made by the model itself, and its only format is named after the record
    // type.
    std::unique_ptr<QMimeData> drag(model->mimeData({model->index(0, 0)}));
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->formats(), QStringList {"ZVBRLocation"});
    // Row 4 is one past the end, so A moves to the bottom.
    EXPECT_TRUE(model->dropMimeData(drag.get(), Qt::MoveAction, 4, 0, {}));
    EXPECT_EQ(names(*shown), QStringList({"B", "C", "D", "A"}));
    for (qsizetype row = 0; row < shown->tableData().size(); ++row) {
        const auto id = *shown->recordAtRow(int(row))->locationID();
        // After a drop, every row's stored displayOrder equals its new row index: B stores 0 and A
        // stores 3.
        EXPECT_EQ(stored(id).value("displayOrder").toLongLong(), row) << "row " << row;
    }
    QMimeData foreign;
    // The same bytes under another type's format are refused, so the model checks the format name,
    // not the payload.
    foreign.setData(QStringLiteral("ZVBRWarehouse"), drag->data(QStringLiteral("ZVBRLocation")));
    EXPECT_FALSE(model->dropMimeData(&foreign, Qt::MoveAction, 0, 0, {}))
        << "rows of another list are refused";

    // Several rows dragged: only the first of them moves.
    std::unique_ptr<QMimeData> two(model->mimeData({model->index(2, 0), model->index(1, 0)}));
    // The indexes are listed as row 2 then row 1; only C, the first listed, moves to the top, and
    // B keeps its place.
    model->dropMimeData(two.get(), Qt::MoveAction, 0, 0, {});
    EXPECT_EQ(names(*shown), QStringList({"C", "B", "D", "A"}));

    selectRows(shown->tableView(), {0, 2});
    // Rows 0 and 2 (C and D) are removed together; they leave the list but stay in the store.
    shown->tableControlAction(ZVBRLocationsPreferencePanel::RemoveSegment);
    EXPECT_EQ(names(*shown), QStringList({"B", "A"}));
    EXPECT_EQ(ZVBRLocation::allLocations().size(), 4) << "kept in the store";
    // IDs 0 to 3 are in use, so the next is still 4 after the removals.
    EXPECT_EQ(ZVBRLocation::nextLocationID(), 4) << "IDs are not reused";

    shown->tableView()->clearSelection();
    // With no selection, Remove and Edit do nothing: no row is lost and no dialog is made.
    shown->tableControlAction(ZVBRLocationsPreferencePanel::RemoveSegment);
    shown->tableControlAction(ZVBRLocationsPreferencePanel::EditSegment);
    EXPECT_EQ(names(*shown).size(), 2) << "nothing happens without a selection";
    EXPECT_EQ(shown->editDialog(), nullptr);
}

namespace {

class WarehousePanelTest : public PartiesFixture
{
protected:
    // A closed dialog leaves the session on the next turn of the event loop: take that turn
    // here, not while the application is being torn down.
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents();
        PartiesFixture::TearDown();
    }
    std::unique_ptr<ZVBRWarehousePreferenceViewController> panel()
    {
        auto made = std::make_unique<ZVBRWarehousePreferenceViewController>();
        made->view()->resize(460, 340);
        made->view()->show();
        return made;
    }

    void setFeatures(bool supplierOrders, bool stockControl)
    {
        // ASSERT here returns only from this helper, but a failure still fails the test; each case
        // sets both switches before it makes its panel.
        ASSERT_TRUE(plugin->setSupplierOrdersEnabled(supplierOrders));
        ASSERT_TRUE(plugin->setStockControlEnabled(stockControl));
    }
};

} // namespace

TEST_F(WarehousePanelTest, TheSwitchAndListFollowSupplierOrdersAndStockControl)
{
    // The switch is enabled only when supplier orders are on, and it is ticked with the list shown
    // only when both are on; for example {true, false} gives an enabled, unticked switch and no
    // list.
    const struct
    {
        bool supplierOrders, stockControl;
        bool switchEnabled, switchOn, listShown;
    } cases[] = {
        {false, false, false, false, false},
        {false, true, false, false, false},
        {true, false, true, false, false},
        {true, true, true, true, true},
    };
    for (const auto &c : cases) {
        setFeatures(c.supplierOrders, c.stockControl);
        auto shown = panel();
        // std::to_string on a bool gives "0" or "1", so "10" names the case with supplier orders
        // on and stock control off.
        const std::string label = std::to_string(c.supplierOrders) + std::to_string(c.stockControl);
        EXPECT_EQ(shown->enabledCheckbox()->isEnabled(), c.switchEnabled) << label;
        EXPECT_EQ(shown->enabledCheckbox()->isChecked(), c.switchOn) << label;
        EXPECT_EQ(shown->scrollView()->isVisible(), c.listShown) << label;
        EXPECT_EQ(shown->tableControl()->isVisible(), c.listShown) << label;
        // A hidden list also holds no rows, and a shown one holds at least the default warehouse.
        EXPECT_EQ(shown->tableData().isEmpty(), !c.listShown) << label;
        if (!c.supplierOrders && c.stockControl)
            TestSupport::saveScreenshot(
                shown->view(), QStringLiteral("ZVBRWarehousePreferenceViewController-disabled"));
    }
    // Supplier orders off keeps the stored stock-control switch.
    EXPECT_TRUE(ZVBRLocalHelper::stockControlEnabled());
}

TEST_F(WarehousePanelTest, TickingTheSwitchShowsTheDefaultWarehouseAndAddsOne)
{
    setFeatures(true, false);
    auto shown = panel();
    // Ticking the switch turns stock control on, shows the list and fills it with Default
    // Warehouse.
    shown->enabledCheckbox()->click();
    EXPECT_TRUE(ZVBRLocalHelper::stockControlEnabled());
    EXPECT_TRUE(shown->scrollView()->isVisible());
    ASSERT_EQ(names(*shown), QStringList {"Default Warehouse"});

    // Add opens an edit dialog preset to Untitled Warehouse with the code NONE.
    shown->tableControlAction(ZVBRWarehousePreferenceViewController::AddSegment);
    auto *dialog = dynamic_cast<ZVBRWarehouseEditDialogController *>(shown->editDialog().get());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->textField("nameTextField")->text(), "Untitled Warehouse");
    EXPECT_EQ(dialog->textField("codeTextField")->text(), "NONE");
    type(dialog->textField("cityTextField"), "Geelong");
    TestSupport::saveScreenshot(dialog->window(),
                                QStringLiteral("ZVBRWarehouseEditDialogController"));
    dialog->saveButtonAction();
    ASSERT_EQ(names(*shown), QStringList({"Default Warehouse", "Untitled Warehouse"}));
    const auto stored = ZVBRWarehouse::warehouseWithID(2)->objectData();
    EXPECT_EQ(stored.value("city"), "Geelong");
    // The preset name and code are stored only if edited, yet the table's code column still shows
    // NONE for the new row.
    EXPECT_FALSE(stored.contains("name")) << "untouched name stays unset";
    EXPECT_FALSE(stored.contains("warehouseCode"));
    EXPECT_EQ(shown->tableView()->model()->data(shown->tableView()->model()->index(1, 1)), "NONE");

    selectRows(shown->tableView(), {1});
    shown->tableControlAction(ZVBRWarehousePreferenceViewController::EditSegment);
    dialog = dynamic_cast<ZVBRWarehouseEditDialogController *>(shown->editDialog().get());
    ASSERT_TRUE(dialog);
    type(dialog->textField("nameTextField"), "North");
    type(dialog->textField("codeTextField"), "N1");
    // Emptying a field and ending the edit removes the city key instead of storing an empty
    // string.
    type(dialog->textField("cityTextField"), "");
    dialog->saveButtonAction();
    const auto edited = ZVBRWarehouse::warehouseWithID(2);
    EXPECT_EQ(edited->name(), "North");
    EXPECT_EQ(edited->warehouseCode(), "N1");
    EXPECT_FALSE(edited->objectData().contains("city")) << "a cleared address part is removed";
    TestSupport::saveScreenshot(shown->view(),
                                QStringLiteral("ZVBRWarehousePreferenceViewController"));

    // Unticking turns stock control off, hides the list and empties its rows.
    shown->enabledCheckbox()->click();
    EXPECT_FALSE(ZVBRLocalHelper::stockControlEnabled());
    EXPECT_FALSE(shown->scrollView()->isVisible());
    EXPECT_TRUE(shown->tableData().isEmpty());
}

TEST_F(WarehousePanelTest, TheButtonsOfASwitchedOffListDoNothing)
{
    setFeatures(true, false);
    auto shown = panel();
    // With stock control off, the list is hidden and Add opens no dialog.
    shown->tableControlAction(ZVBRWarehousePreferenceViewController::AddSegment);
    EXPECT_FALSE(shown->editDialog());
    EXPECT_TRUE(shown->tableData().isEmpty());
}
