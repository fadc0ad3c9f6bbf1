#include "LineItemEditorFixture.h"

#include "Screenshots.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRLineItemSerialNumbersEditViewController.h"

#include <QItemSelectionModel>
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
