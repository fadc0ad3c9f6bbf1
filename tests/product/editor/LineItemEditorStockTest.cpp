#include "LineItemEditorFixture.h"

#include "RefusingStore.h"
#include "SampleInAFile.h"
#include "Screenshots.h"
#include "TextAsWritten.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRLineItemEditorStockControlSubViewController.h"
#include "ZVBRLineItemEditorViewController.h"
#include "ZVBRProductService.h"
#include "ZVBRWarehouse.h"

#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QPushButton>
#include <QKeySequence>
#include <QTest>
#include <QToolTip>
#include <functional>

using Doc = ZVBRDocument;

namespace {

class LineItemEditorStockTest : public LineItemEditorFixture
{
protected:
    void SetUp() override
    {
        LineItemEditorFixture::SetUp();
        makeWarehouses();
    }
    void makeWarehouses()
    {
        enableStockControl(true);
        auto defaultWarehouse = ZVBRWarehouse::defaultWarehouse();
        ASSERT_TRUE(defaultWarehouse && defaultWarehouse->warehouseID());
        first = *defaultWarehouse->warehouseID();
        auto other = std::make_shared<ZVBRWarehouse>();
        other->setName(QStringLiteral("Second"));
        ASSERT_TRUE(other->saveChanges());
        second = *other->warehouseID();
    }
    void setStock(qint64 warehouse, const char *quantity)
    {
        auto p = product();
        p->setStockForWarehouseID(warehouse, D(quantity));
        ASSERT_TRUE(p->saveToConnectorMap());
        ASSERT_TRUE(save());
    }
    std::shared_ptr<ZVBRLineItem> lineOfType(unsigned type, const char *units)
    {
        auto document = documentOfType(type);
        document->setWarehouseID(first);
        return productLine(document, units);
    }
    QString buttonTitle(ZVBRLineItemEditorViewController &editor, const char *name)
    {
        return control<QPushButton>(editor.stockControlSubViewController(), name)->text();
    }
    QString buttonColor(ZVBRLineItemEditorViewController &editor, const char *name)
    {
        return control<QPushButton>(editor.stockControlSubViewController(), name)
            ->property(ZVBRLineItemEditorStockControlSubViewController::StatusColorProperty)
            .toString();
    }

    qint64 first = 0;
    qint64 second = 0;
};

} // namespace

TEST_F(LineItemEditorStockTest, ASalesOrderShowsInvoicedAndAnEditableReservation)
{
    setStock(first, "10");
    auto line = lineOfType(Doc::SalesOrder, "5");
    auto editor = openEditor(line);
    auto stock = editor->stockControlSubViewController();
    ASSERT_TRUE(stock);
    EXPECT_EQ(text(stock, "fulfilledQuantityLabel"), "Invoiced");
    EXPECT_TRUE(field(stock, "fulfilledQuantityTextField")->isReadOnly());
    EXPECT_TRUE(field(stock, "reservedQuantityTextField")->isVisible());
    type(field(stock, "reservedQuantityTextField"), "9");
    EXPECT_EQ(line->reservedQuantity(), D("5")) << "held at the pending quantity";
    EXPECT_EQ(text(stock, "reservedQuantityTextField"), "5");
    TestSupport::saveScreenshot(
        stock->view(),
        QStringLiteral("ZVBRLineItemEditorStockControlSubViewController-salesOrder"));
}

TEST_F(LineItemEditorStockTest, FulfilledIsEnteredOnlyOnceTheDocumentIsIssued)
{
    setStock(first, "10");
    auto line = lineOfType(Doc::Invoice, "5");
    auto draft = openEditor(line);
    EXPECT_FALSE(
        field(draft->stockControlSubViewController(), "fulfilledQuantityTextField")->isEnabled());
    EXPECT_FALSE(
        field(draft->stockControlSubViewController(), "reservedQuantityTextField")->isVisible());

    lock(*line->document());
    auto issued = openEditor(line);
    auto stock = issued->stockControlSubViewController();
    EXPECT_TRUE(control<QComboBox>(stock, "warehousePopUp")->isEnabled());
    type(field(stock, "fulfilledQuantityTextField"), "2");
    EXPECT_EQ(line->fulfilledQuantity(), D("2"));
    EXPECT_EQ(text(stock, "pendingQuantityTextField"), "3");
    EXPECT_EQ(product()->stockQuantityAtWarehouseID(first), D("8"));
    TestSupport::saveScreenshot(
        stock->view(), QStringLiteral("ZVBRLineItemEditorStockControlSubViewController-invoice"));

    auto order = lineOfType(Doc::SupplierOrder, "4");
    auto orderEditor = openEditor(order);
    EXPECT_EQ(text(orderEditor->stockControlSubViewController(), "fulfilledQuantityLabel"),
              "Received");
}

TEST_F(LineItemEditorStockTest, StatusButtonsSumUpTheStockHereAndElsewhere)
{
    {
        SCOPED_TRACE("no stock anywhere");
        auto editor = openEditor(lineOfType(Doc::SalesOrder, "0"));
        EXPECT_EQ(buttonTitle(*editor, "stockViewButton"), "None available");
        EXPECT_EQ(buttonColor(*editor, "stockViewButton"), "red");
        EXPECT_EQ(buttonTitle(*editor, "stockElsewhereButton"), "None elsewhere");
        EXPECT_EQ(buttonColor(*editor, "stockElsewhereButton"), "red");
    }
    {
        SCOPED_TRACE("5 available, 8 pending");
        setStock(first, "5");
        setStock(second, "20");
        auto editor = openEditor(lineOfType(Doc::Invoice, "8"));
        EXPECT_EQ(buttonTitle(*editor, "stockViewButton"), "5 available, 8 pending sales");
        EXPECT_EQ(buttonColor(*editor, "stockViewButton"), "orange");
        EXPECT_EQ(buttonTitle(*editor, "stockElsewhereButton"), "20 elsewhere");
        EXPECT_EQ(buttonColor(*editor, "stockElsewhereButton"), "green");
        TestSupport::saveScreenshot(
            editor->stockControlSubViewController()->view(),
            QStringLiteral("ZVBRLineItemEditorStockControlSubViewController-status"));
    }
    {
        SCOPED_TRACE("stock figures as the lists show them");
        setStock(first, "1234.5");
        auto editor = openEditor(lineOfType(Doc::Invoice, "8"));
        EXPECT_TRUE(buttonTitle(*editor, "stockViewButton").startsWith("1,234.5 available, "))
            << qPrintable(buttonTitle(*editor, "stockViewButton"));
    }
}

TEST_F(LineItemEditorStockTest, TheOrdersReservationIsAddedToWhatTheWarehouseHasLeft)
{
    // 3 reserved for the order: the warehouse's figure counts them off, the invoice's line
    // gets them back. Nothing on hand leaves the warehouse 3 short, so none is available.
    const struct
    {
        const char *onHand;
        const char *title;
    } cases[] = {
        {"0", "None available, 6 pending sales"},
        {"2", "2 available, 6 pending sales"},
    };
    auto orderLine = lineOfType(Doc::SalesOrder, "3");
    EXPECT_TRUE(orderLine->setReservedQuantity(D("3")));
    auto invoiceLine = lineOfType(Doc::Invoice, "3");
    invoiceLine->setParentSalesOrderLineItemID(orderLine->lineItemID());
    ASSERT_TRUE(save());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.onHand);
        setStock(first, c.onHand);
        auto editor = openEditor(invoiceLine);
        EXPECT_EQ(buttonTitle(*editor, "stockViewButton").toStdString(), c.title);
    }
}

TEST_F(LineItemEditorStockTest, ASupplierOrderShowsStockOnHand)
{
    setStock(first, "-2");
    setStock(second, "12");
    auto editor = openEditor(lineOfType(Doc::SupplierOrder, "4"));
    EXPECT_EQ(buttonTitle(*editor, "stockViewButton"), "-2 on hand in Default Warehouse");
    EXPECT_EQ(buttonTitle(*editor, "stockElsewhereButton"), "10 on hand elsewhere");
    EXPECT_EQ(buttonColor(*editor, "stockViewButton"), "grey");
}

TEST_F(LineItemEditorStockTest, AWarehouseMoveAsksAndACancelKeepsTheWarehouse)
{
    setStock(first, "10");
    auto line = lineOfType(Doc::Invoice, "5");
    lock(*line->document());
    ASSERT_TRUE(line->setFulfilledQuantity(D("2")));
    auto editor = openEditor(line);
    auto *warehouses
        = control<QComboBox>(editor->stockControlSubViewController(), "warehousePopUp");

    interaction->pressButton(QStringLiteral("Cancel"));
    choose(warehouses, "Second");
    ASSERT_EQ(interaction->alerts().size(), 1);
    EXPECT_EQ(line->warehouseID().toLongLong(), first);
    EXPECT_EQ(warehouses->currentText(), "Default Warehouse");

    interaction->pressButton(QStringLiteral("OK"));
    choose(warehouses, "Second");
    EXPECT_EQ(line->warehouseID().toLongLong(), second);
    EXPECT_EQ(warehouses->currentText(), "Second");
    EXPECT_EQ(product()->stockQuantityAtWarehouseID(first), D("10"));
    EXPECT_EQ(product()->stockQuantityAtWarehouseID(second), D("-2"));
}

TEST_F(LineItemEditorStockTest, ANewQuantityRereadsThePendingStock)
{
    setStock(first, "4");
    auto line = lineOfType(Doc::Invoice, "2");
    auto editor = openEditor(line);
    auto stock = editor->stockControlSubViewController();
    EXPECT_EQ(buttonTitle(*editor, "stockViewButton"), "4 available, 2 pending sales");
    type(field(editor->quantitySubViewController(), "decimalUnitsTextField"), "6");
    EXPECT_EQ(text(stock, "pendingQuantityTextField"), "6");
    EXPECT_EQ(buttonTitle(*editor, "stockViewButton"), "4 available, 6 pending sales");
    EXPECT_EQ(buttonColor(*editor, "stockViewButton"), "orange");
}

// The line's warehouse made inactive: the pop-up shows the line's own warehouse, marked
// inactive, never the first warehouse offered.
TEST_F(LineItemEditorStockTest, AnInactiveWarehouseShowsAsTheLinesOwn)
{
    auto line = lineOfType(Doc::Invoice, "1");
    line->setWarehouseID(second);
    line->saveToConnectorMap();
    auto warehouse = ZVBRWarehouse::warehouseWithID(QVariant::fromValue(second));
    ASSERT_TRUE(warehouse);
    warehouse->setActive(false);
    ASSERT_TRUE(warehouse->saveChanges());
    auto editor = openEditor(line);
    auto *popUp = control<QComboBox>(editor->stockControlSubViewController(), "warehousePopUp");
    ASSERT_TRUE(popUp);
    EXPECT_EQ(popUp->currentText(), "Second (inactive)");
    EXPECT_EQ(line->warehouseID().toLongLong(), second);
}

// A warehouse's name shows as written on the stock button: its "&" shown and no shortcut; a
// name too long for the button is cut at its end, its figure kept, the whole in the tool tip.
TEST_F(LineItemEditorStockTest, AWarehouseNameShowsAsWrittenOnTheStockButton)
{
    const struct
    {
        const char *name;
    } cases[] = {{"R&D Store"}, {"Hobart Central Distribution Warehouse, Bay 4"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto warehouse = ZVBRWarehouse::warehouseWithID(first);
        warehouse->setName(QString::fromUtf8(c.name));
        ASSERT_TRUE(warehouse->saveChanges());
        auto editor = openEditor(lineOfType(Doc::SupplierOrder, "4"));
        auto *button = control<QPushButton>(editor->stockControlSubViewController(), "stockViewButton");
        QWidget *window = button->window();
        window->resize(window->minimumSizeHint());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        button->repaint();
        const QString whole = QStringLiteral("0 on hand in ") + QString::fromUtf8(c.name);
        EXPECT_EQ(TextAsWritten::shownMnemonicText(button->text()), whole);
        EXPECT_TRUE(QKeySequence::mnemonic(button->text()).isEmpty()) << "a name's letter is no shortcut";
        TestSupport::saveScreenshot(window, QStringLiteral("ZVBRLineItemEditorViewController-warehouse-")
                                                + QString::number(&c - cases));
        if (button->sizeHint().width() > button->width()) {
            QHelpEvent help(QEvent::ToolTip, button->rect().center(), button->mapToGlobal(button->rect().center()));
            QApplication::sendEvent(button, &help);
            EXPECT_TRUE(QToolTip::isVisible() && QToolTip::text().contains(QStringLiteral("Hobart Central Distribution Warehouse, Bay 4")))
                << QToolTip::text().toStdString();
            QToolTip::hideText();
        }
        window->close();
    }
}

// Stock moved in the line editor is stored at once. Moved while the database refuses (its disk
// full, or a server that turns writes away), each move is told once, by the time control is back
// in the event loop, and the panel shows what is stored: no stock moved, the line as it was.
TEST_F(LineItemEditorStockTest, AMoveTheDatabaseRefusesIsToldAndThePanelShowsWhatIsStored)
{
    if (!TestDatabase::usesPostgres()) {
        reopenSampleInAFile(db, *plugin);
        makeWarehouses();
    }
    setStock(first, "10");
    auto issued = lineOfType(Doc::Invoice, "5");
    lock(*issued->document());
    auto ordered = lineOfType(Doc::SalesOrder, "5");
    auto delivered = lineOfType(Doc::Invoice, "5");
    lock(*delivered->document());
    ASSERT_TRUE(delivered->setFulfilledQuantity(D("2")));
    using Panel = std::shared_ptr<ZVBRLineItemEditorSubViewController>;
    const struct
    {
        const char *name;
        std::shared_ptr<ZVBRLineItem> line;
        std::function<void(const Panel &)> act;
        int questions; // asked before the move
        std::function<void(const Panel &)> shows;
    } cases[] = {
        {"fulfilled 2 on an issued invoice", issued,
         [&](const Panel &stock) { type(field(stock, "fulfilledQuantityTextField"), QStringLiteral("2")); }, 0,
         [&](const Panel &stock) {
             EXPECT_EQ(text(stock, "fulfilledQuantityTextField"), "0");
             EXPECT_EQ(issued->fulfilledQuantity(), D("0"));
         }},
        {"reserved 3 on a sales order", ordered,
         [&](const Panel &stock) { type(field(stock, "reservedQuantityTextField"), QStringLiteral("3")); }, 0,
         [&](const Panel &stock) {
             EXPECT_EQ(text(stock, "reservedQuantityTextField"), "0");
             EXPECT_EQ(ordered->reservedQuantity(), D("0"));
         }},
        {"warehouse Second and OK", delivered,
         [&](const Panel &stock) {
             interaction->pressButton(QStringLiteral("OK"));
             choose(control<QComboBox>(stock, "warehousePopUp"), QStringLiteral("Second"));
         },
         1,
         [&](const Panel &stock) {
             EXPECT_EQ(control<QComboBox>(stock, "warehousePopUp")->currentText(), "Default Warehouse");
             EXPECT_EQ(delivered->warehouseID().toLongLong(), first);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto editor = openEditor(c.line);
        const Panel stock = editor->stockControlSubViewController();
        ASSERT_TRUE(stock);
        const qsizetype before = interaction->alerts().size();
        {
            RefusingStore refusing(db->context());
            ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            interaction->acknowledge();
            c.act(stock);
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(interaction->alerts().size(), before + c.questions + 1) << "told once";
        c.shows(stock);
        EXPECT_EQ(product()->stockQuantityAtWarehouseID(first), D("8")) << "no stock moved";
        EXPECT_EQ(product()->stockQuantityAtWarehouseID(second), D("0"));
    }
}
