#include "CatalogueScreensFixture.h"
#include "DLImageLibrary.h"

#include "FakeClock.h"
#include "FigureCells.h"
#include "LayoutCheck.h"
#include "Screenshots.h"
#include "TestSupport.h"
#include "ViewController+ZVBR.h"
#include "ZVBRProductImportViewController.h"
#include "ZVBRProductReorderingViewController.h"
#include "ZVBRProductSummaryViewController.h"
#include "ZVBRStockQuantityViewController.h"
#include "ZVBRStockValuationViewController.h"
#include "ZVBRProductService.h"
#include "ZVBRStockAdjustment.h"
#include "ZVBRStocktake.h"
#include "ZVBRStocktakeEditViewController.h"
#include "ZVBRStocktakeSelectionViewController.h"
#include "ZVBRStocktakeSheetModel.h"
#include "ZVBRWarehouse.h"

#include <QCheckBox>
#include <QIcon>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QPushButton>
#include <QTableView>

namespace {

class StocktakeScreensTest : public CatalogueScreensFixture
{
protected:
    void SetUp() override
    {
        CatalogueScreensFixture::SetUp();
        clock.set(QDateTime(QDate(2025, 7, 1), QTime(8, 0), Qt::UTC));
        widget = makeProduct(QStringLiteral("Widget"));
        widget->setIdCode(QStringLiteral("xabcx"));
        widget->setWarehouseLocation(QStringLiteral("A1"), qint64(1));
        gadget = makeProduct(QStringLiteral("Gâdget"));
        empty = makeProduct(QStringLiteral("Empty"));
        widget->setStockForWarehouseID(qint64(1), D("10"));
        gadget->setStockForWarehouseID(qint64(1), D("4"));
        empty->setIsInventoried(true);
        ASSERT_TRUE(save());
    }

    // The list, its count sheets kept in `sheets` instead of opening windows.
    std::shared_ptr<ZVBRStocktakeSelectionViewController> list()
    {
        auto controller = std::make_shared<ZVBRStocktakeSelectionViewController>();
        controller->setSheetPresenter([this](std::shared_ptr<ZVBRStocktakeEditViewController> sheet,
                                             std::function<void(qint64)> completion) {
            QObject::connect(sheet.get(), &ZVBRStocktakeEditViewController::closedWithResult, sheet.get(),
                             [completion](qint64 result) { completion(result); });
            sheet->view();
            sheets.append(sheet);
        });
        controller->view();
        return controller;
    }

    QStringList shownNames(ZVBRStocktakeEditViewController &sheet)
    {
        QStringList names;
        for (const auto &product : sheet.sheetModel()->products())
            names.append(product->name());
        names.sort();
        return names;
    }

    int rowOf(ZVBRStocktakeEditViewController &sheet, const std::shared_ptr<ZVBRProductService> &product)
    {
        const auto &products = sheet.sheetModel()->products();
        for (int i = 0; i < products.size(); ++i)
            if (products.at(i)->productServiceID() == product->productServiceID())
                return i;
        return -1;
    }

    bool count(ZVBRStocktakeEditViewController &sheet, const std::shared_ptr<ZVBRProductService> &product,
               const QString &text)
    {
        auto *model = sheet.sheetModel();
        return model->setData(model->index(rowOf(sheet, product), model->columnWithIdentifier(QStringLiteral("counted"))),
                              text);
    }

    FakeClock clock;
    std::shared_ptr<ZVBRProductService> widget, gadget, empty;
    QList<std::shared_ptr<ZVBRStocktakeEditViewController>> sheets;
};

} // namespace

TEST_F(StocktakeScreensTest, OneActiveStocktakePerWarehouseCheckedWhenStartedAndWhenSaved)
{
    auto controller = list();
    interaction->choosePopUp(0); // the default warehouse
    controller->tableControlAction(0);
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(interaction->alerts().at(0).alert.messageText, "Please select a warehouse...");
    EXPECT_EQ(controller->tableData().size(), 0) << "stored only when the sheet is saved";
    sheets.at(0)->saveAndCloseButtonAction();
    ASSERT_EQ(controller->tableData().size(), 1);

    interaction->choosePopUp(0).acknowledge();
    controller->tableControlAction(0);
    EXPECT_EQ(sheets.size(), 1);
    EXPECT_EQ(interaction->alerts().last().alert.messageText, "Active stocktake exists for warehouse.");

    // Two sheets for the second warehouse begun at once: the later save is refused.
    interaction->choosePopUp(1);
    controller->tableControlAction(0);
    interaction->choosePopUp(1);
    controller->tableControlAction(0);
    ASSERT_EQ(sheets.size(), 3);
    sheets.at(1)->saveAndCloseButtonAction();
    interaction->acknowledge();
    sheets.at(2)->saveAndCloseButtonAction();
    EXPECT_EQ(interaction->alerts().last().alert.messageText, "Active stocktake exists for warehouse.");
    EXPECT_EQ(ZVBRStocktake::activeStocktakes().size(), 2);

    // Cancel in the warehouse question starts nothing.
    interaction->pressButton(1);
    controller->tableControlAction(0);
    EXPECT_EQ(sheets.size(), 3);
    controller->view()->resize(560, 360);
    EXPECT_FALSE(TestSupport::saveScreenshot(controller->view(), QStringLiteral("ZVBRStocktakeSelectionViewController")).isEmpty());
}

TEST_F(StocktakeScreensTest, SheetFiltersCountsAndShowsVariance)
{
    auto stocktake = ZVBRStocktake::createNewStocktakeForWarehouseID(qint64(1));
    ASSERT_TRUE(stocktake->saveChanges());
    auto sheet = ZVBRStocktakeEditViewController::initWithStocktake(stocktake);
    sheet->view();
    EXPECT_EQ(shownNames(*sheet), (QStringList {"Empty", "Gâdget", "Widget"}));

    EXPECT_TRUE(count(*sheet, gadget, QStringLiteral("3")));
    EXPECT_TRUE(count(*sheet, empty, QStringLiteral("2")));
    EXPECT_FALSE(count(*sheet, widget, QStringLiteral("ten"))) << "not a number: refused";
    const auto text = [&](const std::shared_ptr<ZVBRProductService> &product, const char *identifier) {
        return sheet->sheetModel()->text(rowOf(*sheet, product), QString::fromLatin1(identifier));
    };
    EXPECT_EQ(text(gadget, "variance"), "-1");
    EXPECT_EQ(text(widget, "variance"), "") << "never counted";
    EXPECT_EQ(text(widget, "location"), "A1");

    auto *view = sheet->view();
    const struct
    {
        bool hideNoStock, hideNoLocation;
        const char *search;
        QStringList expected;
    } filters[] = {
        {true, false, "", {"Gâdget", "Widget"}}, // the counted empty product vanishes too
        {false, true, "", {"Widget"}},
        {false, false, "ABC", {"Widget"}},
        {false, false, "gadget", {"Gâdget"}},
        {false, false, "", {"Empty", "Gâdget", "Widget"}},
    };
    for (const auto &f : filters) {
        view->findChild<QCheckBox *>(QStringLiteral("hideNoStockCheckBox"))->setChecked(f.hideNoStock);
        view->findChild<QCheckBox *>(QStringLiteral("hideNoLocationCheckBox"))->setChecked(f.hideNoLocation);
        view->findChild<QLineEdit *>(QStringLiteral("searchField"))->setText(QString::fromLatin1(f.search));
        EXPECT_EQ(shownNames(*sheet), f.expected) << f.search << f.hideNoStock << f.hideNoLocation;
    }
    view->resize(760, 400);
    EXPECT_FALSE(TestSupport::saveScreenshot(view, QStringLiteral("ZVBRStocktakeEditViewController")).isEmpty());

    // Closed without saving: the stored stocktake keeps no count.
    sheet->cancelButtonAction();
    const auto stored = ZVBRStocktake::stocktakeWithStocktakeID(*stocktake->stocktakeID());
    EXPECT_FALSE(stored->stocktakeData().value(gadget->productServiceID().toString()).toMap().contains("counted"));
}

TEST_F(StocktakeScreensTest, FinalisingAtOnceAdjustsOnlyCountedLines)
{
    auto controller = list();
    interaction->choosePopUp(0);
    controller->tableControlAction(0);
    ASSERT_EQ(sheets.size(), 1);
    auto sheet = sheets.at(0);
    EXPECT_TRUE(count(*sheet, gadget, QStringLiteral("3")));
    EXPECT_TRUE(count(*sheet, empty, QStringLiteral("0")));

    // Finalised at once, without a question.
    const auto asked = interaction->alerts().size();
    sheet->finishStocktakeAction();
    ASSERT_TRUE(sheet->stocktake()->isFinalised());
    EXPECT_EQ(interaction->alerts().size(), asked);
    EXPECT_EQ(wrap(gadget->productService())->stockQuantityAtWarehouseID(qint64(1)), D("3"));
    EXPECT_EQ(wrap(widget->productService())->stockQuantityAtWarehouseID(qint64(1)), D("10"))
        << "a line never counted is not written off";
    EXPECT_EQ(ZVBRStockAdjustment::stockAdjustmentsForProduct(widget).size(), 0);
    EXPECT_EQ(ZVBRStockAdjustment::stockAdjustmentsForProduct(gadget).size(), 1);

    // Finalised: read-only, no "current" column, one Close button; not deletable.
    EXPECT_TRUE(controller->tableData().isEmpty());
    controller->view()->findChild<QCheckBox *>(QStringLiteral("showFinalisedCheckBox"))->setChecked(true);
    ASSERT_EQ(controller->tableData().size(), 1);
    controller->selectRow(0);
    controller->doubleClick();
    ASSERT_EQ(sheets.size(), 2);
    auto closed = sheets.at(1);
    EXPECT_EQ(closed->sheetModel()->columnWithIdentifier(QStringLiteral("current")), -1);
    EXPECT_FALSE(count(*closed, widget, QStringLiteral("5")));
    EXPECT_FALSE(closed->view()->findChild<QPushButton *>(QStringLiteral("finishStocktakeButton"))->isVisibleTo(closed->view()));
    EXPECT_EQ(closed->view()->findChild<QPushButton *>(QStringLiteral("saveAndCloseButton"))->text(), "Close");
    closed->view()->resize(760, 400);
    EXPECT_FALSE(TestSupport::saveScreenshot(closed->view(), QStringLiteral("ZVBRStocktakeEditViewController-finalised")).isEmpty());
    interaction->acknowledge();
    controller->tableControlAction(1);
    EXPECT_EQ(interaction->alerts().last().alert.messageText, "Unable to delete stocktake.");
    EXPECT_EQ(ZVBRStocktake::allStocktakes().size(), 1);
}

TEST_F(StocktakeScreensTest, TheListMarksAFinalisedStocktakeWithAPadlockAndAnActiveOneWithNothing)
{
    auto finalised = ZVBRStocktake::createNewStocktakeForWarehouseID(qint64(1));
    ASSERT_TRUE(finalised->saveChanges());
    ASSERT_TRUE(finalised->finaliseStocktake());
    auto active = ZVBRStocktake::createNewStocktakeForWarehouseID(qint64(1));
    ASSERT_TRUE(active->saveChanges());
    auto controller = list();
    controller->view()
        ->findChild<QCheckBox *>(QStringLiteral("showFinalisedCheckBox"))
        ->setChecked(true);
    ASSERT_EQ(controller->tableData().size(), 2);
    auto *table = controller->view()->findChild<QTableView *>(QStringLiteral("tableView"));
    ASSERT_NE(table, nullptr);
    for (int row = 0; row < 2; ++row) {
        const QModelIndex cell = table->model()->index(row, 0);
        const bool isFinalised = controller->tableData().at(row)->isFinalised();
        EXPECT_EQ(cell.data(Qt::DecorationRole).value<QIcon>().isNull(), !isFinalised)
            << "row " << row;
        EXPECT_TRUE(cell.data(Qt::DisplayRole).toString().isEmpty())
            << "row " << row << ": an image, no text";
    }
    EXPECT_FALSE(DLImageLibrary::iconNamed(QStringLiteral("lock-locked")).pixmap(16, 16).isNull());
    controller->view()->resize(560, 360);
    EXPECT_FALSE(
        TestSupport::saveScreenshot(
            controller->view(), QStringLiteral("ZVBRStocktakeSelectionViewController-finalised"))
            .isEmpty());
}

TEST_F(StocktakeScreensTest, AnActiveStocktakeIsDeleted)
{
    auto stocktake = ZVBRStocktake::createNewStocktakeForWarehouseID(qint64(1));
    ASSERT_TRUE(stocktake->saveChanges());
    auto controller = list();
    ASSERT_EQ(controller->tableData().size(), 1);
    controller->tableControlAction(1);
    EXPECT_EQ(controller->tableData().size(), 1) << "nothing selected";
    controller->selectRow(0);
    controller->tableControlAction(1);
    EXPECT_TRUE(controller->tableData().isEmpty());
    EXPECT_TRUE(ZVBRStocktake::allStocktakes().isEmpty());
}

// Two count sheets begun for one warehouse ("+" twice); the second is saved, the first never
// was. Finalising the first is refused: the shortfall is written off once, by the stored one.
TEST_F(StocktakeScreensTest, ASheetNeverSavedIsNotFinalisedBesideTheWarehousesActiveStocktake)
{
    auto controller = list();
    interaction->choosePopUp(0);
    controller->tableControlAction(0);
    interaction->choosePopUp(0);
    controller->tableControlAction(0);
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_TRUE(count(*sheets.at(0), widget, QStringLiteral("7")));
    EXPECT_TRUE(count(*sheets.at(1), widget, QStringLiteral("7")));
    sheets.at(1)->saveAndCloseButtonAction();
    ASSERT_EQ(ZVBRStocktake::activeStocktakes().size(), 1);

    const auto asked = interaction->alerts().size();
    interaction->acknowledge();
    sheets.at(0)->finishStocktakeAction();
    ASSERT_EQ(interaction->alerts().size(), asked + 1);
    EXPECT_EQ(interaction->alerts().last().alert.messageText, "The stocktake could not be finalised.");
    EXPECT_EQ(interaction->alerts().last().alert.informativeText,
              QString::fromLatin1(ZVBRStocktake::ActiveStocktakeExistsReason));
    EXPECT_FALSE(sheets.at(0)->stocktake()->isFinalised());
    EXPECT_EQ(wrap(widget->productService())->stockQuantityAtWarehouseID(qint64(1)), D("10"));
    EXPECT_TRUE(ZVBRStockAdjustment::stockAdjustmentsForProduct(widget).isEmpty());

    // The stored one books the count once.
    auto stored = ZVBRStocktake::activeStocktakes().first();
    ASSERT_TRUE(stored->finaliseStocktake());
    EXPECT_EQ(wrap(widget->productService())->stockQuantityAtWarehouseID(qint64(1)), D("7"));
    EXPECT_EQ(ZVBRStockAdjustment::stockAdjustmentsForProduct(widget).size(), 1);
}

// A stocktake deleted with "-" while its count sheet is open is gone: the sheet's Save and
// Close and Finalise are refused and store nothing again.
TEST_F(StocktakeScreensTest, AStocktakeDeletedWhileItsSheetIsOpenIsNotStoredAgain)
{
    for (const bool finalise : {false, true}) {
        SCOPED_TRACE(finalise ? "Finalise" : "Save and Close");
        auto stocktake = ZVBRStocktake::createNewStocktakeForWarehouseID(qint64(1));
        ASSERT_TRUE(stocktake->saveChanges());
        auto controller = list();
        ASSERT_EQ(controller->tableData().size(), 1);
        controller->doubleClick(); // nothing selected: nothing opens
        controller->selectRow(0);
        controller->doubleClick();
        ASSERT_EQ(sheets.size(), 1);
        auto sheet = sheets.takeFirst();
        EXPECT_TRUE(count(*sheet, widget, QStringLiteral("7")));

        controller->selectRow(0);
        controller->tableControlAction(1);
        ASSERT_TRUE(ZVBRStocktake::allStocktakes().isEmpty());

        const auto asked = interaction->alerts().size();
        interaction->acknowledge();
        if (finalise)
            sheet->finishStocktakeAction();
        else
            sheet->saveAndCloseButtonAction();
        ASSERT_EQ(interaction->alerts().size(), asked + 1);
        EXPECT_EQ(interaction->alerts().last().alert.informativeText,
                  QString::fromLatin1(ZVBRStocktake::DeletedSinceOpenedReason));
        EXPECT_TRUE(ZVBRStocktake::allStocktakes().isEmpty()) << "stored again from the sheet's copy";
        EXPECT_EQ(wrap(widget->productService())->stockQuantityAtWarehouseID(qint64(1)), D("10"));
    }
}

// The Plugins menu and the side bar find these screens by class name.
TEST_F(StocktakeScreensTest, TheScreensAreRegisteredByClassName)
{
    const struct
    {
        const char *className;
        bool (*isIt)(ViewController *);
    } screens[] = {
        {"ZVBRStocktakeSelectionViewController",
         [](ViewController *c) { return qobject_cast<ZVBRStocktakeSelectionViewController *>(c) != nullptr; }},
        {"ZVBRProductImportViewController",
         [](ViewController *c) { return qobject_cast<ZVBRProductImportViewController *>(c) != nullptr; }},
        {"ZVBRProductReorderingViewController",
         [](ViewController *c) { return qobject_cast<ZVBRProductReorderingViewController *>(c) != nullptr; }},
        {"ZVBRStockQuantityViewController",
         [](ViewController *c) { return qobject_cast<ZVBRStockQuantityViewController *>(c) != nullptr; }},
        {"ZVBRStockValuationViewController",
         [](ViewController *c) { return qobject_cast<ZVBRStockValuationViewController *>(c) != nullptr; }},
        {"ZVBRProductSummaryViewController",
         [](ViewController *c) { return qobject_cast<ZVBRProductSummaryViewController *>(c) != nullptr; }},
    };
    for (const auto &screen : screens) {
        auto controller = zvbrViewControllerNamed(QString::fromLatin1(screen.className), QStringLiteral("Title"));
        EXPECT_TRUE(screen.isIt(controller.get())) << screen.className;
    }
}

// A count typed into the sheet's cell by keys, as the user writes numbers, is stored as meant,
// shown back in that form, and its variance follows.
TEST_F(StocktakeScreensTest, ACountTypedInTheCellIsReadInTheUsersNumberForm)
{
    auto stocktake = ZVBRStocktake::createNewStocktakeForWarehouseID(qint64(1));
    ASSERT_TRUE(stocktake->saveChanges());
    auto sheet = ZVBRStocktakeEditViewController::initWithStocktake(stocktake);
    QWidget *view = sheet->view();
    view->resize(760, 400);
    view->show();
    EXPECT_EQ(TestSupport::tabOrderProblems(view), QStringList()) << "the count sheet";
    auto stocktakes = list();
    stocktakes->view()->show();
    EXPECT_EQ(TestSupport::tabOrderProblems(stocktakes->view()), QStringList()) << "the stocktakes list";
    auto *table = view->findChild<QTableView *>(QStringLiteral("tableView"));
    ASSERT_TRUE(table);
    const QLocale before;
    const struct
    {
        QLocale locale;
        const char *typed;
        const char *stored;
        const char *variance;
        const char *shown; // to type over
    } forms[] = {
        {QLocale(QLocale::German, QLocale::Germany), "1.234,5", "1234.5", "1230.5", "1234,5"},
        {QLocale(QLocale::German, QLocale::Germany), "3,5", "3.5", "-0.5", "3,5"},
        {QLocale(QLocale::French, QLocale::Switzerland), "2\u202F500,25", "2500.25", "2496.25", "2500,25"},
        {QLocale(QLocale::English, QLocale::India), "12,34,567.5", "1234567.5", "1234563.5", "1234567.5"},
    };
    for (const auto &form : forms) {
        SCOPED_TRACE(form.locale.name().toStdString() + " " + form.typed);
        QLocale::setDefault(form.locale);
        const QModelIndex cell = sheet->sheetModel()->index(
            rowOf(*sheet, gadget), sheet->sheetModel()->columnWithIdentifier(QStringLiteral("counted")));
        table->setFocus();
        table->setCurrentIndex(cell);
        QTest::keyClick(table, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(table->indexWidget(cell));
        ASSERT_TRUE(editor) << "F2 opens no field in the count's cell";
        editor->selectAll();
        TestSupport::typeText(editor, QString::fromUtf8(form.typed));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        const QVariantMap line = stocktake->stocktakeData().value(gadget->productServiceID().toString()).toMap();
        EXPECT_EQ(decimalFromVariant(line.value(QStringLiteral("counted"))), D(form.stored));
        EXPECT_EQ(sheet->sheetModel()->text(cell.row(), QStringLiteral("variance")), QString::fromLatin1(form.variance));
        EXPECT_EQ(cell.data(Qt::EditRole).toString(), QString::fromLatin1(form.shown)) << "shown back to type over";
    }
    QLocale::setDefault(before);
}

// The sheet's heading names a warehouse whose name holds markup as written.
TEST_F(StocktakeScreensTest, TheSheetsHeadingNamesTheWarehouseAsWritten)
{
    auto warehouse = ZVBRWarehouse::warehouseWithID(qint64(1));
    warehouse->setName(QStringLiteral("<b>Main</b> Store"));
    ASSERT_TRUE(warehouse->saveChanges());
    auto stocktake = ZVBRStocktake::createNewStocktakeForWarehouseID(qint64(1));
    ASSERT_TRUE(stocktake->saveChanges());
    auto sheet = ZVBRStocktakeEditViewController::initWithStocktake(stocktake);
    QWidget *view = sheet->view();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    auto *heading = view->findChild<QLabel *>(QStringLiteral("headingLabel"));
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->textFormat(), Qt::PlainText);
    EXPECT_TRUE(heading->text().startsWith(QStringLiteral("Stocktake of <b>Main</b> Store, started ")))
        << heading->text().toStdString();
    view->window()->close();
}

// A count of 3 typed over by "abc", "1,5" in Australia or "3 units": the count stays 3 and the
// user is told what was refused. Every figure cell of the sheet reads the user's form, in
// Germany, Australia and France.
TEST_F(StocktakeScreensTest, ACountThatIsNoNumberIsToldAndKeepsTheCount)
{
    const QLocale before;
    auto stocktake = ZVBRStocktake::createNewStocktakeForWarehouseID(qint64(1));
    ASSERT_TRUE(stocktake->saveChanges());
    auto sheet = ZVBRStocktakeEditViewController::initWithStocktake(stocktake);
    QWidget *view = sheet->view();
    view->resize(760, 400);
    view->show();
    auto *table = view->findChild<QTableView *>(QStringLiteral("tableView"));
    ASSERT_TRUE(table);
    const auto counted = [&] {
        const QVariantMap line = stocktake->stocktakeData().value(gadget->productServiceID().toString()).toMap();
        return decimalFromVariant(line.value(QStringLiteral("counted")));
    };
    const int column = sheet->sheetModel()->columnWithIdentifier(QStringLiteral("counted"));
    QLocale::setDefault(QLocale(QStringLiteral("en_AU")));
    ASSERT_TRUE(count(*sheet, gadget, QStringLiteral("3")));
    for (const char *typed : {"abc", "1,5", "3 units"}) {
        SCOPED_TRACE(typed);
        interaction->acknowledge();
        const qsizetype alerts = interaction->alerts().size();
        const QModelIndex cell = sheet->sheetModel()->index(rowOf(*sheet, gadget), column);
        table->setFocus();
        table->setCurrentIndex(cell);
        QTest::keyClick(table, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(table->indexWidget(cell));
        ASSERT_TRUE(editor) << "F2 opens no field in the count's cell";
        editor->selectAll();
        TestSupport::typeText(editor, QString::fromLatin1(typed));
        QTest::keyClick(editor, Qt::Key_Return);
        FigureCells::settle();
        EXPECT_EQ(counted(), D("3"));
        ASSERT_EQ(interaction->alerts().size(), alerts + 1) << "not told";
        EXPECT_EQ(interaction->alerts().last().alert.informativeText,
                  QStringLiteral("\u201C%1\u201D is not a number this field can read. Type it as \u201C1,234.50\u201D.")
                      .arg(QString::fromLatin1(typed)));
    }
    for (const char *name : {"de_DE", "en_AU", "fr_FR"}) {
        SCOPED_TRACE(name);
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        EXPECT_EQ(FigureCells::figureColumns(view), QStringList({QStringLiteral("tableView: Counted")}));
        const QStringList problems = FigureCells::typingProblems(view, QStringLiteral("count sheet"), *interaction);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    }
    QLocale::setDefault(before);
    view->hide();
}
