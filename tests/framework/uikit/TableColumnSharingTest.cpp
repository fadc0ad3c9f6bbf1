#include "LayoutCheck.h"
#include "Screenshots.h"
#include "TableView+ZVBR.h"
#include "TestSupport.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOption>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

enum Column { TypeColumn, DocumentColumn, DateColumn, StatusColumn, AmountColumn };

// A job's documents as its tab lists them: short words, long names, dates, amounts.
class TableColumnSharingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        table = new QTableView(window.get());
        layout->addWidget(table);
        model = new QStandardItemModel(0, 5, table);
        model->setHorizontalHeaderLabels({QStringLiteral("Type"), QStringLiteral("Document"),
                                          QStringLiteral("Date"), QStringLiteral("Status"),
                                          QStringLiteral("Amount")});
        addRow(QStringLiteral("Quote"),
               QStringLiteral("Quote - Q-0001 Studio shelving and fittings"),
               QStringLiteral("12/10/26"), QStringLiteral("Active"), QStringLiteral("A$ 1,735.00"));
        addRow(QStringLiteral("Sales Order"), QStringLiteral("Sales Order - SO-0001"),
               QStringLiteral("14/10/26"), QStringLiteral("Draft"), QStringLiteral("A$ 12,735.50"));
        table->setModel(model);
        table->verticalHeader()->hide();
        table->setWordWrap(false);
    }

    void addRow(const QString &type, const QString &name, const QString &date,
                const QString &status, const QString &amount)
    {
        auto *figure = new QStandardItem(amount);
        figure->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        model->appendRow({new QStandardItem(type), new QStandardItem(name), new QStandardItem(date),
                          new QStandardItem(status), figure});
    }

    void showAt(int width)
    {
        window->resize(width, 240);
        window->show();
        // The columns are fitted after the resize, the scroll bars after them.
        for (int pass = 0; pass < 3; ++pass)
            QApplication::processEvents();
    }

    // The column's title and texts whole.
    int natural(int column) const
    {
        QHeaderView *header = table->horizontalHeader();
        QStyleOptionHeader option;
        option.initFrom(header);
        const int title = header->fontMetrics().horizontalAdvance(
                              model->headerData(column, Qt::Horizontal).toString())
            + 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, &option, header);
        return std::max(title, static_cast<QAbstractItemView *>(table)->sizeHintForColumn(column));
    }

    QStringList problems() const { return TestSupport::layoutProblems(window.get()); }

    std::unique_ptr<QWidget> window;
    QTableView *table = nullptr;
    QStandardItemModel *model = nullptr;
};

// The checks of a whole window see what the lists showed: an amount cut ("A$ 1,735…")
// and a name cut while another column holds room it does not use.
TEST_F(TableColumnSharingTest, TheLayoutCheckFindsCutFiguresAndTextsBesideSpareRoom)
{
    table->horizontalHeader()->setStretchLastSection(true);
    for (int column = 0; column < 4; ++column)
        table->setColumnWidth(column, 60);
    table->setColumnWidth(DateColumn, 30);
    showAt(640);
    const QString found = problems().join(QLatin1Char('\n'));
    EXPECT_TRUE(found.contains(QStringLiteral("\"12/10/26\""))) << found.toStdString();
    EXPECT_TRUE(found.contains(QStringLiteral("a figure is never cut"))) << found.toStdString();
    EXPECT_TRUE(found.contains(QStringLiteral("lie spare beside it"))) << found.toStdString();
    TestSupport::saveScreenshot(window.get(), QStringLiteral("TableColumnSharing-cut"));
}

TEST_F(TableColumnSharingTest, TheLayoutCheckFindsAListScrollingSidewaysWhileItsColumnsWouldFit)
{
    for (int column = 0; column < 5; ++column)
        table->setColumnWidth(column, 200);
    showAt(640);
    const QString found = problems().join(QLatin1Char('\n'));
    EXPECT_TRUE(found.contains(QStringLiteral("scrolls sideways"))) << found.toStdString();
}

// A button whose pane is squeezed below what its bar needs is cut by the pane's parent,
// though it lies inside its own parent; a tool button without an icon shows its text.
TEST_F(TableColumnSharingTest, TheLayoutCheckFindsAButtonCutByAParentFurtherUp)
{
    QWidget pane;
    pane.resize(120, 60);
    auto *bar = new QWidget(&pane);
    bar->setGeometry(0, 0, 320, 30);
    auto *button = new QToolButton(bar);
    button->setObjectName(QStringLiteral("openInBrowserButton"));
    button->setText(QStringLiteral("Open in Browser"));
    button->setGeometry(100, 0, button->sizeHint().width(), 28);
    pane.show();
    QApplication::processEvents();
    const QString found = TestSupport::layoutProblems(&pane).join(QLatin1Char('\n'));
    EXPECT_TRUE(
        found.contains(QStringLiteral("openInBrowserButton: button \"Open in Browser\" is cut by")))
        << found.toStdString();

    button->setGeometry(0, 0, 40, 28);
    bar->setGeometry(0, 0, 120, 30);
    QApplication::processEvents();
    const QString narrow = TestSupport::layoutProblems(&pane).join(QLatin1Char('\n'));
    EXPECT_TRUE(narrow.contains(QStringLiteral("text \"Open in Browser\" needs")))
        << narrow.toStdString();
}

// Wide, every column whole and the named column takes the room to spare; narrow, the figures
// and the short words keep their width and the named column of long names gives way, down to
// its title. Either way the list does not scroll sideways.
TEST_F(TableColumnSharingTest, TheOtherColumnsStayWholeAndTheNamedColumnTakesOrGivesTheRoom)
{
    zvbrShareColumnWidths(table, DocumentColumn);
    for (const int width : {760, 520}) {
        SCOPED_TRACE(width);
        showAt(width);
        QHeaderView *header = table->horizontalHeader();
        for (int column : {TypeColumn, DateColumn, StatusColumn, AmountColumn})
            EXPECT_EQ(header->sectionSize(column), natural(column)) << column;
        if (width > 600) {
            EXPECT_GT(header->sectionSize(DocumentColumn), natural(DocumentColumn));
        } else {
            EXPECT_LT(header->sectionSize(DocumentColumn), natural(DocumentColumn));
            EXPECT_GE(header->sectionSize(DocumentColumn),
                      header->fontMetrics().horizontalAdvance(QStringLiteral("Document")));
        }
        EXPECT_EQ(header->length(), table->viewport()->width());
        EXPECT_FALSE(table->horizontalScrollBar()->isVisible());
        EXPECT_EQ(problems(), QStringList());
        TestSupport::saveScreenshot(window.get(),
                                    QStringLiteral("TableColumnSharing-%1").arg(width));
    }
}

// Without a named column the room to spare goes to the last column of words, not to the
// figures at the end (the product list gave it all to Sale Price).
TEST_F(TableColumnSharingTest, UnnamedTheLastColumnOfWordsStretches)
{
    zvbrShareColumnWidths(table);
    showAt(780);
    QHeaderView *header = table->horizontalHeader();
    EXPECT_GT(header->sectionSize(StatusColumn), natural(StatusColumn));
    EXPECT_EQ(header->sectionSize(AmountColumn), natural(AmountColumn));
    EXPECT_EQ(problems(), QStringList());
}

// The columns follow the list: rows arriving later, a column hidden, the window resized.
TEST_F(TableColumnSharingTest, TheColumnsFollowNewRowsHiddenColumnsAndResizing)
{
    zvbrShareColumnWidths(table, DocumentColumn);
    showAt(700);
    QHeaderView *header = table->horizontalHeader();
    const int amount = header->sectionSize(AmountColumn);
    addRow(QStringLiteral("Invoice"), QStringLiteral("Invoice - INV-0042"),
           QStringLiteral("1/11/26"), QStringLiteral("Active"), QStringLiteral("A$ 1,212,735.50"));
    QApplication::processEvents();
    EXPECT_GT(header->sectionSize(AmountColumn), amount)
        << "the column did not grow to its new row";
    EXPECT_EQ(header->sectionSize(AmountColumn), natural(AmountColumn));

    table->setColumnHidden(StatusColumn, true);
    zvbrShareColumnWidths(table);
    EXPECT_EQ(header->length(), table->viewport()->width());

    window->resize(560, 240);
    QApplication::processEvents();
    EXPECT_EQ(header->length(), table->viewport()->width());
    EXPECT_EQ(header->sectionSize(AmountColumn), natural(AmountColumn));
    EXPECT_EQ(problems(), QStringList());
}

// A column hidden while the header still stretched its last section (as a designed table's
// header may) takes no room once the list shares its widths: no gap to scroll sideways over,
// and shown again it has room like the others.
TEST_F(TableColumnSharingTest, AColumnHiddenBeforeTheSharingLeavesNoGap)
{
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setSectionHidden(StatusColumn, true);
    zvbrShareColumnWidths(table, DocumentColumn);
    showAt(700);
    QHeaderView *header = table->horizontalHeader();
    EXPECT_EQ(header->length(), table->viewport()->width());
    EXPECT_EQ(header->sectionViewportPosition(AmountColumn),
              header->sectionViewportPosition(DateColumn) + header->sectionSize(DateColumn));
    EXPECT_FALSE(table->horizontalScrollBar()->isVisible());

    header->setSectionHidden(StatusColumn, false);
    zvbrShareColumnWidths(table);
    EXPECT_EQ(header->sectionSize(StatusColumn), natural(StatusColumn));
    EXPECT_EQ(header->length(), table->viewport()->width());
}

// A width the user drags a column to is the user's: new rows and resizing fit the other
// columns around it; a column of figures it cuts is widened only as the list shows it anew.
TEST_F(TableColumnSharingTest, AWidthTheUserDragsStaysAsTheListChanges)
{
    zvbrShareColumnWidths(table, DocumentColumn);
    showAt(700);
    QHeaderView *header = table->horizontalHeader();
    TestSupport::dragColumnWidth(table, StatusColumn, 150);
    ASSERT_EQ(header->sectionSize(StatusColumn), 150) << "the drag sized the column";
    const int narrow = header->minimumSectionSize() + 4;
    ASSERT_LT(narrow, natural(AmountColumn));
    TestSupport::dragColumnWidth(table, AmountColumn, narrow);
    ASSERT_EQ(header->sectionSize(AmountColumn), narrow);

    addRow(QStringLiteral("Invoice"), QStringLiteral("Invoice - INV-0042"),
           QStringLiteral("1/11/26"), QStringLiteral("Active"), QStringLiteral("A$ 1,212,735.50"));
    window->resize(760, 240);
    for (int pass = 0; pass < 3; ++pass)
        QApplication::processEvents();
    EXPECT_EQ(header->sectionSize(StatusColumn), 150) << "new rows and a resize keep it";
    EXPECT_EQ(header->sectionSize(AmountColumn), narrow);
    EXPECT_EQ(header->length(), table->viewport()->width()) << "the others still fill the list";

    table->hide();
    table->show();
    EXPECT_EQ(header->sectionSize(StatusColumn), 150);
    EXPECT_EQ(header->sectionSize(AmountColumn), natural(AmountColumn)) << "shown anew, the figures whole";
}

} // namespace
