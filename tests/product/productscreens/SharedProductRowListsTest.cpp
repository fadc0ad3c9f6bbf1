/*
 * Checks that the product editor's row lists keep rows another connection stored while the editor
 * was open. The lists are a built product's components, its buy breakpoints and its sale
 * breakpoints. For each of nine list and action cases, a fresh product is saved with two rows and
 * the editor is opened on the matching tab. A second context then appends a third row and saves.
 * The editor then edits, removes or adds a row and saves too. A third context reads the rows back,
 * and rowsAsText turns them into sorted "identifier=value" strings compared with the case's
 * expected list.
 */
#include "ProductScreensFixture.h"

#include "DLPObjectContext.h"
#include "GWCategory.h"
#include "SampleInAFile.h"
#include "TestDatabase.h"
#include "TestSupport.h"
#include "ZVBRProductEditBreakpointSubViewController.h"
#include "ZVBRProductEditBuyingBreakpointSubViewController.h"
#include "ZVBRProductEditBuyingViewController.h"
#include "ZVBRProductEditComponentsViewController.h"
#include "ZVBRProductEditDialogController.h"
#include "ZVBRProductEditSellingBreakpointSubViewController.h"
#include "ZVBRProductEditSellingViewController.h"
#include "ZVBRProductService.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <functional>

namespace {

using SharedProductRowListsTest = ProductScreensFixture;

enum class List { Components, BuyBreakpoints, SaleBreakpoints };
enum class Action { TypeQuantity, RemoveRow, AddRow };

// "identifying value=value" for each stored row, in stored order, for messages and comparison.
QStringList rowsAsText(const QVariantList &rows, const QString &identifier, const QString &valueKey,
                       const std::function<QString(const QVariant &)> &name)
{
    QStringList texts;
    for (const QVariant &row : rows) {
        const QVariantMap map = row.toMap();
        // A missing value, or one that is not a decimal, shows as "?" rather than failing the
        // conversion.
        const auto value = decimalFromVariant(map.value(valueKey));
        texts.append(name(map.value(identifier)) + QLatin1Char('=')
                     + (value ? value->toString() : QStringLiteral("?")));
    }
    // Sorted, so the comparison ignores the order the rows were stored in. The call site sorts the
    // expected list the same way.
    texts.sort();
    return texts;
}

} // namespace

// User A has the product's editor open on a list of rows (a package's components, its buy or
// its sale breakpoints). User B, on a second connection, adds a row and saves. A then types a
// quantity into a row's cell, removes a row or adds one, and saves: B's row stays beside A's
// change, and the rows A did not touch are as stored.
TEST_F(SharedProductRowListsTest, AnEditorsRowChangesKeepTheRowsAnotherUserStored)
{
    reopenSampleInAFile(db, *plugin);
    enableStockControl();
    // Points the supplier-category preference at the sample database's supplier category before
    // any product is made.
    setPreference(QStringLiteral("supplierCategoryID"), db->supplierCategory->primaryKey());
    auto cheese = makeProduct(QStringLiteral("Cheese"));
    auto wine = makeProduct(QStringLiteral("Wine"));
    auto bread = makeProduct(QStringLiteral("Bread"));
    ASSERT_TRUE(save());
    // Maps component product IDs to names, so a component row reads as "Cheese=3" instead of
    // showing an ID.
    const QHash<qint64, QString> names {{cheese->productServiceID().toLongLong(), QStringLiteral("Cheese")},
                                        {wine->productServiceID().toLongLong(), QStringLiteral("Wine")},
                                        {bread->productServiceID().toLongLong(), QStringLiteral("Bread")}};
    // A component row holds the part's product ID and its quantity as a decimal variant.
    auto component = [](const std::shared_ptr<ZVBRProductService> &product, const char *quantity) {
        return QVariant(QVariantMap {{QStringLiteral("productID"), product->productServiceID()},
                                     {QStringLiteral("quantity"), toVariant(D(quantity))}});
    };
    // A breakpoint row holds a quantity plus one value, stored under buyPrice or markup depending
    // on the list.
    auto breakpoint = [](const char *valueKey, const char *quantity, const char *value) {
        return QVariant(QVariantMap {{QStringLiteral("quantity"), toVariant(D(quantity))},
                                     {QString::fromLatin1(valueKey), toVariant(D(value))}});
    };

    const struct
    {
        List list;
        Action action;
        // For example, A typing 3 into the Cheese row gives Cheese=3, B's Bread=2 stays, and
        // Wine=1 is untouched. A row added through the editor is expected with quantity 0 and the
        // product's buy price 10 or markup 40. Adding Bread in the editor keeps B's Bread=2 as a
        // separate row.
        QStringList stored; // after both saves
    } cases[] = {
        {List::Components, Action::TypeQuantity, {"Bread=2", "Cheese=3", "Wine=1"}},
        {List::Components, Action::RemoveRow, {"Bread=2", "Wine=1"}},
        {List::Components, Action::AddRow, {"Bread=2", "Bread=1", "Cheese=1", "Wine=1"}},
        {List::BuyBreakpoints, Action::TypeQuantity, {"12=8", "20=9", "50=7"}},
        {List::BuyBreakpoints, Action::RemoveRow, {"20=9", "50=7"}},
        {List::BuyBreakpoints, Action::AddRow, {"0=10", "10=8", "20=9", "50=7"}},
        {List::SaleBreakpoints, Action::TypeQuantity, {"12=30", "20=35", "50=20"}},
        {List::SaleBreakpoints, Action::RemoveRow, {"20=35", "50=20"}},
        {List::SaleBreakpoints, Action::AddRow, {"0=40", "10=30", "20=35", "50=20"}},
    };
    for (const auto &c : cases) {
        const char *listName = c.list == List::Components ? "components"
            : c.list == List::BuyBreakpoints               ? "buy breakpoints"
                                                            : "sale breakpoints";
        const char *actionName = c.action == Action::TypeQuantity ? "types a quantity"
            : c.action == Action::RemoveRow                        ? "removes a row"
                                                                   : "adds a row";
        SCOPED_TRACE(std::string(listName) + ", A " + actionName);
        // Component rows are told apart by product ID and breakpoint rows by quantity. The value
        // column is the component quantity, buyPrice or markup.
        const QString identifier = c.list == List::Components ? QStringLiteral("productID")
                                                              : QStringLiteral("quantity");
        const QString valueKey = c.list == List::Components ? QStringLiteral("quantity")
            : c.list == List::BuyBreakpoints                 ? QStringLiteral("buyPrice")
                                                             : QStringLiteral("markup");
        auto nameOf = [&](const QVariant &value) {
            if (c.list == List::Components)
                return names.value(value.toLongLong(), QStringLiteral("?"));
            const auto quantity = decimalFromVariant(value);
            return quantity ? quantity->toString() : QStringLiteral("?");
        };

        // The product as both users first read it: two rows.
        auto product = makeProduct(QStringLiteral("Hamper"));
        switch (c.list) {
        case List::Components:
            product->setIsBuiltProduct(true);
            ASSERT_TRUE(product->setBuiltProductData(
                QVariantList {component(cheese, "1"), component(wine, "1")}));
            break;
        case List::BuyBreakpoints:
            product->setBuyPrice(D("10"));
            product->setUseBreakpointBuyPricing(true);
            product->setBuyPricingData(QVariantList {breakpoint("buyPrice", "10", "8"),
                                                     breakpoint("buyPrice", "20", "9")});
            break;
        case List::SaleBreakpoints:
            product->setBuyPrice(D("10"));
            product->setSalesMarkupPercentage(D("40"));
            product->setUseBreakpointSalePricing(true);
            product->setSalePricingData(QVariantList {breakpoint("markup", "10", "30"),
                                                      breakpoint("markup", "20", "35")});
            break;
        }
        ASSERT_TRUE(save());

        auto editor = openEditor(product);
        QTableView *table = nullptr;
        std::function<void()> add;
        std::function<void()> remove;
        if (c.list == List::Components) {
            editor->showTabViewWithIdentifier(QStringLiteral("Components"));
            auto components = editor->componentsViewController();
            ASSERT_TRUE(components);
            table = components->tableView();
            // Components are added through the product-selection handler with Bread. Breakpoints
            // use tableControlAction(0) to add and (1) to remove the selected row.
            add = [components, bread] { components->zvbrHandleProductSelection({bread}); };
            remove = [components] { components->tableControlAction(1); };
        } else {
            std::shared_ptr<ZVBRProductEditBreakpointSubViewController> breakpoints;
            if (c.list == List::BuyBreakpoints) {
                editor->showTabViewWithIdentifier(QStringLiteral("Buying"));
                breakpoints = editor->buyingViewController()->breakpointViewController();
            } else {
                editor->showTabViewWithIdentifier(QStringLiteral("Selling"));
                breakpoints = editor->sellingViewController()->breakpointViewController();
            }
            ASSERT_TRUE(breakpoints);
            table = breakpoints->tableView();
            add = [breakpoints] { breakpoints->tableControlAction(0); };
            remove = [breakpoints] { breakpoints->tableControlAction(1); };
        }
        // The editor shows the two rows as first read, before B's save.
        ASSERT_EQ(table->model()->rowCount(), 2);

        // User B adds a row and saves.
        {
            auto other = db->openAnotherContext();
            ASSERT_TRUE(other);
            // Loaded fresh in the other context, so B appends to the two stored rows and not to
            // the editor's copy.
            auto theirs = ZVBRProductService::initWithProductServiceID(product->productServiceID(),
                                                                       other.get());
            ASSERT_TRUE(theirs);
            switch (c.list) {
            case List::Components: {
                QVariantList rows = theirs->builtProductData();
                rows.append(component(bread, "2"));
                ASSERT_TRUE(theirs->setBuiltProductData(rows));
                break;
            }
            case List::BuyBreakpoints: {
                QVariantList rows = theirs->buyPricingData();
                rows.append(breakpoint("buyPrice", "50", "7"));
                theirs->setBuyPricingData(rows);
                break;
            }
            case List::SaleBreakpoints: {
                QVariantList rows = theirs->salePricingData();
                rows.append(breakpoint("markup", "50", "20"));
                theirs->setSalePricingData(rows);
                break;
            }
            }
            QString error;
            ASSERT_TRUE(other->saveChanges(&error)) << error.toStdString();
        }

        // User A, on the first row (Cheese, or the breakpoint from 10).
        switch (c.action) {
        case Action::TypeQuantity: {
            // In the component table the quantity is the last column. In the breakpoint tables it
            // is column 0.
            const int column = c.list == List::Components ? table->model()->columnCount() - 1 : 0;
            const QModelIndex cell = table->model()->index(0, column);
            table->setFocus();
            table->setCurrentIndex(cell);
            table->edit(cell);
            auto *field = qobject_cast<QLineEdit *>(table->indexWidget(cell));
            ASSERT_TRUE(field);
            // Selecting all makes the typed text replace the old value; for breakpoints, 10
            // becomes 12.
            field->selectAll();
            TestSupport::typeText(field, c.list == List::Components ? QStringLiteral("3")
                                                                     : QStringLiteral("12"));
            QTest::keyClick(field, Qt::Key_Return);
            // Lets the commit queued by Return reach the product before the save.
            runPostedEvents();
            break;
        }
        case Action::RemoveRow:
            // Selects the whole first row, so the remove action acts on it alone.
            table->clearSelection();
            table->selectionModel()->select(table->model()->index(0, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
            remove();
            break;
        case Action::AddRow:
            add();
            break;
        }
        // A's save has to succeed even though B saved the same product after A's editor read it.
        ASSERT_TRUE(save());
        editor->close();

        // A third fresh context, so the check reads what was stored and not the editor's in-memory
        // product.
        auto reader = db->openAnotherContext();
        ASSERT_TRUE(reader);
        const auto stored
            = ZVBRProductService::initWithProductServiceID(product->productServiceID(), reader.get());
        ASSERT_TRUE(stored);
        const QVariantList rows = c.list == List::Components ? stored->builtProductData()
            : c.list == List::BuyBreakpoints                  ? stored->buyPricingData()
                                                              : stored->salePricingData();
        // Sorted to match rowsAsText, which sorts the rows it renders.
        QStringList expected = c.stored;
        expected.sort();
        EXPECT_EQ(rowsAsText(rows, identifier, valueKey, nameOf), expected);
    }
}
