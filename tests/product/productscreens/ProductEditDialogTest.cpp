/*
 * Tests the product editor dialog: which tabs it shows for each product kind and flag, how changes
 * on the General tab reshape them, how fields write straight into the product, and what reaches
 * the database when the editor closes, including when the database refuses the write. The fixture
 * reaches General tab controls by object name and calls the tab's action methods after changing a
 * pop-up. openThroughTheModel opens an editor the way the product model does, through
 * showEditDialogWithTabViewIdentifier, and then finds it among the open editors. Many tests read
 * stored values through a second database context, so changes pending in the fixture's context do
 * not count as stored.
 */
#include "ProductScreensFixture.h"

#include "DLPObjectContext.h"
#include "DateTyping.h"
#include "GWProductService.h"
#include "RefusingStore.h"
#include "SampleInAFile.h"
#include "PopUpButton+ZVBR.h"
#include "TestDatabase.h"
#include "ZVBRProductEditStockViewController.h"
#include "ZVBRStockAdjustment.h"
#include "ZVBRWarehouse.h"

#include "ZVBRProductEditAccountingViewController.h"
#include "ZVBRProductEditDialogController.h"
#include "ZVBRProductEditGeneralViewController.h"
#include "ZVBRProductGrouping.h"
#include "ZVBRProductService.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

namespace {

class ProductEditDialogTest : public ProductScreensFixture
{
protected:
    // The editor window the product's model opened (titled with its name), or the active one.
    static QWidget *openedEditorWindow(const std::shared_ptr<ZVBRProductService> &product)
    {
        // Falls back to the active window. A visible top-level window titled with the product's
        // name takes its place, and when several match, the last one found is kept.
        QWidget *window = QApplication::activeWindow();
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->isVisible() && top->windowTitle() == product->name())
                window = top;
        }
        return window;
    }
    // Finds a child of the General tab's view by object name and type. findChild gives null when
    // no child has that name and type.
    template<class T = QWidget>
    T *generalControl(const std::shared_ptr<ZVBRProductEditDialogController> &editor,
                      const char *name)
    {
        return editor->generalViewController()->view()->findChild<T *>(QString::fromLatin1(name));
    }
    // Sets the type pop-up, then calls typePopUpAction so the product and its tabs follow the new
    // type. Index 0 is product, 1 is service and 2 is package, as the tests below check.
    void chooseType(const std::shared_ptr<ZVBRProductEditDialogController> &editor, int index)
    {
        generalControl<QComboBox>(editor, "typePopUp")->setCurrentIndex(index);
        editor->generalViewController()->typePopUpAction();
    }
    // Clicks a check box on the General tab, so the box's own click handling updates the product
    // and the tabs.
    void click(const std::shared_ptr<ZVBRProductEditDialogController> &editor, const char *box)
    {
        generalControl<QCheckBox>(editor, box)->click();
    }
};

// The two tabs that end every expected list, after the tabs that depend on kind and flags.
const QStringList Extras {"Extra fields", "Accounting"};

struct TabCase
{
    const char *name;
    // The kind picks the type code passed to makeProduct and whether the product is built. It is
    // not the pop-up index used by chooseType.
    int kind; // 0 product, 1 service, 2 package
    bool bought;
    bool sold;
    bool inventoried;
    // Passed to enableStockControl before the product is made.
    bool stockControl;
    // The expected tab identifiers, in order.
    QStringList tabs;
};

} // namespace

TEST_F(ProductEditDialogTest, TabsFollowKindAndFlags)
{
    // A service keeps its stored inventoried flag but shows no stock tabs, and with stock control
    // off no product shows them.
    const QList<TabCase> cases {
        {"bought, sold, inventoried", 0, true, true, true, true,
         QStringList {"General", "Buying", "Selling", "Stock", "Availability"} + Extras},
        {"bought and inventoried", 0, true, false, true, true,
         QStringList {"General", "Buying", "Stock", "Availability"} + Extras},
        {"sold only", 0, false, true, false, true, QStringList {"General", "Selling"} + Extras},
        {"inventoried only", 0, false, false, true, true,
         QStringList {"General", "Stock", "Availability"} + Extras},
        {"nothing", 0, false, false, false, true, QStringList {"General"} + Extras},
        {"package once bought, sold, inventoried", 2, true, true, true, true,
         QStringList {"General", "Components", "Selling", "Stock", "Availability"} + Extras},
        {"package neither sold nor inventoried", 2, true, false, false, true,
         QStringList {"General", "Components"} + Extras},
        {"service, inventoried flag stored", 1, true, true, true, true,
         QStringList {"General", "Buying", "Selling"} + Extras},
        {"stock control off", 0, true, true, true, false,
         QStringList {"General", "Buying", "Selling"} + Extras},
    };
    for (const TabCase &c : cases) {
        SCOPED_TRACE(c.name);
        enableStockControl(c.stockControl);
        // The second argument is the type code: 3 for a service, as the General tab sets it in
        // GeneralTabChangesReshapeTheTabs, and 2 otherwise.
        auto product = makeProduct(QString::fromLatin1(c.name), c.kind == 1 ? 3 : 2);
        product->setIsBought(c.bought);
        product->setIsSold(c.sold);
        product->setIsInventoried(c.inventoried);
        // The package kind is a built product, which shows Components in place of Buying.
        product->setIsBuiltProduct(c.kind == 2);
        auto editor = openEditor(product);
        EXPECT_EQ(editor->tabIdentifiers(), c.tabs);
        EXPECT_EQ(editor->selectedTabIdentifier(), "General");
        // Each editor is closed before the next case, so only one is open at a time.
        editor->close();
    }
}

TEST_F(ProductEditDialogTest, GeneralTabChangesReshapeTheTabs)
{
    auto product = wrap(db->product);
    auto editor = openEditor(product);
    editor->showTabViewWithIdentifier(QStringLiteral("Buying"));
    ASSERT_EQ(editor->selectedTabIdentifier(), "Buying");

    // Package: Components takes Buying's place, and the bought box is off and disabled.
    chooseType(editor, 2);
    EXPECT_TRUE(product->isBuiltProduct());
    EXPECT_EQ(product->typeCode(), 2);
    EXPECT_EQ(editor->tabIdentifiers(),
              QStringList({"General", "Components", "Selling", "Stock", "Availability"}) + Extras);
    EXPECT_FALSE(generalControl<QCheckBox>(editor, "isBoughtCheckBox")->isEnabled());
    EXPECT_FALSE(generalControl<QCheckBox>(editor, "isBoughtCheckBox")->isChecked());

    // Back to Product: the stored bought flag shows again, and Buying with it.
    chooseType(editor, 0);
    EXPECT_TRUE(generalControl<QCheckBox>(editor, "isBoughtCheckBox")->isEnabled());
    EXPECT_TRUE(generalControl<QCheckBox>(editor, "isBoughtCheckBox")->isChecked());
    EXPECT_EQ(editor->tabIdentifiers(),
              QStringList({"General", "Buying", "Selling", "Stock", "Availability"}) + Extras);

    // The General tab is shown again before its boxes are clicked.
    editor->showTabViewWithIdentifier(QStringLiteral("General"));
    // Not sold: Selling goes; Stock comes back one place earlier.
    click(editor, "isSoldCheckBox");
    EXPECT_FALSE(product->isSold());
    click(editor, "isInventoriedCheckBox");
    EXPECT_EQ(editor->tabIdentifiers(), QStringList({"General", "Buying"}) + Extras);
    // Turning inventoried back on returns Stock and Availability after Buying, because Selling is
    // gone.
    click(editor, "isInventoriedCheckBox");
    EXPECT_EQ(editor->tabIdentifiers(),
              QStringList({"General", "Buying", "Stock", "Availability"}) + Extras);

    // Service: cannot be inventoried; the stock tabs disappear.
    chooseType(editor, 1);
    EXPECT_EQ(product->typeCode(), 3);
    EXPECT_FALSE(generalControl<QCheckBox>(editor, "isInventoriedCheckBox")->isEnabled());
    EXPECT_FALSE(generalControl<QCheckBox>(editor, "isInventoriedCheckBox")->isChecked());
    // Switching to service leaves only General and Buying besides the extras.
    EXPECT_EQ(editor->tabIdentifiers(), QStringList({"General", "Buying"}) + Extras);
}

TEST_F(ProductEditDialogTest, ShowsTabsByIdentifierOnly)
{
    auto product = wrap(db->product);
    product->setIsInventoried(false);
    auto editor = openEditor(product);
    editor->showTabViewWithIdentifier(QStringLiteral("Availability")); // not shown
    EXPECT_EQ(editor->selectedTabIdentifier(), "General");
    editor->showTabViewWithIdentifier(QStringLiteral("Accounting"));
    EXPECT_EQ(editor->selectedTabIdentifier(), "Accounting");
    // An empty identifier leaves the selected tab as it was.
    editor->showTabViewWithIdentifier(QString());
    EXPECT_EQ(editor->selectedTabIdentifier(), "Accounting");
}

TEST_F(ProductEditDialogTest, ModelOpensTheEditorOnTheAvailabilityTab)
{
    auto product = wrap(db->product);
    qint64 result = -1;
    // The callback receives the result once the window closes and posted events have run.
    product->showEditDialogWithTabViewIdentifier(QStringLiteral("Availability"),
                                                 [&](qint64 r) { result = r; });
    QWidget *window = openedEditorWindow(product);
    ASSERT_NE(window, nullptr);
    auto *tabs = window->findChild<QTabWidget *>(QStringLiteral("tabView"));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "Availability");
    // The model opens the editor with the stay-on-top flag.
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    window->close();
    // The result callback arrives through posted events, so they are processed before the check.
    runPostedEvents();
    EXPECT_EQ(result, 0);
}

// The editor opened from a list writes into the product as the user types: closing it stores
// what was typed, or it would go when the program quits.
TEST_F(ProductEditDialogTest, ClosingTheEditorStoresWhatWasTyped)
{
    auto product = wrap(db->product);
    product->showEditDialogWithTabViewIdentifier(QString(), {});
    QWidget *window = openedEditorWindow(product);
    ASSERT_NE(window, nullptr);
    auto *name = window->findChild<QLineEdit *>(QStringLiteral("nameTextField"));
    ASSERT_NE(name, nullptr);
    // Each keystroke writes into the product, so the name is already "Oak bench" before the window
    // closes.
    name->clear();
    QTest::keyClicks(name, QStringLiteral("Oak bench"));
    ASSERT_EQ(product->name(), "Oak bench");
    window->close();
    runPostedEvents();
    EXPECT_FALSE(db->context().hasChanges()) << "the typed name is only held";
    // The stored name is checked only when a second context can be opened, and that context must
    // read the typed name.
    if (auto other = db->openAnotherContext()) {
        const auto stored = other->objectForEntityNamed(QStringLiteral("ProductService"), db->product->primaryKeyValue());
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->valueForKey(QStringLiteral("name")).toString(), "Oak bench");
    }
}

TEST_F(ProductEditDialogTest, NameRetitlesTheWindowAndFieldsWriteThrough)
{
    // An empty name gives an empty window title. Typing "Ab" then retitles the window and writes
    // the name.
    auto product = makeProduct(QString());
    auto editor = openEditor(product);
    EXPECT_EQ(editor->window()->windowTitle(), "");
    auto *name = generalControl<QLineEdit>(editor, "nameTextField");
    QTest::keyClicks(name, QStringLiteral("Ab"));
    EXPECT_EQ(editor->window()->windowTitle(), "Ab");
    EXPECT_EQ(product->name(), "Ab");
    QTest::keyClicks(generalControl<QLineEdit>(editor, "skuNumberTextField"),
                     QStringLiteral("S-1"));
    EXPECT_EQ(product->sku(), "S-1");
    product->setName(QStringLiteral("Garden bench"));
    saveScreenshot(editor->window(), QStringLiteral("ZVBRProductEditDialogController"));
}

TEST_F(ProductEditDialogTest, GroupingPopUpShowsAndStoresTheGrouping)
{
    auto product = wrap(db->product);
    auto editor = openEditor(product);
    auto *popUp = generalControl<QComboBox>(editor, "productGroupingPopUp");
    EXPECT_EQ(popUp->currentText(), "None");
    // Index 0 is "None". The branch runs only when an item at index 2 exists, and picks that
    // grouping.
    if (popUp->count() > 2) {
        popUp->setCurrentIndex(2);
        // popUpDidChange is called after each index change so the product stores the choice.
        editor->generalViewController()->popUpDidChange();
        EXPECT_TRUE(product->productGroupingID().has_value());
        popUp->setCurrentIndex(0);
        editor->generalViewController()->popUpDidChange();
        EXPECT_FALSE(product->productGroupingID().has_value());
    }
}

// Grouping IDs start at 0: the product of the first grouping opens showing that grouping,
// not "None", and choosing "None" still clears it.
TEST_F(ProductEditDialogTest, TheFirstGroupingIsShownAsItselfNotAsNone)
{
    auto first = ZVBRProductGrouping::productGroupingWithName(QStringLiteral("Hardware"), true);
    auto second = ZVBRProductGrouping::productGroupingWithName(QStringLiteral("Timber"), true);
    ASSERT_TRUE(first && second);
    // The first grouping made gets ID 0. A has_value check, not a zero check, tells it apart from
    // no grouping.
    ASSERT_EQ(first->groupingID(), std::optional<qint64>(0));
    auto product = wrap(db->product);
    product->setProductGrouping(first);
    auto editor = openEditor(product);
    auto *popUp = generalControl<QComboBox>(editor, "productGroupingPopUp");
    EXPECT_EQ(popUp->currentText(), QStringLiteral("Hardware"));
    // Index 0 is "None", which clears the grouping.
    popUp->setCurrentIndex(0);
    editor->generalViewController()->popUpDidChange();
    EXPECT_EQ(popUp->currentText(), QStringLiteral("None"));
    EXPECT_FALSE(product->productGroupingID().has_value());
}

TEST_F(ProductEditDialogTest, AccountingShowsNotApplicableForWhatDoesNotApply)
{
    // The service is sold but not bought, and both account codes are set, so only the sales code
    // should show.
    auto service = wrap(db->service);
    service->setIsBought(false);
    service->setIsSold(true);
    service->setSalesAccountCode(QStringLiteral("4100"));
    service->setCogsAccountCode(QStringLiteral("5100"));
    auto editor = openEditor(service);
    editor->showTabViewWithIdentifier(QStringLiteral("Accounting"));
    // The Accounting tab is the last additional view controller.
    QWidget *view = editor->additionalViewControllers().last()->view();
    auto *sales = view->findChild<QLineEdit *>(QStringLiteral("salesAccountTextField"));
    auto *cos = view->findChild<QLineEdit *>(QStringLiteral("cosAccountTextField"));
    auto *soh = view->findChild<QLineEdit *>(QStringLiteral("sohAccountTextField"));
    EXPECT_EQ(sales->text(), "4100");
    // Cost of sales does not apply to a service that is not bought. The field is empty, disabled
    // and shows N/A, while the stored code stays in the product.
    EXPECT_TRUE(cos->text().isEmpty());
    EXPECT_EQ(cos->placeholderText(), "N/A");
    EXPECT_FALSE(cos->isEnabled());
    EXPECT_EQ(soh->placeholderText(), "N/A");
    saveScreenshot(view, QStringLiteral("ZVBRProductEditAccountingViewController"));

    // Not sold any more: N/A, the code kept; sold again: the code is back.
    service->setIsSold(false);
    // Switching to General and back refreshes the Accounting tab from the product's flags.
    editor->showTabViewWithIdentifier(QStringLiteral("General"));
    editor->showTabViewWithIdentifier(QStringLiteral("Accounting"));
    EXPECT_EQ(sales->placeholderText(), "N/A");
    EXPECT_EQ(service->salesAccountCode(), "4100");
    service->setIsSold(true);
    editor->showTabViewWithIdentifier(QStringLiteral("General"));
    editor->showTabViewWithIdentifier(QStringLiteral("Accounting"));
    EXPECT_EQ(sales->text(), "4100");
    // Typing appends to the code shown, so 4100 followed by 9 gives 41009 in the product.
    QTest::keyClicks(sales, QStringLiteral("9"));
    EXPECT_EQ(service->salesAccountCode(), "41009");
}

TEST_F(ProductEditDialogTest, ExtraFieldsWriteThrough)
{
    auto product = wrap(db->product);
    // Extra slot 2 is filled before the editor opens, so the field must show it on opening.
    product->setExtra(2, QStringLiteral("blue"));
    auto editor = openEditor(product);
    editor->showTabViewWithIdentifier(QStringLiteral("Extra fields"));
    // The Extra fields tab is the first additional view controller.
    QWidget *view = editor->additionalViewControllers().first()->view();
    auto *second = view->findChild<QLineEdit *>(QStringLiteral("extraField2TextField"));
    EXPECT_EQ(second->text(), "blue");
    QTest::keyClicks(view->findChild<QLineEdit *>(QStringLiteral("extraField5TextField")),
                     QStringLiteral("x"));
    EXPECT_EQ(product->extra(5), "x");
    saveScreenshot(view, QStringLiteral("ZVBRProductEditExtraFieldsViewController"));
}

TEST_F(ProductEditDialogTest, ExtraDateStoresTheDateTyped)
{
    auto product = wrap(db->product);
    // DateTyping drives the typing and calls this lambda for a fresh field each time. The lambda
    // starts the field with no date, or with the start date at noon UTC.
    DateTyping::expectTypedDatesStored("Extra Date 1", true, [&](bool fromNone) {
        // Editors from the previous round are closed and their events run first, so only one
        // editor edits the product.
        for (const auto &editor : editors)
            editor->close();
        editors.clear();
        runPostedEvents();
        product->setExtraDate1(fromNone ? QDateTime() : QDateTime(DateTyping::startDate(), QTime(12, 0), Qt::UTC));
        auto editor = openEditor(product);
        editor->showTabViewWithIdentifier(QStringLiteral("Extra fields"));
        QWidget *view = editor->additionalViewControllers().first()->view();
        DateTyping::OpenField opened;
        opened.field = view->findChild<QDateEdit *>(QStringLiteral("extraDate1TextField"));
        // Reads the stored date as a UTC date, or nullopt when no date is set.
        opened.stored = [product]() -> std::optional<QDate> {
            const QDateTime stored = product->extraDate1();
            return stored.isValid() ? std::optional<QDate>(stored.toUTC().date()) : std::nullopt;
        };
        return opened;
    });
}

TEST_F(ProductEditDialogTest, PictureIsChosenFromAFileAndCleared)
{
    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("bench.png"));
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    // A real 40×20 PNG and a text file with a .png name, so both an accepted file and a refused
    // one can be tried.
    ASSERT_TRUE(image.save(picture));
    const QString notAPicture = folder.filePath(QStringLiteral("notes.png"));
    QFile file(notAPicture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("plain text");
    file.close();

    auto product = wrap(db->product);
    auto editor = openEditor(product);
    auto general = editor->generalViewController();
    // The next file dialog is answered with the picture's path.
    interaction->chooseFiles({picture});
    general->chooseImage();
    EXPECT_EQ(product->imageObject().size(), QSize(40, 20));
    EXPECT_FALSE(generalControl<QLabel>(editor, "productImageView")->pixmap().isNull());
    saveScreenshot(editor->window(), QStringLiteral("ZVBRProductEditGeneralViewController"));

    // A file that is no picture is refused and the picture kept.
    interaction->chooseFiles({notAPicture}).acknowledge();
    general->chooseImage();
    EXPECT_EQ(interaction->alerts().size(), 1);
    EXPECT_FALSE(product->imageObject().isNull());

    // Clearing leaves the product with a null image.
    general->clearImage();
    EXPECT_TRUE(product->imageObject().isNull());
}

// Another user files the product under a second grouping while this editor is open; the
// grouping chosen here becomes the first and theirs stays, as does every other field they
// stored. "None" here takes off the grouping this editor showed, not theirs.
TEST_F(ProductEditDialogTest, AGroupingChosenHereKeepsWhatAnotherUserStored)
{
    reopenSampleInAFile(db, *plugin);
    enableStockControl();
    auto hardware = ZVBRProductGrouping::productGroupingWithName(QStringLiteral("Hardware"), true);
    auto timber = ZVBRProductGrouping::productGroupingWithName(QStringLiteral("Timber"), true);
    auto paint = ZVBRProductGrouping::productGroupingWithName(QStringLiteral("Paint"), true);
    ASSERT_TRUE(hardware && timber && paint);
    // The product's grouping IDs, turned into grouping names in the order stored.
    const auto ids = [](const std::shared_ptr<ZVBRProductService> &product) {
        QStringList names;
        for (qint64 id : product->productGroupingIDs())
            names << ZVBRProductGrouping::productGroupingWithID(QVariant(id))->name();
        return names;
    };
    // Loads the product again through a new context, so the result is what the database holds.
    const auto storedNow = [this](const std::shared_ptr<ZVBRProductService> &product) {
        auto reader = db->openAnotherContext();
        EXPECT_TRUE(reader);
        return ZVBRProductService::initWithProductServiceID(product->productServiceID(), reader.get());
    };

    const struct
    {
        const char *chosen; // in this editor's pop-up
        QStringList groupings; // as stored after both
    } cases[] = {{"Paint", {"Paint", "Timber", "Hardware"}}, {"None", {"Timber"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen);
        auto product = makeProduct(QStringLiteral("Shelf bracket"));
        product->setProductGrouping(hardware);
        ASSERT_TRUE(save());
        ASSERT_EQ(ids(storedNow(product)), QStringList {"Hardware"});
        auto editor = openEditor(product);
        auto *popUp = generalControl<QComboBox>(editor, "productGroupingPopUp");
        ASSERT_EQ(popUp->currentText(), "Hardware");
        {
            auto other = db->openAnotherContext();
            ASSERT_TRUE(other);
            auto theirs = ZVBRProductService::initWithProductServiceID(product->productServiceID(), other.get());
            theirs->setProductGrouping(timber);
            theirs->setExtra(1, QStringLiteral("theirs"));
            QString error;
            ASSERT_TRUE(other->saveChanges(&error)) << error.toStdString();
        }
        popUp->setFocus();
        const int index = popUp->findText(QString::fromLatin1(c.chosen));
        ASSERT_GE(index, 0);
        popUp->setCurrentIndex(index);
        // setCurrentIndex does not emit QComboBox::activated, which signals a user's choice, so it
        // is emitted by hand with the same index.
        emit popUp->activated(index);
        // The choice is saved before the editor closes, and the stored state is then read back.
        ASSERT_TRUE(save());
        editor->close();

        const auto stored = storedNow(product);
        EXPECT_EQ(ids(stored), c.groupings);
        EXPECT_EQ(stored->extra(1), "theirs");
    }
}

// Closing the editor stores what was typed; when the database refuses it (a full disk), the
// user is told, and the editor's product shows what is stored.
TEST_F(ProductEditDialogTest, TypingTheDatabaseRefusesIsToldWhenTheEditorCloses)
{
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin);
    auto product = wrap(db->product);
    const QString before = product->name();
    product->showEditDialogWithTabViewIdentifier(QString(), {});
    QWidget *window = openedEditorWindow(product);
    ASSERT_NE(window, nullptr);
    auto *name = window->findChild<QLineEdit *>(QStringLiteral("nameTextField"));
    auto *sku = window->findChild<QLineEdit *>(QStringLiteral("skuNumberTextField"));
    ASSERT_TRUE(name && sku);
    // One acknowledge is queued for the alert about the refused store.
    interaction->acknowledge();
    {
        // The typing and the close both happen while writes are refused, so the store made on
        // closing fails.
        RefusingStore refusing(db->context());
        ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Oak bench"));
        QTest::keyClick(name, Qt::Key_Tab);
        QTest::keyClicks(sku, QStringLiteral("S-1"));
        window->close();
        runPostedEvents();
    }
    ASSERT_EQ(interaction->alerts().size(), 1);
    EXPECT_EQ(interaction->alerts().first().alert.messageText, "Your changes could not be saved.");
    // After the refusal the product shows the stored name again, and the stored sku stays empty.
    EXPECT_EQ(product->name(), before);
    auto other = db->openAnotherContext();
    ASSERT_TRUE(other);
    const auto stored = other->objectForEntityNamed(QStringLiteral("ProductService"), db->product->primaryKeyValue());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->valueForKey(QStringLiteral("name")).toString(), before);
    EXPECT_EQ(stored->valueForKey(QStringLiteral("sku")).toString(), "");
}

namespace {

// The editor the model opens for the product (through its presenter, whose close stores what
// was typed), with its name field.
struct ModelEditor
{
    // Stays null when no open editor has the product, and window and name then stay null too.
    ZVBRProductEditDialogController *controller = nullptr;
    QWidget *window = nullptr;
    QLineEdit *name = nullptr;
};

// Opens the editor through the model, then picks the open editor whose product is the same object.
// If several match, the last one found is used.
ModelEditor openThroughTheModel(const std::shared_ptr<ZVBRProductService> &product,
                                const QString &tab = QString())
{
    product->showEditDialogWithTabViewIdentifier(tab, {});
    ModelEditor editor;
    for (ZVBRProductEditDialogController *running : ProductScreensFixture::openEditors()) {
        if (running->product() == product)
            editor.controller = running;
    }
    if (editor.controller) {
        editor.window = editor.controller->window();
        editor.name = editor.window->findChild<QLineEdit *>(QStringLiteral("nameTextField"));
    }
    return editor;
}

// Selects all and types, replacing the name one keystroke at a time.
void typeName(const ModelEditor &editor, const QString &text)
{
    editor.name->setFocus();
    editor.name->selectAll();
    QTest::keyClicks(editor.name, text);
}

} // namespace

// Two product editors are open; another user deletes "Pine board"; "Oak board, oiled" is typed
// into the Oak editor; the Pine editor is closed. Pine's refusal is told once and takes back
// Pine's edits only: the Oak editor and its product still hold the typed name, and closing it
// stores that.
TEST_F(ProductEditDialogTest, ARefusedCloseKeepsWhatAnotherEditorHoldsTyped)
{
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin);
    auto pine = makeProduct(QStringLiteral("Pine board"));
    auto oak = makeProduct(QStringLiteral("Oak board"));
    ASSERT_TRUE(save());
    const ModelEditor pineEditor = openThroughTheModel(pine);
    const ModelEditor oakEditor = openThroughTheModel(oak);
    ASSERT_TRUE(pineEditor.name && oakEditor.name);
    // Pine's typed name is held in its editor before the other user deletes Pine.
    typeName(pineEditor, QStringLiteral("Pine board, planed"));
    {
        // Another context deletes Pine and stores the deletion, so closing Pine's editor fails.
        auto other = db->openAnotherContext();
        ASSERT_TRUE(other);
        const auto theirs = other->objectForEntityNamed(QStringLiteral("ProductService"), pine->productServiceID());
        ASSERT_TRUE(theirs);
        other->deleteObject(theirs);
        QString error;
        ASSERT_TRUE(other->saveChanges(&error)) << error.toStdString();
    }
    typeName(oakEditor, QStringLiteral("Oak board, oiled"));
    // One acknowledge is queued, for Pine's refusal.
    interaction->acknowledge();
    pineEditor.window->close();
    runPostedEvents();
    ASSERT_EQ(interaction->alerts().size(), 1);
    EXPECT_EQ(interaction->alerts().first().alert.messageText, "Your changes could not be saved.");

    EXPECT_EQ(oakEditor.name->text(), "Oak board, oiled");
    EXPECT_EQ(oak->name(), "Oak board, oiled") << "the editor shows what its product holds";
    oakEditor.window->close();
    runPostedEvents();
    EXPECT_EQ(interaction->alerts().size(), 1) << "the Oak editor's close is stored";
    auto reader = db->openAnotherContext();
    ASSERT_TRUE(reader);
    const auto stored = reader->objectForEntityNamed(QStringLiteral("ProductService"), oak->productServiceID());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->valueForKey(QStringLiteral("name")).toString(), "Oak board, oiled");
    // Once both editors have closed, no changes are pending in the fixture's context.
    EXPECT_FALSE(db->context().hasChanges());
}

// "Received Stock" 5 while the disk is full and the editor holds a typed name: the movement
// is told and stores nothing; the name stays typed in the editor and its product, and
// closing the editor stores it.
TEST_F(ProductEditDialogTest, ARefusedStockMovementKeepsWhatTheEditorHoldsTyped)
{
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin);
    enableStockControl();
    auto product = makeProduct(QStringLiteral("Oak board"));
    product->setIsInventoried(true);
    // 2 in stock at the first warehouse before the editor opens.
    product->setStockForWarehouseID(*first->warehouseID(), D("2"));
    ASSERT_TRUE(save());
    const ModelEditor editor = openThroughTheModel(product);
    ASSERT_TRUE(editor.name);
    typeName(editor, QStringLiteral("Oak board, oiled"));
    editor.controller->showTabViewWithIdentifier(QStringLiteral("Stock"));
    auto stock = editor.controller->inventoryViewController();
    ASSERT_TRUE(stock);
    interaction->acknowledge();
    {
        RefusingStore refusing(db->context());
        ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
        stock->fromWarehousePopUp()->setCurrentIndex(0); // "Received Stock"
        // The target warehouse is picked by its item tag, which is the warehouse ID.
        ASSERT_TRUE(zvbrSelectItemWithTag(stock->toWarehousePopUp(), *first->warehouseID()));
        stock->transferQtyTextField()->setFocus();
        QTest::keyClicks(stock->transferQtyTextField(), QStringLiteral("5"));
        // The transfer is attempted while writes are refused.
        stock->view()->findChild<QPushButton *>(QStringLiteral("transferStockButton"))->click();
    }
    ASSERT_EQ(interaction->alerts().size(), 1);
    EXPECT_EQ(interaction->alerts().first().alert.informativeText, "The stock movement could not be saved.");
    // The stock stays 2. The refused 5 would have made it 7.
    EXPECT_EQ(product->stockQuantityAtWarehouseID(*first->warehouseID()), D("2"));
    EXPECT_EQ(editor.name->text(), "Oak board, oiled");
    EXPECT_EQ(product->name(), "Oak board, oiled") << "the editor shows what its product holds";

    editor.window->close();
    runPostedEvents();
    EXPECT_EQ(interaction->alerts().size(), 1);
    auto reader = db->openAnotherContext();
    ASSERT_TRUE(reader);
    const auto stored = ZVBRProductService::initWithProductServiceID(product->productServiceID(), reader.get());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->name(), "Oak board, oiled");
    EXPECT_EQ(stored->stockQuantityAtWarehouseID(*first->warehouseID()), D("2")) << "the refused 5 never arrive";
    // No stock adjustment record was stored for the product.
    EXPECT_TRUE(ZVBRStockAdjustment::stockAdjustmentsForProduct(stored).isEmpty());
}

// A product named with "[*]" titles its editor with it, opened and typed: the title shows the
// name as written, not Qt's place of the modified mark.
TEST_F(ProductEditDialogTest, ANameWithTheTitlesPlaceholderTitlesTheEditorAsWritten)
{
    auto product = makeProduct(QStringLiteral("Bolt [*] M8"));
    auto editor = openEditor(product);
    QWidget *window = editor->window();
    // The window is shown and waited on until it is exposed, so its platform window handle exists
    // and carries the title.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_TRUE(window->windowHandle());
    EXPECT_EQ(window->windowHandle()->title(), "Bolt [*] M8");
    auto *name = generalControl<QLineEdit>(editor, "nameTextField");
    name->setFocus();
    // end(false) moves the cursor to the end without selecting anything, so the typed text is
    // appended.
    name->end(false);
    QTest::keyClicks(name, QStringLiteral(" [*]"));
    EXPECT_EQ(product->name(), "Bolt [*] M8 [*]");
    // The title keeps both "[*]" marks exactly as typed.
    EXPECT_EQ(window->windowHandle()->title(), "Bolt [*] M8 [*]");
    window->close();
}
