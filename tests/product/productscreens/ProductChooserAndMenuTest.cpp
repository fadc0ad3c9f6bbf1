/*
 * Exercises the product chooser dialog and the plugin's product menu entries against the fixture's
 * database. The fixture opens each chooser through openChooser, which stores the chooser's result
 * code in lastResult and keeps the chooser so TearDown can close it, along with any editor still
 * open, before the base fixture's own teardown. The small handler classes stand in for openers.
 * ClosingHandler and SingleHandler record what is chosen and ask the chooser to close.
 * QuietHandler records every hand-over and leaves closing to the chooser. Tests drive the dialog
 * through its controls and methods, then read the outcome from tableData, productData, the
 * scripted interaction's alerts, or a second database context.
 */
#include "ProductScreensFixture.h"

#include "DLPObjectContext.h"
#include "DLPreferences.h"
#include "GWEstimate.h"
#include "GWProductService.h"
#include "ZVBRDocument.h"
#include "ZVBRFeature.h"
#include "ZVBRLineItem.h"
#include "ZVBRProductEditBuyingViewController.h"
#include "ZVBRProductEditDialogController.h"
#include "ZVBRProductEditSellingViewController.h"
#include "ZVBRProductGrouping.h"
#include "ZVBRProductService.h"
#include "ZVBRProductServiceSelectionDialogController.h"
#include "ZVBRProductServiceSelectionHandler.h"
#include "RefusingStore.h"
#include "SampleInAFile.h"
#include "ScriptedInteraction.h"
#include "TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

class ProductChooserAndMenuTest : public ProductScreensFixture
{
protected:
    // Choosers are closed first, then every editor still open, and only then does the base fixture
    // tear down. Clearing choosers drops the shared pointers this fixture held.
    void TearDown() override
    {
        for (const auto &chooser : choosers)
            chooser->close();
        choosers.clear();
        for (auto *editor : openEditors())
            editor->close();
        ProductScreensFixture::TearDown();
    }
    // A null handler gives a chooser with no handler, which closes with result 1 on selection. The
    // callback writes each result code into lastResult, so a test can tell whether and how the
    // chooser closed.
    std::shared_ptr<ZVBRProductServiceSelectionDialogController>
    openChooser(ZVBRProductServiceSelectionHandler *handler)
    {
        auto chooser = std::make_shared<ZVBRProductServiceSelectionDialogController>(handler);
        chooser->runWindow([this](qint64 result) { lastResult = result; });
        choosers.append(chooser);
        return chooser;
    }
    // Keeps row order, so lists can be compared with EXPECT_EQ and the comparison also checks
    // sorting and filtering.
    static QStringList names(const QList<std::shared_ptr<GWProductService>> &rows)
    {
        QStringList result;
        for (const auto &row : rows)
            result.append(row->name());
        return result;
    }
    // Looks in the current, filtered table, not the whole catalogue. QStringList::indexOf gives -1
    // when no row has the name, and tests use that -1 to check that a product has left the list.
    static int rowOf(const std::shared_ptr<ZVBRProductServiceSelectionDialogController> &chooser,
                     const QString &name)
    {
        return int(names(chooser->tableData()).indexOf(name));
    }
    // Has the plugin add its submenus to hostMenu, then searches the submenu of hostMenu's last
    // top-level action for an entry with the given title. Returns null when no entry matches, so
    // callers assert before triggering.
    QAction *menuEntry(const QString &title)
    {
        plugin->addSubmenusForPluginsMenu(&hostMenu);
        for (QAction *action : hostMenu.actions().last()->menu()->actions()) {
            if (action->text() == title)
                return action;
        }
        return nullptr;
    }

    QList<std::shared_ptr<ZVBRProductServiceSelectionDialogController>> choosers;
    // -1 means the result callback has not run. A chooser that closes sets it to 0 with a handler
    // and to 1 without one.
    qint64 lastResult = -1;
    QMenu hostMenu;
};

// A handler that closes the chooser and keeps what it was given.
class ClosingHandler : public ZVBRProductServiceSelectionHandler
{
public:
    QString zvbrProductServiceSelectionHandlerActionName() const override
    {
        return QStringLiteral("Choose");
    }
    // Returning true makes the chooser close after the hand-over;
    // HandlerDecidesTitleSelectionAndClosing then expects result 0.
    bool zvbrProductServiceSelectionHandlerClosesOnSelection() const override { return true; }
    void
    zvbrHandleProductSelection(const QList<std::shared_ptr<ZVBRProductService>> &products) override
    {
        chosen = products;
    }
    // Replaced on each hand-over, so it holds only the latest selection.
    QList<std::shared_ptr<ZVBRProductService>> chosen;
};

// A handler that takes one product at a time.
class SingleHandler : public ClosingHandler
{
public:
    // Returning false turns the chooser's table to SingleSelection. ClosingHandler leaves this
    // unset, and its chooser keeps ExtendedSelection.
    std::optional<bool> zvbrProductServiceSelectionHandlerAllowsMultipleSelections() const override { return false; }
};

// A handler that only names its action and takes what it is given; it says nothing about
// closing the chooser.
class QuietHandler : public ZVBRProductServiceSelectionHandler
{
public:
    QString zvbrProductServiceSelectionHandlerActionName() const override { return QStringLiteral("Add to line items..."); }
    std::optional<bool> zvbrProductServiceSelectionHandlerAllowsMultipleSelections() const override { return true; }
    // Appends one name list per hand-over, so two clicks give two entries and an empty hand-over
    // would show up as an empty list.
    void zvbrHandleProductSelection(const QList<std::shared_ptr<ZVBRProductService>> &products) override
    {
        QStringList names;
        for (const auto &product : products)
            names << product->name();
        selections.append(names);
    }
    QList<QStringList> selections;
};

} // namespace

TEST_F(ProductChooserAndMenuTest, ListsSearchesAndFiltersProducts)
{
    auto cafe = makeProduct(QStringLiteral("Café au lait"));
    cafe->setIdCode(QStringLiteral("CAF-1"));
    auto tea = makeProduct(QStringLiteral("Tea"));
    tea->setDetails(QStringLiteral("Green, loose leaf"));
    // The assertion stops the test if no grouping came back, because the filter step below needs
    // it.
    auto grouping = ZVBRProductGrouping::productGroupingWithName(QStringLiteral("Drinks"), true);
    ASSERT_TRUE(grouping);
    tea->setProductGrouping(grouping);
    ASSERT_TRUE(save());

    auto chooser = openChooser(nullptr);
    const QStringList all = names(chooser->tableData());
    EXPECT_TRUE(all.contains("Café au lait"));
    EXPECT_TRUE(all.contains("Tea"));
    // The chooser must already list products in locale-aware order. Sorting a copy with
    // localeAwareCompare and comparing it with the original checks this, for example that "Café au
    // lait" comes before "Tea".
    QStringList sorted = all;
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return a.localeAwareCompare(b) < 0; });
    EXPECT_EQ(all, sorted);
    // With no row selected, the select button is disabled.
    EXPECT_FALSE(chooser->selectButton()->isEnabled());

    // Each search text is paired with the only names it may leave in the table. The last one must
    // leave the table empty.
    const QList<std::pair<QString, QStringList>> searches {
        {QStringLiteral("cafe"), {"Café au lait"}}, // accents and case ignored
        {QStringLiteral("caf-"), {"Café au lait"}}, // the ID code
        {QStringLiteral("LOOSE"), {"Tea"}}, // the description
        {QStringLiteral("nothing like it"), {}},
    };
    for (const auto &[text, expected] : searches) {
        SCOPED_TRACE(text.toStdString());
        chooser->searchField()->setText(text);
        EXPECT_EQ(names(chooser->tableData()), expected);
    }
    // Clearing the search brings back the full list in its original order.
    chooser->searchField()->clear();
    EXPECT_EQ(names(chooser->tableData()), all);

    auto *groupings = chooser->groupingPopUp();
    const int drinks = groupings->findText(QStringLiteral("Drinks"));
    ASSERT_GE(drinks, 0);
    groupings->setCurrentIndex(drinks);
    // The grouping's ID is the pop-up item's data. It is handed to setFilteredGroupingID, which
    // narrows the table to the one product in Drinks.
    chooser->setFilteredGroupingID(groupings->currentData());
    EXPECT_EQ(names(chooser->tableData()), QStringList({"Tea"}));
    // Selecting the one remaining row enables the select button.
    chooser->selectRows({0});
    EXPECT_TRUE(chooser->selectButton()->isEnabled());
    saveScreenshot(chooser->window(),
                   QStringLiteral("ZVBRProductServiceSelectionDialogController"));

    // Without a handler the action closes with result 1; the opener reads the row.
    chooser->selectButtonAction();
    EXPECT_FALSE(chooser->isRunning());
    EXPECT_EQ(lastResult, 1);
}

// A sale offers only what is sold, a supplier order only what is bought.
TEST_F(ProductChooserAndMenuTest, TheOpenersFilterDecidesWhichProductsAreOffered)
{
    // The voucher is sold but not bought, and the tape is bought but not sold. The chooser's
    // predicate argument decides which of them appear.
    auto soldOnly = makeProduct(QStringLiteral("Gift voucher"));
    soldOnly->setIsBought(false);
    auto boughtOnly = makeProduct(QStringLiteral("Packing tape"));
    boughtOnly->setIsSold(false);
    ASSERT_TRUE(save());

    // Each row gives a predicate and whether the voucher and the tape should be offered under it.
    // An empty predicate filters nothing, so both appear.
    const struct
    {
        QString predicate;
        bool voucher;
        bool tape;
    } cases[] = {{QStringLiteral("isSold == YES"), true, false},
                 {QStringLiteral("isBought == YES"), false, true},
                 {QString(), true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.predicate.toStdString());
        auto chooser = std::make_shared<ZVBRProductServiceSelectionDialogController>(nullptr, c.predicate);
        // An empty callback leaves lastResult untouched. The chooser is still kept so TearDown
        // closes it.
        chooser->runWindow({});
        choosers.append(chooser);
        const QStringList offered = names(chooser->tableData());
        EXPECT_EQ(offered.contains(QStringLiteral("Gift voucher")), c.voucher);
        EXPECT_EQ(offered.contains(QStringLiteral("Packing tape")), c.tape);
    }
}

TEST_F(ProductChooserAndMenuTest, HandlerDecidesTitleSelectionAndClosing)
{
    ClosingHandler handler;
    auto chooser = openChooser(&handler);
    // The handler's action name becomes the select button's title.
    EXPECT_EQ(chooser->selectButton()->text(), "Choose");
    EXPECT_EQ(chooser->tableView()->selectionMode(), QAbstractItemView::ExtendedSelection)
        << "a handler that does not say keeps the form's own mode";
    // rowOf finds Widget wherever the sort puts it, so the test does not depend on row numbers.
    chooser->selectRows({rowOf(chooser, QStringLiteral("Widget"))});
    chooser->selectButtonAction();
    ASSERT_EQ(handler.chosen.size(), 1);
    EXPECT_EQ(handler.chosen.first()->name(), "Widget");
    EXPECT_FALSE(chooser->isRunning());
    EXPECT_EQ(lastResult, 0) << "only a chooser without a handler closes with 1";

    SingleHandler single;
    // Only the handler differs from the chooser above, so the change to SingleSelection comes from
    // SingleHandler alone.
    EXPECT_EQ(openChooser(&single)->tableView()->selectionMode(), QAbstractItemView::SingleSelection);
}

TEST_F(ProductChooserAndMenuTest, DeletesSelectedProductsAfterAsking)
{
    makeProduct(QStringLiteral("Old stock"));
    auto chooser = openChooser(nullptr);
    chooser->selectRows({rowOf(chooser, QStringLiteral("Old stock"))});
    // Each answer is queued before the action that asks for it. Cancel keeps the product; the
    // Delete queued next removes it.
    interaction->pressButton(QStringLiteral("Cancel"));
    // Action 1 is the table's remove control and asks for confirmation before deleting.
    chooser->tableControlAction(1);
    EXPECT_GE(rowOf(chooser, QStringLiteral("Old stock")), 0);
    interaction->pressButton(QStringLiteral("Delete"));
    chooser->tableControlAction(1);
    EXPECT_EQ(rowOf(chooser, QStringLiteral("Old stock")), -1);
    // There is one confirmation alert per attempt, so two in all. The second one's texts are
    // checked.
    ASSERT_EQ(interaction->alerts().size(), 2);
    EXPECT_EQ(interaction->alerts().last().alert.messageText, "Vendamo");
    EXPECT_EQ(interaction->alerts().last().alert.informativeText,
              "Do you wish to delete the selected product(s)?");
}

TEST_F(ProductChooserAndMenuTest, EditProductsOpensTheChooserAndTheEditor)
{
    QAction *entry = menuEntry(QStringLiteral("Edit products..."));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isEnabled());
    // Triggering the entry opens a chooser that the plugin keeps as its active selector. The
    // dynamic_pointer_cast checks that it is a product chooser.
    entry->trigger();
    auto selector = std::dynamic_pointer_cast<ZVBRProductServiceSelectionDialogController>(
        plugin->activeProductSelector());
    ASSERT_TRUE(selector);
    EXPECT_EQ(selector->selectButton()->text(), "Edit product...");
    EXPECT_EQ(selector->tableView()->selectionMode(), QAbstractItemView::ExtendedSelection);

    // Nothing chosen: nothing happens.
    plugin->zvbrHandleProductSelection({});
    EXPECT_TRUE(openEditors().isEmpty());

    // Two chosen: the first opens; the chooser stays.
    selector->selectRows({rowOf(selector, QStringLiteral("Installation")),
                          rowOf(selector, QStringLiteral("Widget"))});
    selector->selectButtonAction();
    ASSERT_EQ(openEditors().size(), 1);
    ZVBRProductEditDialogController *editor = openEditors().first();
    EXPECT_EQ(editor->product()->name(), "Installation");
    EXPECT_TRUE(selector->isRunning());

    // The chooser reloads the catalogue once the editor closes.
    makeProduct(QStringLiteral("Fitting"));
    EXPECT_EQ(rowOf(selector, QStringLiteral("Fitting")), -1);
    editor->close();
    EXPECT_GE(rowOf(selector, QStringLiteral("Fitting")), 0);

    // Closing the chooser clears the plugin's active selector.
    selector->close();
    EXPECT_FALSE(plugin->activeProductSelector());
}

TEST_F(ProductChooserAndMenuTest, EditProductsNeedsTheRight)
{
    // Turning the ProductEdit restriction on for every user and refreshing the rights takes the
    // right away. The queued acknowledge answers the one alert that editProducts shows.
    ASSERT_TRUE(ZVBRFeature::featureForID(QStringLiteral("ZVBR_Restriction.ProductEdit"))
                    ->setActiveForAllUsers(true));
    plugin->updateUserRights();
    interaction->acknowledge();
    plugin->editProducts();
    ASSERT_EQ(interaction->alerts().size(), 1);
    EXPECT_EQ(interaction->alerts().first().alert.informativeText,
              "You do not have permission to edit products.\nPlease consult your database "
              "administrator.");
    // Without the right, no chooser is opened.
    EXPECT_FALSE(plugin->activeProductSelector());
}

TEST_F(ProductChooserAndMenuTest, PricesOfNewLinesFollowTheEditedProduct)
{
    // From the menu: find the product, set its buying and selling, and a new line follows.
    menuEntry(QStringLiteral("Edit products..."))->trigger();
    auto selector = std::dynamic_pointer_cast<ZVBRProductServiceSelectionDialogController>(
        plugin->activeProductSelector());
    ASSERT_TRUE(selector);
    // Typing "widg" narrows the table to Widget alone, so row 0 is Widget.
    QTest::keyClicks(selector->searchField(), QStringLiteral("widg"));
    ASSERT_EQ(names(selector->tableData()), QStringList({"Widget"}));
    selector->selectRows({0});
    selector->selectButtonAction();
    ASSERT_EQ(openEditors().size(), 1);
    ZVBRProductEditDialogController *editor = openEditors().first();
    auto product = editor->product();

    // Replaces the text of a named line edit in the given tab and presses Return so the field
    // commits. An ASSERT inside this lambda only returns from the lambda, not from the test.
    const auto typeInto = [](ViewController &tab, const char *name, const QString &text) {
        auto *field = tab.view()->findChild<QLineEdit *>(QString::fromLatin1(name));
        ASSERT_NE(field, nullptr) << name;
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    };
    editor->showTabViewWithIdentifier(QStringLiteral("Buying"));
    // A buy price of 8 with a markup of 25 gives a sale price of 8 × 1.25 = 10, which the product
    // must hold once the markup field commits.
    typeInto(*editor->buyingViewController(), "buyPriceTextField", QStringLiteral("8"));
    editor->showTabViewWithIdentifier(QStringLiteral("Selling"));
    typeInto(*editor->sellingViewController(), "markupTextField", QStringLiteral("25"));
    EXPECT_EQ(product->salePrice(), D("10"));
    editor->close();
    // Saving stores the edits, so a product object built from the ID below reads them from the
    // database.
    ASSERT_TRUE(save());

    auto document = ZVBRDocument::initWithEstimate(db->estimate);
    // The new line item takes its prices from the stored product: sale price 10 and cost of goods
    // 8.
    auto line = ZVBRLineItem::createLineItemForDocument(
        document, ZVBRProductService::initWithProductServiceID(product->productServiceID()));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->salePrice(), D("10"));
    EXPECT_EQ(line->costOfGoods(), D("8"));
}

TEST_F(ProductChooserAndMenuTest, GeneralSettingsOpensThePluginsPreferencePane)
{
    QAction *entry = menuEntry(QStringLiteral("General settings..."));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isEnabled());
    entry->trigger();
    // With no document, preferencesForDocument gives the window the entry opened. Its selected
    // pane must be the plugin's general pane, and that pane must exist.
    DLPreferences *preferences = DLPreferences::preferencesForDocument(nullptr);
    ASSERT_NE(preferences, nullptr);
    EXPECT_EQ(preferences->selectedPane(),
              preferences->paneWithIdentifier(QStringLiteral("ZVBRGeneralPreference")));
    EXPECT_NE(preferences->selectedPane(), nullptr);
    EXPECT_TRUE(preferences->window()->isVisible());
    // The window is closed so it does not stay open into later tests.
    preferences->window()->close();
}

TEST_F(ProductChooserAndMenuTest, NewProductOpensInTheEditorAndJoinsTheList)
{
    auto chooser = openChooser(nullptr);
    const auto before = chooser->productData().size();
    // Action 0 is the table's add control. It adds one product to productData and opens that
    // product in an editor.
    chooser->tableControlAction(0);
    EXPECT_EQ(chooser->productData().size(), before + 1);
    ASSERT_EQ(openEditors().size(), 1);
    ZVBRProductEditDialogController *editor = openEditors().first();
    editor->product()->setName(QStringLiteral("Zebra crossing"));
    editor->close();
    // After the rename and the close, the new product is expected to be the last entry in
    // productData.
    EXPECT_EQ(names(chooser->productData()).last(), "Zebra crossing");
}

TEST_F(ProductChooserAndMenuTest, ALaterChooserIsNotClearedByAnEarlierOneClosing)
{
    plugin->editProducts();
    auto earlier = std::dynamic_pointer_cast<ZVBRProductServiceSelectionDialogController>(
        plugin->activeProductSelector());
    // A second call opens a second chooser, which becomes the active selector.
    plugin->editProducts();
    auto later = std::dynamic_pointer_cast<ZVBRProductServiceSelectionDialogController>(
        plugin->activeProductSelector());
    ASSERT_TRUE(earlier);
    ASSERT_TRUE(later);
    EXPECT_NE(earlier, later);
    // Closing the earlier chooser must not clear the active selector, because it now points to the
    // later one.
    earlier->close();
    EXPECT_EQ(plugin->activeProductSelector(), later);
    later->close();
    EXPECT_FALSE(plugin->activeProductSelector());
}

TEST_F(ProductChooserAndMenuTest, AHandlerThatDoesNotSayStaysOpenForTheNextSelection)
{
    makeProduct(QStringLiteral("Bolt"));
    makeProduct(QStringLiteral("Nut"));
    ASSERT_TRUE(save());
    QuietHandler handler;
    auto chooser = openChooser(&handler);
    // Both rows are selected before the first click. The selection survives the click, so the
    // second click hands over Bolt and Nut again.
    chooser->selectRows({rowOf(chooser, QStringLiteral("Bolt")), rowOf(chooser, QStringLiteral("Nut"))});
    chooser->selectButton()->click();
    EXPECT_TRUE(chooser->isRunning());
    EXPECT_EQ(chooser->selectedProducts().size(), 2) << "the selection stays";
    chooser->selectButton()->click();
    ASSERT_EQ(handler.selections.size(), 2);
    EXPECT_EQ(handler.selections.at(0), (QStringList{"Bolt", "Nut"}));
    // The callback never ran, so the chooser did not close.
    EXPECT_EQ(lastResult, -1);
}

TEST_F(ProductChooserAndMenuTest, ADoubleClickWithoutASelectionDoesNothing)
{
    makeProduct(QStringLiteral("Bolt"));
    ASSERT_TRUE(save());
    QuietHandler handler;
    // Runs once with the handler and once with no handler. Both must ignore the double click.
    for (ZVBRProductServiceSelectionHandler *opener : {static_cast<ZVBRProductServiceSelectionHandler *>(&handler),
                                                        static_cast<ZVBRProductServiceSelectionHandler *>(nullptr)}) {
        SCOPED_TRACE(opener ? "handler" : "no handler");
        auto chooser = openChooser(opener);
        ASSERT_TRUE(chooser->selectedProducts().isEmpty());
        // An invalid index stands for a double click on empty space, with no row selected.
        emit chooser->tableView()->doubleClicked(QModelIndex());
        EXPECT_TRUE(handler.selections.isEmpty()) << "no empty selection handed on";
        EXPECT_TRUE(chooser->isRunning()) << "an opener reading the chosen row would find none";
        EXPECT_EQ(lastResult, -1);
    }
}

TEST_F(ProductChooserAndMenuTest, SearchIgnoresCaseAndAccentsAndTakesTheTextAsItIs)
{
    makeProduct(QStringLiteral("CRÈME BRÛLÉE"));
    makeProduct(QStringLiteral("creme fraiche"));
    // This name holds a quote, a percent sign, an at-sign and "OR", so searches built from them
    // check that the search text is matched literally.
    makeProduct(QStringLiteral("Señor's %@ OR 1"));
    ASSERT_TRUE(save());
    auto chooser = openChooser(nullptr);
    const QList<std::pair<QString, QStringList>> searches{
        {QStringLiteral("crème"), {"CRÈME BRÛLÉE", "creme fraiche"}},
        {QStringLiteral("BRULEE"), {"CRÈME BRÛLÉE"}},
        {QStringLiteral("fraîche"), {"creme fraiche"}},
        {QStringLiteral("senor"), {"Señor's %@ OR 1"}},
        // Text that reads like query syntax is only ever a text to look for.
        {QStringLiteral("%@ or"), {"Señor's %@ OR 1"}},
        {QStringLiteral("' OR 1 == 1"), {}},
        {QStringLiteral("name contains[cd] \"\""), {}},
    };
    for (const auto &[text, expected] : searches) {
        SCOPED_TRACE(text.toStdString());
        chooser->searchField()->setText(text);
        QStringList found = names(chooser->tableData());
        // Other products in the database are dropped, so only the three made here are compared.
        found.removeIf([&](const QString &name) { return !QStringList{"CRÈME BRÛLÉE", "creme fraiche", "Señor's %@ OR 1"}.contains(name); });
        EXPECT_EQ(found, expected);
    }
}

// The chooser's "+" (a new product, opened in the editor) and "-" (the selected product deleted
// once confirmed) while the database refuses writes (its disk full, or a server that turns
// writes away), another product's editor holding a typed name: each is told once, stores
// nothing and leaves nothing for a later save, the list shows what is stored, the other
// editor keeps its typing, and once the database takes writes again the same button works.
TEST_F(ProductChooserAndMenuTest, AddingOrDeletingAProductTheDatabaseRefusesIsToldOnce)
{
    // Without Postgres, the sample database is reopened from a file before any writes are refused.
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin);
    auto oak = makeProduct(QStringLiteral("Oak board"));
    makeProduct(QStringLiteral("Old stock"));
    // This editor holds a typed, unsaved name for the whole test. Neither refused action may store
    // it or lose it.
    auto editor = openEditor(oak);
    auto *name = editor->window()->findChild<QLineEdit *>(QStringLiteral("nameTextField"));
    ASSERT_TRUE(name);
    name->setFocus();
    name->selectAll();
    TestSupport::typeText(name, QStringLiteral("Oak board, oiled"));
    ASSERT_EQ(oak->name(), "Oak board, oiled");

    // Reads names through a separate context, so it counts only what the database holds and not
    // the fixture context's pending changes. The list is sorted so the comparison ignores order.
    const auto storedProducts = [this] {
        QStringList stored;
        auto reader = db->openAnotherContext();
        EXPECT_TRUE(reader);
        if (reader) {
            for (const auto &row : reader->objectsForEntityNamed(QStringLiteral("ProductService")))
                stored << row->valueForKey(QStringLiteral("name")).toString();
        }
        stored.sort();
        return stored;
    };
    // The add button asks nothing first. The remove button is confirmed with Delete, which adds a
    // confirmation alert before the refusal alert. The text in told is searched for in the message
    // text and the informative text together.
    const struct
    {
        const char *button;
        bool confirmed;
        const char *told;
    } cases[] = {
        {"tableControlAdd", false, "The new product could not be saved"},
        {"tableControlRemove", true, "The product could not be deleted."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.button);
        auto chooser = openChooser(nullptr);
        if (c.confirmed)
            chooser->selectRows({rowOf(chooser, QStringLiteral("Old stock"))});
        auto *button = chooser->window()->findChild<QToolButton *>(QString::fromLatin1(c.button));
        ASSERT_TRUE(button);
        // These snapshots are taken before the refused click and compared with the state after it.
        const QStringList listed = names(chooser->productData());
        const QStringList stored = storedProducts();
        const int editors = int(openEditors().size());
        {
            // This script lives only for this attempt: a Delete answer when the case needs one,
            // then one acknowledge for the refusal.
            ScriptedInteraction script;
            if (c.confirmed)
                script.pressButton(QStringLiteral("Delete"));
            script.acknowledge();
            {
                // Writes are refused only while refusing exists. The inner block ends right after
                // the click, so the later save works.
                RefusingStore refusing(db->context());
                ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
                button->click();
            }
            // The confirmed case gives 2 alerts (confirmation and refusal); the add case gives 1.
            ASSERT_EQ(script.alerts().size(), c.confirmed ? 2 : 1) << "told once";
            const auto &told = script.alerts().last().alert;
            EXPECT_TRUE((told.messageText + told.informativeText).contains(QLatin1String(c.told)))
                << told.messageText.toStdString() << " / " << told.informativeText.toStdString();
        }
        EXPECT_EQ(storedProducts(), stored) << "nothing stored";
        EXPECT_EQ(names(chooser->productData()), listed) << "the list shows what is stored";
        EXPECT_EQ(int(openEditors().size()), editors) << "no editor on a product not stored";
        EXPECT_EQ(name->text(), "Oak board, oiled") << "the other editor keeps its typing";
        EXPECT_EQ(oak->name(), "Oak board, oiled");

        // What the other editor holds is its own to store; nothing of the refused action goes
        // with it.
        ASSERT_TRUE(save());
        QStringList expected = stored;
        // On the first pass the stored list still has "Oak board", which is replaced by the oiled
        // name. On the second pass the first save has already renamed it, indexOf gives -1, and
        // nothing is replaced.
        if (const auto at = expected.indexOf(QStringLiteral("Oak board")); at >= 0)
            expected.replace(at, QStringLiteral("Oak board, oiled"));
        expected.sort();
        EXPECT_EQ(storedProducts(), expected);

        // The database takes writes again: the same button works.
        ScriptedInteraction script;
        if (c.confirmed) {
            chooser->selectRows({rowOf(chooser, QStringLiteral("Old stock"))});
            script.pressButton(QStringLiteral("Delete"));
        }
        button->click();
        EXPECT_EQ(script.alerts().size(), c.confirmed ? 1 : 0);
        if (c.confirmed) {
            EXPECT_FALSE(storedProducts().contains(QStringLiteral("Old stock")));
            EXPECT_EQ(rowOf(chooser, QStringLiteral("Old stock")), -1);
        } else {
            EXPECT_EQ(storedProducts().size(), stored.size() + 1);
            // The successful add opens an editor on the new product. It is closed so the next case
            // starts from the same editor count.
            ASSERT_EQ(int(openEditors().size()), editors + 1);
            openEditors().last()->close();
        }
    }
}
