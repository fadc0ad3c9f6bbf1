// The stocktake screens while the database refuses writes (its disk full, or a server that turns
// writes away): each action is told once, stores nothing and leaves nothing for a later save,
// the sheet keeps the counts typed into it and shows what is stored, and once the database takes
// writes again the same action works.
#include "CatalogueScreensFixture.h"

#include "DLPObjectContext.h"
#include "MCUserDefaults.h"
#include "RefusingStore.h"
#include "SampleInAFile.h"
#include "StoredRows.h"
#include "TestSupport.h"
#include "ZVBRProductService.h"
#include "ZVBRStockAdjustment.h"
#include "ZVBRStocktake.h"
#include "ZVBRStocktakeEditViewController.h"
#include "ZVBRStocktakeSelectionViewController.h"
#include "ZVBRStocktakeSheetModel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <functional>

namespace {

class StocktakeRefusedWriteTest : public CatalogueScreensFixture
{
protected:
    void SetUp() override
    {
        CatalogueScreensFixture::SetUp();
        if (!TestDatabase::usesPostgres())
            reopenSampleInAFile(db, *plugin);
        enableStockControl();
        widget = makeProduct(QStringLiteral("Widget"));
        gadget = makeProduct(QStringLiteral("Gadget"));
        widget->setStockForWarehouseID(qint64(1), D("10"));
        gadget->setStockForWarehouseID(qint64(1), D("4"));
        ASSERT_TRUE(save());
    }

    std::shared_ptr<ZVBRStocktakeSelectionViewController> list()
    {
        auto controller = std::make_shared<ZVBRStocktakeSelectionViewController>();
        controller->setSheetPresenter([this](std::shared_ptr<ZVBRStocktakeEditViewController> sheet,
                                             std::function<void(qint64)> completion) {
            QObject::connect(sheet.get(), &ZVBRStocktakeEditViewController::closedWithResult,
                             sheet.get(), [this, completion](qint64 result) {
                                 ++closed;
                                 completion(result);
                             });
            sheet->view()->resize(760, 400);
            sheet->view()->show();
            sheets.append(sheet);
        });
        controller->view()->show();
        return controller;
    }

    // The count typed into the product's cell by keys and ended by Return.
    void typeCount(ZVBRStocktakeEditViewController &sheet,
                   const std::shared_ptr<ZVBRProductService> &product, const QString &text)
    {
        auto *model = sheet.sheetModel();
        int row = -1;
        for (int i = 0; i < model->products().size(); ++i) {
            if (model->products().at(i)->productServiceID() == product->productServiceID())
                row = i;
        }
        ASSERT_GE(row, 0) << product->name().toStdString();
        auto *table = sheet.view()->findChild<QTableView *>(QStringLiteral("tableView"));
        QLineEdit *editor = TestSupport::typeIntoCell(
            table, row, model->columnWithIdentifier(QStringLiteral("counted")), text);
        ASSERT_TRUE(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    static QString shownCount(ZVBRStocktakeEditViewController &sheet,
                              const std::shared_ptr<ZVBRProductService> &product)
    {
        auto *model = sheet.sheetModel();
        for (int i = 0; i < model->products().size(); ++i) {
            if (model->products().at(i)->productServiceID() == product->productServiceID())
                return model->text(i, QStringLiteral("counted"));
        }
        return QStringLiteral("(not listed)");
    }

    static QPushButton *button(ZVBRStocktakeEditViewController &sheet, const char *name)
    {
        return sheet.view()->findChild<QPushButton *>(QString::fromLatin1(name));
    }

    // The active stocktakes as a new connection reads them.
    QList<QVariantMap> storedActiveStocktakes() const
    {
        QList<QVariantMap> active;
        auto other = db->openAnotherContext();
        if (!other)
            return active;
        const QVariantMap stored = other->userDefaults()
                                       .objectForKey(QString::fromLatin1(ZVBRStocktake::StocktakeDataKey))
                                       .toMap();
        for (const QVariant &entry : stored) {
            if (!entry.toMap().value(QStringLiteral("finalisedDate")).isValid())
                active << entry.toMap();
        }
        return active;
    }

    std::shared_ptr<ZVBRProductService> widget, gadget;
    QList<std::shared_ptr<ZVBRStocktakeEditViewController>> sheets;
    int closed = 0;
};

} // namespace

// Save & Close of a new sheet and of a stored one, Finalise, and Delete in the list.
TEST_F(StocktakeRefusedWriteTest, EachActionIsToldOnceStoresNothingAndWorksOnceTheDatabaseTakesWrites)
{
    enum class Action { SaveNew, SaveStored, Finalise, Delete };
    const struct
    {
        const char *name;
        Action action;
        const char *told;
    } cases[] = {
        {"Save & Close of a new stocktake", Action::SaveNew, "The stocktake could not be saved."},
        {"Save & Close of a stored stocktake", Action::SaveStored,
         "The stocktake could not be saved."},
        {"Finalise", Action::Finalise, "The stocktake could not be finalised."},
        {"Delete in the list", Action::Delete, "Unable to delete stocktake."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto &stocktake : ZVBRStocktake::allStocktakes()) {
            if (stocktake->active()) {
                ASSERT_TRUE(stocktake->deleteStocktake());
            }
        }
        sheets.clear();
        closed = 0;
        auto stocktakes = list();
        if (c.action == Action::SaveNew) {
            interaction->choosePopUp(0);
            stocktakes->view()->findChild<QToolButton *>(QStringLiteral("addButton"))->click();
        } else {
            auto stored = ZVBRStocktake::createNewStocktakeForWarehouseID(qint64(1));
            ASSERT_TRUE(stored->saveChanges());
            stored->setCountedQuantity(widget->productServiceID(), D("9"));
            ASSERT_TRUE(stored->saveChanges());
            stocktakes->refreshTableData();
            stocktakes->selectRow(0);
            if (c.action != Action::Delete)
                stocktakes->doubleClick();
        }
        std::shared_ptr<ZVBRStocktakeEditViewController> sheet;
        if (c.action != Action::Delete) {
            ASSERT_EQ(sheets.size(), 1);
            sheet = sheets.first();
            typeCount(*sheet, gadget, QStringLiteral("3"));
            ASSERT_EQ(shownCount(*sheet, gadget), "3");
        }
        const int listed = int(stocktakes->tableData().size());
        const auto before = storedRows(*db);
        const auto adjustmentsBefore = ZVBRStockAdjustment::stockAdjustmentsForProduct(gadget).size();
        const int alerts = int(interaction->alerts().size());
        interaction->acknowledge();
        const auto act = [&] {
            switch (c.action) {
            case Action::SaveNew:
            case Action::SaveStored:
                button(*sheet, "saveAndCloseButton")->click();
                break;
            case Action::Finalise:
                button(*sheet, "finishStocktakeButton")->click();
                break;
            case Action::Delete:
                stocktakes->view()->findChild<QToolButton *>(QStringLiteral("removeButton"))->click();
                break;
            }
        };
        {
            RefusingStore refusing(db->context());
            ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            act();
        }
        ASSERT_EQ(interaction->alerts().size(), alerts + 1) << "told once";
        const auto &told = interaction->alerts().last().alert;
        EXPECT_TRUE(told.messageText == QLatin1String(c.told)
                    || told.informativeText == QLatin1String(c.told))
            << told.messageText.toStdString() << " / " << told.informativeText.toStdString();
        EXPECT_EQ(tablesChanged(before, storedRows(*db)), QStringList()) << "nothing stored";
        EXPECT_EQ(closed, 0) << "the sheet stays open with what it holds unsaved";
        EXPECT_FALSE(db->context().hasChanges()) << "nothing left for a later save";
        EXPECT_EQ(wrap(gadget->productService())->stockQuantityAtWarehouseID(qint64(1)), D("4"))
            << "the product shows its stored stock";
        EXPECT_EQ(ZVBRStockAdjustment::stockAdjustmentsForProduct(gadget).size(), adjustmentsBefore);
        EXPECT_EQ(int(stocktakes->tableData().size()), listed) << "the list shows what is stored";
        if (sheet) {
            EXPECT_FALSE(sheet->stocktake()->isFinalised()) << "not finalised";
            EXPECT_TRUE(button(*sheet, "finishStocktakeButton")->isVisibleTo(sheet->view()));
            EXPECT_EQ(shownCount(*sheet, gadget), "3") << "the typed count is kept";
        }
        ASSERT_TRUE(save());
        EXPECT_EQ(tablesChanged(before, storedRows(*db)), QStringList())
            << "nothing of it went with a later save";

        // The database takes writes again: the same action works.
        if (c.action == Action::Delete)
            stocktakes->selectRow(0);
        act();
        EXPECT_EQ(interaction->alerts().size(), alerts + 1) << "nothing more told";
        const auto stored = storedActiveStocktakes();
        switch (c.action) {
        case Action::SaveNew:
        case Action::SaveStored: {
            EXPECT_EQ(closed, 1);
            ASSERT_EQ(stored.size(), 1);
            const QVariantMap entry = stored.first();
            const QVariantMap sheetData = entry.value(QStringLiteral("stocktakeData")).toMap();
            EXPECT_EQ(decimalFromVariant(sheetData.value(gadget->productServiceID().toString())
                                             .toMap()
                                             .value(QStringLiteral("counted"))),
                      D("3"));
            break;
        }
        case Action::Finalise:
            EXPECT_EQ(closed, 1);
            EXPECT_TRUE(sheet->stocktake()->isFinalised());
            EXPECT_TRUE(stored.isEmpty());
            EXPECT_EQ(ZVBRStockAdjustment::stockAdjustmentsForProduct(gadget).size(),
                      adjustmentsBefore + 1)
                << "booked once";
            EXPECT_EQ(wrap(gadget->productService())->stockQuantityAtWarehouseID(qint64(1)), D("3"));
            EXPECT_EQ(wrap(widget->productService())->stockQuantityAtWarehouseID(qint64(1)), D("9"));
            break;
        case Action::Delete:
            EXPECT_TRUE(stored.isEmpty());
            EXPECT_TRUE(stocktakes->tableData().isEmpty());
            break;
        }
        // Back to the stock this case began with, for the next.
        wrap(widget->productService())->setStockForWarehouseID(qint64(1), D("10"));
        wrap(gadget->productService())->setStockForWarehouseID(qint64(1), D("4"));
        ASSERT_TRUE(save());
    }
}
