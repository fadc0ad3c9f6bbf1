/*
 * Exercises the document summary tables (ZVBRDocumentSummaryViewController) and the side bar that
 * hosts them (ZVBRGlobalSummaryViewController) against the fixture's database. The tests cover CSV
 * export read back field by field and export writes that fail, search and the won filter, which
 * columns each document type and user right shows, and column fitting. They also cover sort
 * resets, confirmed deletion, the side bar's type list and date range, the date pickers driven by
 * wheel and keys, and the accounting connector's status and sent mark. Every test builds its
 * documents with the fixture helpers, dated in 2030, and scripts each dialog through
 * ScriptedInteraction so nothing waits for a user. The fixture swaps the document editor presenter
 * for a recorder and removes it again in TearDown.
 */
#include "FinanceTestSupport.h"
#include "PartiesFixture.h"
#include "ScreenTestSupport.h"

#include "ClassRegistry.h"
#include "Clock.h"
#include "DLPObjectContext.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWOpportunity.h"
#include "MCNibLoadingView.h"
#include "NSArray+CHCSVAdditions.h"
#include "FileSizeLimit.h"
#include "RefusingStore.h"
#include "SampleInAFile.h"
#include "Screenshots.h"
#include "ScriptedInteraction.h"
#include "TestDeadline.h"
#include "ZVBRBidrellSideBarView.h"
#include "ZVBRContainerView.h"
#include "ZVBRDatePicker.h"
#include "ZVBRDocument.h"
#include "ZVBRDocumentSummaryViewController.h"
#include "ZVBRFeature.h"
#include "ZVBRGlobalSummaryViewController.h"
#include "ZVBRLineItem.h"
#include "ZVBRProductService.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QUrl>
#include <QWheelEvent>
#include <optional>

namespace {

using Summary = ZVBRDocumentSummaryViewController;

// Fixture that records each document the code under test asks to open in an editor, so a test can
// check what was opened without any editor appearing.
class DocumentSummaryTest : public PartiesFixture
{
protected:
    // The base SetUp runs first. The presenter installed after it appends the document and calls
    // the completion with 1 at once, so an action that opens an editor finishes before the call
    // returns.
    void SetUp() override
    {
        PartiesFixture::SetUp();
        ZVBRDocument::setEditorPresenter([this](const std::shared_ptr<ZVBRDocument> &document,
                                                std::function<void(qint64)> completion) {
            opened.append(document);
            // The completion may be empty, so it is called only when one was given.
            if (completion)
                completion(1);
        });
    }
    // Clears the presenter before the base teardown. The lambda captures this, and left installed
    // it would append to the list of a fixture that no longer exists.
    void TearDown() override
    {
        ZVBRDocument::setEditorPresenter({});
        // Queued events run here, while the base fixture's database still exists, before
        // PartiesFixture::TearDown takes it down.
        ScreenTest::runPostedEvents();
        PartiesFixture::TearDown();
    }

    // Creates a document of the given type with a single line in AUD, addressed to db->person. The
    // amount defaults to "10" and the opportunity defaults to none.
    std::shared_ptr<ZVBRDocument>
    document(unsigned type, const QString &name, const QDateTime &created,
             const char *amount = "10", const std::shared_ptr<GWOpportunity> &opportunity = nullptr)
    {
        return FinanceTest::documentWithOneLine(context(), type, name, created, db->person,
                                                opportunity, "AUD", amount);
    }
    // Every test date falls in 2030, in the system time zone, at the given hour (9:00 unless
    // stated). For example, day(1, 2) is 2 January 2030 at 09:00 local time.
    static QDateTime day(int month, int d, int hour = 9)
    {
        return QDateTime(QDate(2030, month, d), QTime(hour, 0), QTimeZone::systemTimeZone());
    }
    // Builds a shown table whose timeframe runs from 1 January 00:00 to 31 December 23:00, so
    // every date made with day() and its default hour lies inside it. refreshTableData then fills
    // tableData for that range.
    std::shared_ptr<Summary> table(unsigned type)
    {
        auto made = std::make_shared<Summary>(type);
        made->setTimeframeStartDate(day(1, 1, 0), day(12, 31, 23));
        made->view()->resize(900, 400);
        made->view()->show();
        made->refreshTableData();
        return made;
    }
    // Names in the order of tableData, which is the order the rows have in the table.
    static QStringList names(const Summary &summary)
    {
        QStringList list;
        for (const auto &document : summary.tableData())
            list << document->name();
        return list;
    }

    // Documents passed to the editor presenter, in call order.
    QList<std::shared_ptr<ZVBRDocument>> opened;
};

TEST_F(DocumentSummaryTest, ExportIsReadBackFieldForField)
{
    // The comma and the double quotes must be quoted and escaped in the CSV, or the field would
    // split or break when read back.
    document(ZVBRDocument::Quote, QStringLiteral("Smith, \"Big\" Job"), day(1, 2), "1200");
    // An embedded newline must stay inside one quoted field rather than start a new record.
    document(ZVBRDocument::Quote, QStringLiteral("Line one\nline two"), day(1, 3));
    document(ZVBRDocument::Quote, QStringLiteral("Plain \"quoted\""), day(1, 4));
    auto summary = table(ZVBRDocument::Quote);
    ASSERT_EQ(summary->tableData().size(), 3);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.csv"));
    {
        // The script answers the save panel with path. The block ends the script's lifetime before
        // the file is read.
        ScriptedInteraction script;
        script.saveAs(path);
        summary->exportToCSVAction();
        // Only one question may come, so an error alert after the save panel fails the test here.
        ASSERT_EQ(script.questions().size(), 1) << "only the save panel, no error";
        EXPECT_EQ(script.questions().at(0).savePanel.suggestedName, "export.csv");
    }
    // The export is parsed with the project's CSV reader, comma-delimited, so quoting and escaping
    // are checked by reading them back.
    const auto records = zvbrArrayWithContentsOfDelimitedURL(QUrl::fromLocalFile(path),
                                                             ZVBRCSVParser::SanitizesFields, u',');
    ASSERT_TRUE(records);
    // Four records: the header plus the three documents.
    ASSERT_EQ(records->size(), 4);
    QStringList header;
    for (const auto &column : summary->columns())
        header << column.title;
    header << QString(); // every line ends with a delimiter
    EXPECT_EQ(records->at(0).toStringList(), header);
    // Each data record must match what valueForColumn gives for the same row of tableData, field
    // for field and in column order.
    for (int row = 0; row < 3; ++row) {
        const QStringList fields = records->at(row + 1).toStringList();
        ASSERT_EQ(fields.size(), header.size()) << row;
        for (int column = 0; column < summary->columns().size(); ++column) {
            const QVariant value = summary->valueForColumn(*summary->tableData()[row], column);
            // Dates are written in a short form that differs from QVariant::toString, so for them
            // only a non-empty field is required.
            if (value.metaType().id() == QMetaType::QDateTime)
                EXPECT_FALSE(fields[column].isEmpty())
                    << row << ": dates are written in the short form";
            else
                EXPECT_EQ(fields[column], value.toString()) << row << "," << column;
        }
    }
    EXPECT_EQ(records->at(1).toStringList().at(summary->columnIndex(QStringLiteral("name"))),
              "Smith, \"Big\" Job");
    // The 1200 AUD total is written as the formatted string "$1,200.00", not as the bare number.
    EXPECT_EQ(records->at(1).toStringList().at(summary->columnIndex(QStringLiteral("totalString"))),
              "$1,200.00");
    EXPECT_EQ(records->at(2).toStringList().at(summary->columnIndex(QStringLiteral("name"))),
              "Line one\nline two");
}

TEST_F(DocumentSummaryTest, AnExportThatCannotBeWrittenIsReportedAndLeavesNothingBehind)
{
    document(ZVBRDocument::Quote, QStringLiteral("Quote"), day(1, 2));
    auto summary = table(ZVBRDocument::Quote);
    QTemporaryDir dir;
    // A folder named taken.csv makes it impossible to open that path as a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.csv")));
    const QString cases[] = {
        dir.filePath(QStringLiteral("taken.csv")), // a folder is in the way
        dir.filePath(QStringLiteral("missing/export.csv")), // no such folder
    };
    for (const QString &path : cases) {
        ScriptedInteraction script;
        // acknowledge() answers the error alert that the failed write is expected to raise.
        script.saveAs(path).acknowledge();
        summary->exportToCSVAction();
        ASSERT_EQ(script.alerts().size(), 1) << path.toStdString();
        EXPECT_EQ(script.alerts().at(0).alert.messageText, "The export could not be written.");
        // The informative text starts with the path, so the user sees which file failed.
        EXPECT_TRUE(script.alerts().at(0).alert.informativeText.startsWith(path));
    }
    // QDir::Files leaves out the taken.csv folder, so any entry counted here would be a file the
    // export left behind. The missing folder must not have been created either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0)
        << "no half-written file";

    // A write that fails at its end (a full disk, a file-size limit) used to pass for success
    // and cut the file that was there.
    const QString path = dir.filePath(QStringLiteral("export.csv"));
    // An earlier export's contents, which the failed write must leave byte for byte.
    const QByteArray old("Name,Total,\nOld,1,\n");
    ASSERT_TRUE(TestSupport::placeFile(path, old));
    ScriptedInteraction script;
    script.saveAs(path).acknowledge();
    {
        // The file-size limit lasts only for this block, so the byte comparison below reads the
        // file without it. isActive is asserted so the test stops rather than passing without a
        // limit in force.
        FileSizeLimit limit(64);
        ASSERT_TRUE(limit.isActive());
        summary->exportToCSVAction();
    }
    ASSERT_EQ(script.alerts().size(), 1);
    EXPECT_EQ(script.alerts().at(0).alert.messageText, "The export could not be written.");
    // The old bytes are intact, so the export did not cut or replace the file before its write had
    // succeeded.
    EXPECT_EQ(TestSupport::fileBytes(path), old);
}

TEST_F(DocumentSummaryTest, SearchIgnoresCaseAndAccentsAndWonFilterKeepsWonJobs)
{
    // The contact's name is stored in capitals so that the lower-case search "anna" checks
    // case-insensitive matching.
    db->person->setName(QStringLiteral("ANNA SMITH"));
    auto won = context().create<GWOpportunity>(QStringLiteral("Opportunity"));
    won->setName(QStringLiteral("Café Élan"));
    // Only this opportunity is Won, so the won filter should keep only documents attached to it.
    won->setOpportunityStateType(GWOpportunity::Won);
    save();
    // "First" belongs to the won opportunity and "Second" to the fixture's own opportunity.
    document(ZVBRDocument::Invoice, QStringLiteral("First"), day(1, 2), "10", won);
    document(ZVBRDocument::Invoice, QStringLiteral("Second"), day(1, 3), "10", db->opportunity);

    auto summary = table(ZVBRDocument::Invoice);
    struct Case
    {
        const char *search;
        bool wonOnly;
        QStringList expected;
    };
    const Case cases[] = {
        {"", false, {"First", "Second"}},
        {"anna", false, {"First", "Second"}}, // the contact's name in capitals
        {"cafe elan", false, {"First"}}, // the opportunity's name with accents
        {"SECOND", false, {"Second"}},
        {"", true, {"First"}},
        {"nothing like it", false, {}},
    };
    // Both settings are applied before refreshTableData, so each case is read from scratch and
    // does not depend on the previous case's filter.
    for (const Case &c : cases) {
        summary->setSearchString(QString::fromUtf8(c.search));
        summary->setWonOppFilterBool(c.wonOnly);
        summary->refreshTableData();
        EXPECT_EQ(names(*summary), c.expected) << c.search << c.wonOnly;
    }
}

TEST_F(DocumentSummaryTest, ColumnsFollowTheTypeAndTheCostRight)
{
    // Supplier orders and stock control are enabled first, so the supplier order type and the
    // stock fulfilment column exist.
    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(true));
    ASSERT_TRUE(plugin->setStockControlEnabled(true));
    // A new Summary is built for each check, so its columns reflect the settings and user rights
    // in force when it is constructed.
    auto has = [](unsigned type, const char *identifier) {
        return Summary(type).columnIndex(QString::fromLatin1(identifier)) >= 0;
    };
    EXPECT_FALSE(has(ZVBRDocument::Quote, "paymentStatusString"));
    EXPECT_FALSE(has(ZVBRDocument::Quote, "stockFulfillmentStatusString"));
    EXPECT_TRUE(has(ZVBRDocument::Invoice, "paymentStatusString"));
    EXPECT_TRUE(has(ZVBRDocument::Invoice, "stockFulfillmentStatusString"));
    EXPECT_TRUE(has(ZVBRDocument::SupplierOrder, "totalString"));

    // The costs restriction is activated for db->user, and updateUserRights applies it. After
    // that, supplier orders lose their money columns while invoices keep their total.
    ASSERT_TRUE(ZVBRFeature::featureForID(QStringLiteral("ZVBR_Restriction.Costs"))
                    ->setActive(true, db->user));
    plugin->updateUserRights();
    EXPECT_FALSE(has(ZVBRDocument::SupplierOrder, "totalString"));
    EXPECT_FALSE(has(ZVBRDocument::SupplierOrder, "paymentStatusString"));
    EXPECT_TRUE(has(ZVBRDocument::Invoice, "totalString"));
}

// Showing a column fits the columns to the table; hiding one gives its room to the others.
TEST_F(DocumentSummaryTest, TheColumnMenuKeepsTheColumnsAsWideAsTheTable)
{
    auto summary = table(ZVBRDocument::Invoice);
    QTableView *view = summary->tableView();
    QHeaderView *header = view->horizontalHeader();
    const int column = summary->columnIndex(QStringLiteral("totalString"));
    ASSERT_GE(column, 0);
    // toggleColumn hides a shown column and shows a hidden one, so the two calls end with the
    // total column back.
    summary->toggleColumn(column);
    ASSERT_TRUE(header->isSectionHidden(column));
    // One pixel of slack allows for rounding when the hidden column's width is shared out among
    // the rest.
    EXPECT_GE(header->length(), view->viewport()->width() - 1) << "hidden: the room is taken up";
    summary->toggleColumn(column);
    ASSERT_FALSE(header->isSectionHidden(column));
    // The tolerance is one pixel per section, enough for the rounding of each fitted width.
    EXPECT_NEAR(header->length(), view->viewport()->width(), header->count()) << "shown: fitted to the table";
}

TEST_F(DocumentSummaryTest, RefreshingComesBackInCreationOrderAndDeletesAsk)
{
    document(ZVBRDocument::Quote, QStringLiteral("B"), day(1, 2));
    document(ZVBRDocument::Quote, QStringLiteral("A"), day(1, 3));
    auto summary = table(ZVBRDocument::Quote);
    const int nameColumn = summary->columnIndex(QStringLiteral("name"));
    // Setting the sort indicator on the name column re-sorts the rows at once, with no refresh,
    // giving A before B.
    summary->tableView()->horizontalHeader()->setSortIndicator(nameColumn, Qt::AscendingOrder);
    EXPECT_EQ(names(*summary), QStringList({"A", "B"}));
    summary->setSearchString(QString());
    // A refresh reads the rows again in creation order (B, made on 2 January, before A), whatever
    // the header's indicator showed.
    summary->refreshTableData();
    EXPECT_EQ(names(*summary), QStringList({"B", "A"}));

    summary->tableView()->selectRow(0);
    // Asked first: a deletion cannot be undone, and a slip of the button would lose the data.
    ScriptedInteraction script;
    // The answer is scripted before the click, so the confirmation is answered Cancel and B stays
    // listed.
    script.pressButton(QStringLiteral("Cancel"));
    summary->removeButton()->click();
    EXPECT_EQ(names(*summary), QStringList({"B", "A"}));
    script.pressButton(QStringLiteral("Delete"));
    // Answered Delete, the selected row B is removed and the table updates with no refresh call.
    summary->removeButton()->click();
    EXPECT_EQ(names(*summary), QStringList({"A"}));

    summary->tableView()->selectRow(0);
    // With A selected, the action goes through the recording presenter, so exactly one document,
    // A, is opened.
    summary->showEstimateAction();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.at(0)->name(), "A");
}

TEST_F(DocumentSummaryTest, ComingBackToTheTableSortsItByDateAgainAndTheExportFollows)
{
    document(ZVBRDocument::Quote, QStringLiteral("B"), day(1, 2));
    document(ZVBRDocument::Quote, QStringLiteral("A"), day(1, 3));
    auto summary = table(ZVBRDocument::Quote);
    QHeaderView *header = summary->tableView()->horizontalHeader();
    const int nameColumn = summary->columnIndex(QStringLiteral("name"));
    const int dateColumn = summary->columnIndex(QStringLiteral("createDate"));
    header->setSortIndicator(nameColumn, Qt::AscendingOrder);
    ASSERT_EQ(names(*summary), QStringList({"A", "B"}));

    // Another side-bar item is shown, then this one again.
    summary->view()->hide();
    summary->view()->show();
    // On reappearing, the sort returns to the creation date ascending, and the rows follow it.
    EXPECT_EQ(header->sortIndicatorSection(), dateColumn);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(names(*summary), QStringList({"B", "A"})) << "the rows as the header says";

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.csv"));
    QString error;
    // writeCSVToPath writes without a save panel. It returns false on failure and fills the error
    // string, which is printed if the assertion fails.
    ASSERT_TRUE(summary->writeCSVToPath(path, &error)) << error.toStdString();
    const auto records = zvbrArrayWithContentsOfDelimitedURL(QUrl::fromLocalFile(path),
                                                             ZVBRCSVParser::SanitizesFields, u',');
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 3);
    // Record fields share their indices with the table's columns, so nameColumn picks the name
    // field. Rows are written in the order the table shows.
    EXPECT_EQ(records->at(1).toStringList().at(nameColumn), "B");
    EXPECT_EQ(records->at(2).toStringList().at(nameColumn), "A");
}

TEST_F(DocumentSummaryTest, SideBarOffersTheTypesTheSettingsAllowAndPushesItsFilters)
{
    // The clock is pinned to 1 May 2030 at 10:00, which fixes the side bar's default range.
    clock.set(QDateTime(QDate(2030, 5, 1), QTime(10, 0), QTimeZone::systemTimeZone()));
    {
        // With supplier orders and stock control still off, a side bar offers only the quote and
        // invoice types. loadViewIfNeeded builds its view without showing it.
        ZVBRGlobalSummaryViewController bare;
        bare.loadViewIfNeeded();
        QStringList items;
        for (int i = 0; i < bare.viewSelectionPopUp()->count(); ++i)
            items << bare.viewSelectionPopUp()->itemText(i);
        EXPECT_EQ(items, QStringList({"Quotes", "Invoices"}));
        // On the first of the month the range is that one day.
        EXPECT_EQ(bare.startDate(), QDate(2030, 5, 1).startOfDay());
        EXPECT_EQ(bare.endDate(), QDate(2030, 5, 1).endOfDay());
    }
    ASSERT_TRUE(plugin->setSupplierOrdersEnabled(true));
    ASSERT_TRUE(plugin->setStockControlEnabled(true));
    // All three documents fall on 1 May, at 8:00, 23:00 and 9:00, so the late invoice checks that
    // the range runs to the end of the day.
    document(ZVBRDocument::Quote, QStringLiteral("Kitchen quote"), day(5, 1, 8));
    document(ZVBRDocument::Invoice, QStringLiteral("Kitchen invoice"), day(5, 1, 23));
    document(ZVBRDocument::Invoice, QStringLiteral("Bathroom invoice"), day(5, 1, 9));

    auto sideBar = std::make_shared<ZVBRGlobalSummaryViewController>();
    sideBar->view()->resize(1000, 520);
    sideBar->view()->show();
    QStringList items;
    for (int i = 0; i < sideBar->viewSelectionPopUp()->count(); ++i)
        items << sideBar->viewSelectionPopUp()->itemText(i);
    EXPECT_EQ(items,
              QStringList(
                  {"Quotes", "Invoices", "Proforma Invoices", "Sales Orders", "Supplier Orders"}));

    // Index 1 selects Invoices. Setting the index alone switches the current table and fills it.
    sideBar->viewSelectionPopUp()->setCurrentIndex(1);
    // A document's date is its day: the two of one day list in the order they were made.
    EXPECT_EQ(names(*sideBar->currentTable()), QStringList({"Kitchen invoice", "Bathroom invoice"}))
        << "the end of today includes late documents";
    // Typing in the search field filters the current table with no explicit refresh.
    sideBar->searchField()->setText(QStringLiteral("kitchen"));
    EXPECT_EQ(names(*sideBar->currentTable()), QStringList({"Kitchen invoice"}));
    // Switching to Quotes keeps the search text, so only the kitchen quote is listed.
    sideBar->viewSelectionPopUp()->setCurrentIndex(0);
    EXPECT_EQ(names(*sideBar->currentTable()), QStringList({"Kitchen quote"}))
        << "the text goes along";
    EXPECT_EQ(sideBar->mainView()->contentViewController(), sideBar->currentTable());

    // A chosen end day counts to its end.
    sideBar->endDatePicker()->setDateValue(QDate(2030, 5, 1));
    // The handler is called directly after the value is set, and it stores the end of the chosen
    // day.
    sideBar->endDatePickerDidChange();
    EXPECT_EQ(sideBar->endDate(), QDate(2030, 5, 1).endOfDay());

    // The search is cleared and invoices are shown again so the screenshot has content.
    // processEvents lets the layout settle before it is taken.
    sideBar->searchField()->clear();
    sideBar->viewSelectionPopUp()->setCurrentIndex(1);
    QCoreApplication::processEvents();
    TestSupport::saveScreenshot(sideBar->view(), QStringLiteral("ZVBRGlobalSummaryViewController"));
}

// The range follows its fields whichever way the user moves them: a notch of the wheel, or an
// arrow key and then Return, as well as a date typed or picked.
TEST_F(DocumentSummaryTest, TheRangeFollowsItsFieldsMovedByTheWheelAndTheArrowKeys)
{
    // The previous default locale is kept so it can be restored at the end. en_AU gives the
    // day/month/year text checked below.
    const QLocale before;
    QLocale::setDefault(QLocale(QStringLiteral("en_AU")));
    // On 14 May the start picker begins at 1 May.
    clock.set(QDateTime(QDate(2030, 5, 14), QTime(10, 0), QTimeZone::systemTimeZone()));
    auto sideBar = std::make_shared<ZVBRGlobalSummaryViewController>();
    sideBar->view()->resize(1000, 520);
    sideBar->view()->show();
    // The window must be active for key clicks to reach the focused picker. The wait is bounded by
    // the test deadline.
    QApplication::setActiveWindow(sideBar->view());
    ASSERT_TRUE(QTest::qWaitForWindowActive(sideBar->view(), TestDeadline::EventMs));
    ZVBRDatePicker *start = sideBar->startDatePicker();
    ASSERT_EQ(start->dateValue(), QDate(2030, 5, 1));

    start->setFocus(Qt::TabFocusReason);
    // The month section is current, so the wheel steps months rather than days.
    start->setCurrentSection(QDateTimeEdit::MonthSection);
    const QPointF inside(start->width() / 2.0, start->height() / 2.0);
    // An angle delta of -120 is one notch of the wheel downward. It moves the start from 1/5/2030
    // to 1/4/2030.
    QWheelEvent notchDown(inside, start->mapToGlobal(inside), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(start, &notchDown);
    EXPECT_EQ(start->text(), QStringLiteral("1/4/2030"));
    EXPECT_EQ(sideBar->startDate(), QDate(2030, 4, 1).startOfDay()) << "one notch of the wheel";
    // The new start is also pushed to the current table, not only to the side bar.
    EXPECT_EQ(sideBar->currentTable()->startDate(), QDate(2030, 4, 1).startOfDay());

    // The month section is set again so that Down steps the month: 1/4 becomes 1/3, and Return
    // commits it.
    start->setCurrentSection(QDateTimeEdit::MonthSection);
    QTest::keyClick(start, Qt::Key_Down);
    QTest::keyClick(start, Qt::Key_Return);
    EXPECT_EQ(start->text(), QStringLiteral("1/3/2030"));
    EXPECT_EQ(sideBar->startDate(), QDate(2030, 3, 1).startOfDay()) << "Down, then Return";
    EXPECT_EQ(sideBar->currentTable()->startDate(), QDate(2030, 3, 1).startOfDay());

    ZVBRDatePicker *end = sideBar->endDatePicker();
    end->setFocus(Qt::TabFocusReason);
    end->setCurrentSection(QDateTimeEdit::DaySection);
    // In the day section, PageDown steps ten days. From the end picker's 14 May, that gives 4 May,
    // and the side bar takes the end of that day.
    QTest::keyClick(end, Qt::Key_PageDown);
    EXPECT_EQ(sideBar->endDate(), QDate(2030, 5, 4).endOfDay()) << "PageDown";
    QLocale::setDefault(before);
}

TEST_F(DocumentSummaryTest, SideBarShowsTheConnectorsSessionAndDisconnects)
{
    // With an accounting connector set, the side bar shows a connected status, a disconnect button
    // and the accountingStatus column.
    auto connector = std::make_shared<FinanceTest::Connector>();
    ZVBRDocument::setAccountingConnector(connector);
    auto sideBar = std::make_shared<ZVBRGlobalSummaryViewController>();
    sideBar->view()->show();
    EXPECT_EQ(sideBar->accountingStatusLabel()->text(), "Connected to Books");
    EXPECT_TRUE(sideBar->disconnectAccountingButton()->isVisible());
    EXPECT_GE(sideBar->currentTable()->columnIndex(QStringLiteral("accountingStatus")), 0);
    sideBar->disconnectAccountingButton()->click();
    // After the click the label reads "Not connected".
    EXPECT_EQ(sideBar->accountingStatusLabel()->text(), "Not connected");

    // Marking by hand: ticking marks, unticking takes back only a mark made by hand.
    document(ZVBRDocument::Quote, QStringLiteral("Quote"),
             QDateTime(Clock::current().now().date(), QTime(9, 0)));
    auto summary = sideBar->currentTable();
    summary->refreshTableData();
    ASSERT_EQ(summary->tableData().size(), 1);
    // Ticking the row sets the document's accounting status override. Unticking it clears the
    // override again.
    summary->setAccountingStatusForRow(true, 0);
    EXPECT_TRUE(summary->tableData().at(0)->accountingStatusOverride());
    summary->setAccountingStatusForRow(false, 0);
    EXPECT_FALSE(summary->tableData().at(0)->accountingStatusOverride());
    // The side bar is destroyed before the connector is cleared, so nothing it shows outlives the
    // connector.
    sideBar.reset();
    ZVBRDocument::setAccountingConnector(nullptr);
}

// The "Sent" box is ticked and unticked in the table with the keyboard. A mark the database
// refuses (its disk full, or a server that turns writes away) is told, the box shows what is
// stored, and no later save of something else carries the refused mark in.
TEST_F(DocumentSummaryTest, ASentMarkTheDatabaseRefusesIsToldAndNotKept)
{
    // When the test database is not PostgreSQL, the sample is first reopened from a file, before
    // the store is made to refuse writes.
    if (!TestDatabase::usesPostgres())
        reopenSampleInAFile(db, *plugin);
    auto connector = std::make_shared<FinanceTest::Connector>();
    ZVBRDocument::setAccountingConnector(connector);
    auto quote = document(ZVBRDocument::Quote, QStringLiteral("Quote"), day(1, 2));
    auto summary = table(ZVBRDocument::Quote);
    ASSERT_EQ(summary->tableData().size(), 1);
    const int sentColumn = summary->columnIndex(QStringLiteral("accountingStatus"));
    ASSERT_GE(sentColumn, 0);
    QTableView *view = summary->tableView();
    // The cell holding the Sent box of the only row. shown reads its check state as an int (a
    // Qt::CheckState value).
    const QModelIndex cell = view->model()->index(0, sentColumn);
    auto shown = [&] { return view->model()->data(cell, Qt::CheckStateRole).toInt(); };
    // Reads accountingStatusOverride from the foreignID JSON of the quote's ConnectorMap row,
    // straight from the store rather than from the object in memory. Anything but exactly one row
    // gives an invalid QVariant, which reads as false.
    auto stored = [&] {
        const auto rows = context().storedValuesForEntityNamed(
            QStringLiteral("ConnectorMap"), {QStringLiteral("foreignID")},
            QStringLiteral("connectorMapID == $id"),
            {{QStringLiteral("id"), quote->connectorMap()->primaryKey()}});
        if (!rows || rows->size() != 1)
            return QVariant();
        return zvbrJSONDictionaryFromText(rows->at(0).values.at(0).toString())
            .value(QStringLiteral("accountingStatusOverride"));
    };
    // Space on the focused current cell toggles the box the way a user would.
    auto pressSpaceOnTheBox = [&] {
        view->setFocus();
        view->setCurrentIndex(cell);
        QTest::keyClick(view->viewport(), Qt::Key_Space);
    };

    // Each step starts from the previous one's stored state. A refused step must leave the box as
    // stored and raise one alert, while a step with room changes it silently.
    const struct
    {
        const char *step;
        bool refused;
        int shownAfter;
        bool toldAfter;
    } steps[] = {
        {"ticked, refused", true, Qt::Unchecked, true},
        {"ticked with room", false, Qt::Checked, false},
        {"unticked, refused", true, Qt::Checked, true},
        {"unticked with room", false, Qt::Unchecked, false},
    };
    for (const auto &step : steps) {
        ScriptedInteraction script;
        // An acknowledge is scripted only when an alert is expected.
        if (step.toldAfter)
            script.acknowledge();
        {
            // The refusing store exists only for refused steps and only inside this block. It is
            // gone before the save below, so that save has room.
            std::optional<RefusingStore> refusing;
            if (step.refused) {
                refusing.emplace(context());
                ASSERT_TRUE(refusing->isActive()) << refusing->reason().toStdString();
            }
            pressSpaceOnTheBox();
        }
        EXPECT_EQ(script.alerts().size(), step.toldAfter ? 1 : 0) << step.step;
        EXPECT_EQ(shown(), step.shownAfter) << step.step;
        // Something else saved afterwards, with room: it does not take the refused mark along.
        QString error;
        EXPECT_TRUE(context().saveChanges(&error)) << step.step << error.toStdString();
        // Whatever the box shows must match what the store holds after that unrelated save.
        EXPECT_EQ(stored().toBool(), step.shownAfter == Qt::Checked) << step.step;
    }
    summary.reset();
    ZVBRDocument::setAccountingConnector(nullptr);
}

TEST_F(DocumentSummaryTest, TheDocumentSummarySideBarShowsTheSummary)
{
    // The side bar is created by its registered class name. The unique_ptr owns the returned
    // object, and a null result stops the test.
    std::unique_ptr<ZVBRBidrellSideBarView> host(
        ClassRegistry::shared().create<ZVBRBidrellSideBarView>(
            QStringLiteral("ZVBRDocumentSummarySideBarView")));
    ASSERT_TRUE(host);
    MCNibLoadingView::awakeIfNeeded(host.get());
    // Set up with no document, the side bar still hosts a global summary controller as its
    // content.
    host->setupWithDocument(nullptr, {});
    EXPECT_TRUE(
        std::dynamic_pointer_cast<ZVBRGlobalSummaryViewController>(host->contentViewController()));
    host->resize(1000, 520);
    host->show();
    QCoreApplication::processEvents();
    TestSupport::saveScreenshot(host.get(), QStringLiteral("ZVBRDocumentSummarySideBarView"));
}

} // namespace
