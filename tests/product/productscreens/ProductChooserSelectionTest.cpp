/*
 * Checks three chooser behaviours: a handler that does not ask to close leaves the chooser open
 * with its selection, a double click with nothing selected hands nothing on, and search ignores
 * case and accents while taking the text literally. The fixture opens each chooser with a callback
 * that stores its result code in lastResult, and keeps each chooser so TearDown closes it.
 * QuietHandler records one list of names for each hand-over.
 */
#include "ProductScreensFixture.h"

#include "GWProductService.h"
#include "ZVBRProductService.h"
#include "ZVBRProductServiceSelectionDialogController.h"
#include "ZVBRProductServiceSelectionHandler.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace {

// A handler that only names its action and takes what it is given; it says nothing about
// closing the chooser.
class QuietHandler : public ZVBRProductServiceSelectionHandler
{
public:
    QString zvbrProductServiceSelectionHandlerActionName() const override { return QStringLiteral("Add to line items..."); }
    // Allowing several rows lets Bolt and Nut be handed over together in one selection.
    bool zvbrProductServiceSelectionHandlerAllowsMultipleSelections() const override { return true; }
    void zvbrHandleProductSelection(const QList<std::shared_ptr<ZVBRProductService>> &products) override
    {
        QStringList names;
        for (const auto &product : products)
            names << product->name();
        // One entry per hand-over, so two clicks give two lists, and an empty hand-over would show
        // up as an empty list.
        selections.append(names);
    }
    QList<QStringList> selections;
};

class ProductChooserSelectionTest : public ProductScreensFixture
{
protected:
    // Every chooser the test opened is closed before the base fixture's teardown runs.
    void TearDown() override
    {
        for (const auto &chooser : choosers)
            chooser->close();
        choosers.clear();
        ProductScreensFixture::TearDown();
    }
    // A null handler gives a chooser with no handler. The callback records the result code each
    // time the chooser closes.
    std::shared_ptr<ZVBRProductServiceSelectionDialogController> openChooser(ZVBRProductServiceSelectionHandler *handler)
    {
        auto chooser = std::make_shared<ZVBRProductServiceSelectionDialogController>(handler);
        chooser->runWindow([this](qint64 result) { lastResult = result; });
        choosers.append(chooser);
        return chooser;
    }
    static QStringList names(const QList<std::shared_ptr<GWProductService>> &rows)
    {
        QStringList result;
        for (const auto &row : rows)
            result.append(row->name());
        return result;
    }
    // Looks in the current, filtered table. QStringList::indexOf gives -1 when no row has that
    // name.
    static int rowOf(ZVBRProductServiceSelectionDialogController &chooser, const QString &name)
    {
        return int(names(chooser.tableData()).indexOf(name));
    }

    QList<std::shared_ptr<ZVBRProductServiceSelectionDialogController>> choosers;
    // -1 means the result callback has not run, so the chooser has not closed.
    qint64 lastResult = -1;
};

} // namespace

TEST_F(ProductChooserSelectionTest, AHandlerThatDoesNotSayStaysOpenForTheNextSelection)
{
    makeProduct(QStringLiteral("Bolt"));
    makeProduct(QStringLiteral("Nut"));
    ASSERT_TRUE(save());
    QuietHandler handler;
    auto chooser = openChooser(&handler);
    // Both rows are selected before the first click, in the order Bolt then Nut.
    chooser->selectRows({rowOf(*chooser, QStringLiteral("Bolt")), rowOf(*chooser, QStringLiteral("Nut"))});
    chooser->selectButton()->click();
    EXPECT_TRUE(chooser->isRunning());
    EXPECT_EQ(chooser->selectedProducts().size(), 2) << "the selection stays";
    // The selection survived the first click, so this click hands over the same two names again.
    chooser->selectButton()->click();
    ASSERT_EQ(handler.selections.size(), 2);
    EXPECT_EQ(handler.selections.at(0), (QStringList{"Bolt", "Nut"}));
    EXPECT_EQ(lastResult, -1);
}

TEST_F(ProductChooserSelectionTest, ADoubleClickWithoutASelectionDoesNothing)
{
    makeProduct(QStringLiteral("Bolt"));
    ASSERT_TRUE(save());
    QuietHandler handler;
    for (ZVBRProductServiceSelectionHandler *opener : {static_cast<ZVBRProductServiceSelectionHandler *>(&handler),
                                                        static_cast<ZVBRProductServiceSelectionHandler *>(nullptr)}) {
        SCOPED_TRACE(opener ? "handler" : "no handler");
        auto chooser = openChooser(opener);
        ASSERT_TRUE(chooser->selectedProducts().isEmpty());
        // An invalid index stands for a double click on empty space.
        emit chooser->tableView()->doubleClicked(QModelIndex());
        EXPECT_TRUE(handler.selections.isEmpty()) << "no empty selection handed on";
        EXPECT_TRUE(chooser->isRunning()) << "an opener reading the chosen row would find none";
        EXPECT_EQ(lastResult, -1);
    }
}

TEST_F(ProductChooserSelectionTest, SearchIgnoresCaseAndAccentsAndTakesTheTextAsItIs)
{
    makeProduct(QStringLiteral("CRÈME BRÛLÉE"));
    makeProduct(QStringLiteral("creme fraiche"));
    // This name holds a quote, a percent sign, an at-sign and "OR", so the search texts below
    // check literal matching.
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
        // Other products in the database are dropped, so only the three made here are compared
        // with the expected list.
        found.removeIf([&](const QString &name) { return !QStringList{"CRÈME BRÛLÉE", "creme fraiche", "Señor's %@ OR 1"}.contains(name); });
        EXPECT_EQ(found, expected);
    }
}
