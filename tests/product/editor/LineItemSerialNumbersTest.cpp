#include "LineItemEditorFixture.h"

#include "Screenshots.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "TestSupport.h"
#include "ZVBRLineItemEditorQuantitySubViewController.h"
#include "ZVBRLineItemEditorViewController.h"
#include "ZVBRLineItemSerialNumbersEditViewController.h"
#include "ZVBRPopover.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <QTableWidget>

using SerialNumbers = ZVBRLineItemSerialNumbersEditViewController;

namespace {

class LineItemSerialNumbersTest : public LineItemEditorFixture
{
protected:
    void SetUp() override
    {
        LineItemEditorFixture::SetUp();
        line = customLine(documentOfType(ZVBRDocument::Invoice), "0", "10", "3");
        line->setSerialNumberData({QVariantMap {{"serialNumber", "A1"}, {"comment", "boxed"}},
                                   QVariantMap {{"serialNumber", "A2"}},
                                   QVariantMap {{"serialNumber", "A3"}}});
        editor = SerialNumbers::initForLineItem(line);
        editor->view()->show();
    }
    QVariantList stored() const
    {
        return ZVBRLineItem::initWithLineItem(line->lineItem())->serialNumberData();
    }
    void edit(int row, int column, const QString &text)
    {
        editor->tableView()->item(row, column)->setText(text);
    }

    std::shared_ptr<ZVBRLineItem> line;
    std::shared_ptr<SerialNumbers> editor;
};

} // namespace

TEST_F(LineItemSerialNumbersTest, AnAddedRowIsStoredWithItsFirstEdit)
{
    ASSERT_EQ(editor->tableView()->rowCount(), 3);
    EXPECT_EQ(editor->tableView()->item(0, 1)->text(), "boxed");
    editor->tableControlAction(SerialNumbers::AddSegment);
    EXPECT_EQ(editor->tableView()->rowCount(), 4);
    EXPECT_EQ(stored().size(), 3) << "an empty row is not stored";
    edit(3, 0, QStringLiteral("A4"));
    ASSERT_EQ(stored().size(), 4);
    EXPECT_EQ(stored().at(3).toMap().value("serialNumber"), "A4");
    TestSupport::saveScreenshot(editor->view(),
                                QStringLiteral("ZVBRLineItemSerialNumbersEditViewController"));
}

TEST_F(LineItemSerialNumbersTest, ClearingASerialNumberKeepsTheRowAndItsComment)
{
    edit(0, 0, QString());
    const QVariantMap first = stored().at(0).toMap();
    EXPECT_FALSE(first.contains("serialNumber"));
    EXPECT_EQ(first.value("comment"), "boxed");
    EXPECT_EQ(stored().size(), 3);
}

TEST_F(LineItemSerialNumbersTest, RemovingSelectedRows)
{
    editor->tableControlAction(SerialNumbers::RemoveSegment);
    EXPECT_EQ(stored().size(), 3) << "nothing selected, nothing removed";
    auto *selection = editor->tableView()->selectionModel();
    selection->select(editor->tableView()->model()->index(0, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(editor->tableView()->model()->index(2, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    editor->tableControlAction(SerialNumbers::RemoveSegment);
    ASSERT_EQ(stored().size(), 1);
    EXPECT_EQ(stored().at(0).toMap().value("serialNumber"), "A2");
    EXPECT_EQ(editor->tableView()->rowCount(), 1);
    EXPECT_EQ(line->serialNumberDisplayString(), "A2");
}

// A serial number still being typed when the popover closes is kept, as in any window that
// closes: the popover closes on a click elsewhere or when it is dismissed.
TEST_F(LineItemSerialNumbersTest, ASerialNumberBeingTypedIsKeptWhenThePopoverCloses)
{
    const struct
    {
        const char *how;
        std::function<void(QWidget *editorView, ZVBRPopover &popover)> close;
    } cases[] = {
        {"a click elsewhere",
         [](QWidget *editorView, ZVBRPopover &) {
             QTest::mouseClick(editorView, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
         }},
        {"dismissed", [](QWidget *, ZVBRPopover &popover) { popover.closePopover(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        auto invoiceLine = customLine(documentOfType(ZVBRDocument::Invoice), "0", "10", "3");
        auto lineEditor = openEditor(invoiceLine);
        auto quantity = std::dynamic_pointer_cast<ZVBRLineItemEditorQuantitySubViewController>(
            lineEditor->quantitySubViewController());
        ASSERT_TRUE(quantity);
        control<QAbstractButton>(quantity, "serialNumbersButton")->click();
        ZVBRPopover *popover = quantity->serialNumbersPopover();
        ASSERT_TRUE(popover && popover->isVisible());
        auto *table = popover->findChild<QTableWidget *>(QStringLiteral("tableView"));
        ASSERT_TRUE(table);
        popover->findChild<QAbstractButton *>(QStringLiteral("addButton"))->click();
        const QModelIndex cell = table->model()->index(0, 0);
        table->setCurrentIndex(cell);
        table->edit(cell);
        auto *field = qobject_cast<QLineEdit *>(table->indexWidget(cell));
        ASSERT_TRUE(field);
        TestSupport::typeText(field, QStringLiteral("SN-1"));
        c.close(lineEditor->view(), *popover);
        EXPECT_FALSE(popover->isVisible());
        const QVariantList kept = ZVBRLineItem::initWithLineItem(invoiceLine->lineItem())->serialNumberData();
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(kept.first().toMap().value(QStringLiteral("serialNumber")), "SN-1");
    }
}

// A cell still being typed into when "+" is clicked keeps what was typed: it is stored before
// the table gains its new row, which is stored once it is typed into. The same for a packing
// slip's comment.
TEST_F(LineItemSerialNumbersTest, WhatIsTypedIntoACellIsStoredWhenAddIsClickedBeforeReturn)
{
    const struct
    {
        unsigned type;
        int column;
        const char *key;
    } cases[] = {{ZVBRDocument::Invoice, 0, "serialNumber"}, {ZVBRDocument::PackingSlip, 1, "comment"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        auto newLine = customLine(documentOfType(c.type), "0", "10", "2");
        auto lineEditor = openEditor(newLine);
        auto quantity = std::dynamic_pointer_cast<ZVBRLineItemEditorQuantitySubViewController>(
            lineEditor->quantitySubViewController());
        ASSERT_TRUE(quantity);
        QTest::mouseClick(control<QAbstractButton>(quantity, "serialNumbersButton"), Qt::LeftButton);
        ZVBRPopover *popover = quantity->serialNumbersPopover();
        ASSERT_TRUE(popover && popover->isVisible());
        auto *table = popover->findChild<QTableWidget *>(QStringLiteral("tableView"));
        auto *add = popover->findChild<QAbstractButton *>(QStringLiteral("addButton"));
        ASSERT_TRUE(table && add);
        auto storedRows = [&] {
            return ZVBRLineItem::initWithLineItem(newLine->lineItem())->serialNumberData();
        };
        const QString key = QString::fromLatin1(c.key);

        QTest::mouseClick(add, Qt::LeftButton);
        TestSupport::typeIntoCell(table, 0, c.column, QStringLiteral("SN-1"));
        QTest::mouseClick(add, Qt::LeftButton);
        ASSERT_EQ(table->rowCount(), 2);
        EXPECT_EQ(table->item(0, c.column)->text(), QStringLiteral("SN-1")) << "the cell keeps its text";
        EXPECT_EQ(storedRows(), (QVariantList{QVariantMap{{key, QStringLiteral("SN-1")}}}))
            << "stored as the new row came; the new row waits for its first edit";

        QLineEdit *second = TestSupport::typeIntoCell(table, 1, c.column, QStringLiteral("SN-2"));
        ASSERT_TRUE(second);
        QTest::keyClick(second, Qt::Key_Return);
        // The table takes the edit on its next turn.
        QCoreApplication::processEvents();
        EXPECT_EQ(storedRows(), (QVariantList{QVariantMap{{key, QStringLiteral("SN-1")}},
                                              QVariantMap{{key, QStringLiteral("SN-2")}}}));
        popover->closePopover();
    }
}
