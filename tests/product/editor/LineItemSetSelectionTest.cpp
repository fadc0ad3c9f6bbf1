#include "LineItemEditorFixture.h"

#include "Screenshots.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRLineItemSet.h"
#include "ZVBRLineItemSetSelectionDialogController.h"
#include "ZVBRLineItemSetSelectionHandler.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableWidget>

namespace {

// Adds the chosen sets to its document, as the Line Items tab does.
class AddingHandler : public ZVBRLineItemSetSelectionHandler
{
public:
    explicit AddingHandler(std::shared_ptr<ZVBRDocument> document)
        : document(std::move(document))
    { }
    void
    zvbrHandleLineItemSetSelection(const QList<std::shared_ptr<ZVBRLineItemSet>> &sets) override
    {
        handed.append(sets.size());
        for (const auto &set : sets)
            set->addLineItemSetToDocument(document);
    }
    std::optional<QString> zvbrLineItemSetSelectionHandlerActionName() const override
    {
        return QStringLiteral("Add to line items...");
    }
    std::optional<bool> zvbrLineItemSetSelectionHandlerAllowsMultipleSelections() const override
    {
        return true;
    }
    std::optional<bool> zvbrLineItemSetSelectionHandlerClosesOnSelection() const override
    {
        return closes;
    }

    std::shared_ptr<ZVBRDocument> document;
    QList<qsizetype> handed;
    bool closes = true;
};

class LineItemSetSelectionTest : public LineItemEditorFixture
{
protected:
    std::shared_ptr<ZVBRLineItemSet> saveSet(const QString &name, const QStringList &titles)
    {
        auto document = documentOfType(ZVBRDocument::Quote);
        QList<std::shared_ptr<ZVBRLineItem>> lines;
        for (const QString &title : titles) {
            auto line = customLine(document, "0", "10");
            line->setName(title);
            lines.append(line);
        }
        auto set = ZVBRLineItemSet::createNewLineItemSetWithName(name, lines);
        EXPECT_TRUE(set);
        return set;
    }
    static void selectRows(ZVBRLineItemSetSelectionDialogController &chooser,
                           std::initializer_list<int> rows)
    {
        for (int row : rows)
            chooser.tableView()->selectionModel()->select(
                chooser.tableView()->model()->index(row, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    static QStringList names(const QList<std::shared_ptr<ZVBRLineItem>> &lines)
    {
        QStringList result;
        for (const auto &line : lines)
            result << line->name();
        return result;
    }
};

} // namespace

TEST_F(LineItemSetSelectionTest, ChosenSetsAreHandedInRowOrderAndTheChooserCloses)
{
    saveSet(QStringLiteral("Kitchen"), {QStringLiteral("Bench"), QStringLiteral("Sink")});
    saveSet(QStringLiteral("Bathroom"), {QStringLiteral("Tiles")});
    auto target = documentOfType(ZVBRDocument::Invoice);
    AddingHandler handler(target);
    auto chooser = ZVBRLineItemSetSelectionDialogController::initForHandler(&handler);
    qint64 result = -1;
    chooser->runWindow([&](qint64 r) { result = r; });
    ASSERT_EQ(chooser->tableView()->rowCount(), 2);
    EXPECT_EQ(chooser->tableView()->item(0, 0)->text(), "Kitchen");
    EXPECT_EQ(chooser->selectButton()->text(), "Add to line items...");
    selectRows(*chooser, {1, 0});
    TestSupport::saveScreenshot(chooser->window(),
                                QStringLiteral("ZVBRLineItemSetSelectionDialogController"));
    chooser->selectButton()->click();
    ASSERT_EQ(handler.handed, QList<qsizetype> {2});
    EXPECT_EQ(names(target->lineItems()), (QStringList {"Bench", "Sink", "Tiles"}));
    EXPECT_EQ(result, 1);
}

TEST_F(LineItemSetSelectionTest, ActionWithNothingSelectedHandsAnEmptyListAndCloses)
{
    saveSet(QStringLiteral("Kitchen"), {QStringLiteral("Bench")});
    auto target = documentOfType(ZVBRDocument::Quote);
    AddingHandler handler(target);
    auto chooser = ZVBRLineItemSetSelectionDialogController::initForHandler(&handler);
    qint64 result = -1;
    chooser->runWindow([&](qint64 r) { result = r; });
    ASSERT_TRUE(chooser->tableView()->selectionModel()->selectedRows().isEmpty());
    EXPECT_TRUE(chooser->selectButton()->isEnabled()) << "the action is there with nothing selected";
    chooser->selectButton()->click();
    EXPECT_EQ(handler.handed, QList<qsizetype> {0});
    EXPECT_TRUE(target->lineItems().isEmpty()) << "nothing is added";
    EXPECT_EQ(result, 1) << "and the window closes";
}

TEST_F(LineItemSetSelectionTest, DeletingTheOnlySetLeavesAnEmptyListAndTheChooserOpen)
{
    saveSet(QStringLiteral("Only"), {QStringLiteral("One")});
    AddingHandler handler(documentOfType(ZVBRDocument::Quote));
    auto chooser = ZVBRLineItemSetSelectionDialogController::initForHandler(&handler);
    chooser->runWindow({});
    chooser->deleteButtonAction();
    EXPECT_EQ(chooser->tableView()->rowCount(), 1) << "nothing selected, nothing deleted";
    selectRows(*chooser, {0});
    chooser->deleteButtonAction();
    EXPECT_EQ(chooser->tableView()->rowCount(), 0);
    EXPECT_TRUE(ZVBRLineItemSet::lineItemSets().isEmpty());
    EXPECT_TRUE(chooser->isRunning());
    chooser->cancel();
}

TEST_F(LineItemSetSelectionTest, WithoutAHandlerTheActionClosesWithOne)
{
    saveSet(QStringLiteral("Kit"), {QStringLiteral("Part")});
    auto chooser = ZVBRLineItemSetSelectionDialogController::initForHandler(nullptr);
    qint64 result = -1;
    chooser->runWindow([&](qint64 r) { result = r; });
    EXPECT_EQ(chooser->tableView()->selectionMode(), QAbstractItemView::SingleSelection);
    selectRows(*chooser, {0});
    chooser->selectButtonAction();
    EXPECT_EQ(result, 1);
}
