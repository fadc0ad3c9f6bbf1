/*
 * Checks the figures that lists display against expected text. Each `Cell` names a list, its
 * model, a row, a column title and the text expected there, and `mismatches` returns a line for
 * each cell that differs. The lists checked are the invoice summary, a contact's sales and
 * retainer tabs, the job's documents tab, the payment editor's allocation table, the activities
 * tab and the Time & Budget invoicing sheet. SetUp makes the unit-price rounding four places and
 * adds JPY, so rates like 41.2346 and yen documents can appear.
 */
#include "FigureCells.h"
#include "FinanceTestSupport.h"
#include "PartiesFixture.h"
#include "ScreenTestSupport.h"

#include "GWContact.h"
#include "GWOpportunity.h"
#include "GWProject.h"
#include "GWTask.h"
#include "GWTimeblock.h"
#include "GWUser+ZVBR.h"
#include "GWUser.h"
#include "ZVBRActivityTable.h"
#include "ZVBRContact.h"
#include "ZVBRDefaults.h"
#include "ZVBRDocument.h"
#include "ZVBRDocumentSummaryViewController.h"
#include "ZVBRFinancialTableViewController.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRObjective.h"
#include "ZVBRObjectiveActivitiesViewController.h"
#include "ZVBRObjectiveDocumentsViewController.h"
#include "ZVBRPayment.h"
#include "ZVBRPaymentAllocation.h"
#include "ZVBRPaymentEditViewController.h"
#include "ZVBRPaymentSummaryViewController.h"
#include "ZVBRRetainerPayment.h"
#include "ZVBRRetainerPaymentSummaryViewController.h"
#include "ZVBRRetainerPaymentTableViewController.h"
#include "ZVBRTimeAndBudgetAdapter.h"
#include "ZVBRTimeAndBudgetInvoicingDialogController.h"

#include <QStandardItemModel>
#include <QTableView>
#include <QTimeZone>

namespace {

using namespace FigureCells;

// The object tabs' and side-bar lists' figures read as the document editor shows them:
// amounts in their document's currency (a yen document too) by the currency rounding, rates
// per unit by the unit-price rounding (set to four places here), negative and large amounts
// with sign and grouping; an amount column sorts by the amount, not by its text.
class TabFiguresTest : public PartiesFixture
{
protected:
    void SetUp() override
    {
        PartiesFixture::SetUp();
        // The four-place unit-price rounding is what turns 41.23456 into 41.2346 and 100/0.75 into
        // 133.3333 in the activity test.
        ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("unitPriceRounding"), 4));
        addCurrency("JPY", "95");
    }
    void TearDown() override
    {
        ScreenTest::runPostedEvents();
        PartiesFixture::TearDown();
    }

    // Makes a one-line invoice for the sample person and job, dated the given day of January 2030
    // at 09:00 UTC, in the given currency.
    std::shared_ptr<ZVBRDocument> invoice(const char *amount, const char *currency, int day,
                                          const QString &name)
    {
        return FinanceTest::documentWithOneLine(
            context(), ZVBRDocument::Invoice, name,
            QDateTime(QDate(2030, 1, day), QTime(9, 0), QTimeZone::utc()), db->person,
            db->opportunity, currency, amount);
    }
};

TEST_F(TabFiguresTest, DocumentListsShowAmountsInTheirCurrencyAndSortByAmount)
{
    // 1234567.891 is shown by the currency rounding as 1234567.89, and grouped.
    const auto large = invoice("1234567.891", "AUD", 2, QStringLiteral("Large"));
    const auto credit = invoice("-12.5", "AUD", 3, QStringLiteral("Credit"));
    const auto nine = invoice("9", "AUD", 4, QStringLiteral("Nine"));
    const auto yen = invoice("98765.4", "JPY", 5, QStringLiteral("Yen"));
    // The received payment of 1000.005 AUD is shown as 1000.01. The 1000 of it allocated to
    // `large` leaves a balance of 1234567.891 − 1000 = 1233567.891, shown as 1233567.89.
    auto received = ZVBRPayment::createPaymentForContact(db->person, ZVBRPayment::Incoming);
    received->setCurrencyCode(QStringLiteral("AUD"));
    received->setPaymentDate(QDateTime(QDate(2030, 1, 6), QTime(10, 0), QTimeZone::utc()));
    received->setPaymentAmount(dec("1000.005"));
    ZVBRPaymentAllocation::createAllocationForPayment(received.get(), large)
        ->setAllocatedAmount(dec("1000"));
    save();

    auto summary = std::make_shared<ZVBRDocumentSummaryViewController>(ZVBRDocument::Invoice);
    // The timeframe covers the whole of 2030, so all four invoices (days 2 to 5) are listed.
    summary->setTimeframeStartDate(QDateTime(QDate(2030, 1, 1), QTime(0, 0), QTimeZone::utc()),
                                   QDateTime(QDate(2030, 12, 31), QTime(23, 0), QTimeZone::utc()));
    summary->view()->resize(900, 400);
    summary->view()->show();
    summary->refreshTableData();
    // Returns the summary row of the document, or −1 when it is not listed.
    const auto rowIn = [&](const std::shared_ptr<ZVBRDocument> &document) {
        for (int row = 0; row < summary->tableData().size(); ++row)
            if (summary->tableData().at(row)->estimateID() == document->estimateID())
                return row;
        return -1;
    };
    auto sales = ZVBRIncomingPaymentSummaryViewController::initWithBridgingObject(
        ZVBRContact::contactForObject(db->person));
    sales->view()->resize(1000, 520);
    sales->view()->show();
    const auto &finance = *sales->financialTable();
    // Returns the first finance row whose title contains the given text, or −1 when none does.
    const auto financeRow = [&](const QString &title) {
        for (int row = 0; row < finance.tableData().size(); ++row)
            if (finance.tableData().at(row).cell.title.contains(title))
                return row;
        return -1;
    };
    auto jobDocuments = ZVBRObjectiveDocumentsViewController::initWithBridgingObject(
        ZVBRObjective::initForOpportunity(db->opportunity));
    jobDocuments->loadViewIfNeeded();
    jobDocuments->refreshTableData();
    const auto jobRow = [&](const std::shared_ptr<ZVBRDocument> &document) {
        for (int row = 0; row < jobDocuments->tableData().size(); ++row)
            if (jobDocuments->tableData().at(row)->estimate() == document->estimate())
                return row;
        return -1;
    };
    // The yen retainer of 250000 is the contact's only retainer, so the cell reads row 0.
    auto deposit = ZVBRRetainerPayment::createRetainerPaymentForContact(db->person, nullptr);
    deposit->setCurrencyCode(QStringLiteral("JPY"));
    deposit->setPaymentAmount(dec("250000"));
    EXPECT_TRUE(deposit->saveChanges());
    auto retainers = ZVBRRetainerPaymentSummaryViewController::initWithBridgingObject(
        ZVBRContact::contactForObject(db->person));
    retainers->view()->resize(900, 420);
    retainers->view()->show();
    const QAbstractItemModel *documents = summary->tableView()->model();
    const QAbstractItemModel *financeModel = finance.tableView()->model();

    const QList<Cell> cells {
        {"invoices", documents, rowIn(large), "Total", amountText("1234567.89", "AUD")},
        {"invoices", documents, rowIn(credit), "Total", amountText("-12.50", "AUD")},
        {"invoices", documents, rowIn(yen), "Total", amountText("98765.40", "JPY")},
        {"sales tab", financeModel, financeRow(QStringLiteral("Large")), "Amount",
         amountText("1234567.89", "AUD")},
        {"sales tab", financeModel, financeRow(QStringLiteral("Large")), "Balance",
         amountText("1233567.89", "AUD")},
        {"sales tab", financeModel, financeRow(QStringLiteral("Yen")), "Amount",
         amountText("98765.40", "JPY")},
        {"sales tab", financeModel, financeRow(QStringLiteral("Payment")), "Amount",
         amountText("1000.01", "AUD")},
        {"job documents", jobDocuments->tableView()->model(), jobRow(large), "Amount",
         amountText("1234567.89", "AUD")},
        {"job documents", jobDocuments->tableView()->model(), jobRow(yen), "Amount",
         amountText("98765.40", "JPY")},
        {"retainers", retainers->retainerTable()->tableView()->model(), 0, "Amount",
         amountText("250000", "JPY")},
    };
    const QStringList problems = mismatches(cells);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();

    // Ascending by amount gives −12.5, 9, 98765.4 and 1234567.891, hence the expected order
    // Credit, Nine, Yen, Large.
    summary->sortByColumn(summary->columnIndex(QStringLiteral("totalString")), Qt::AscendingOrder);
    QStringList names;
    for (const auto &document : summary->tableData())
        names << document->name();
    EXPECT_EQ(names.join(QStringLiteral(", ")).toStdString(), "Credit, Nine, Yen, Large")
        << "by amount, not by text";
}

// The payment editor lists the invoices a yen payment may go to in the payment's currency,
// the one it is allocated to with what it takes.
TEST_F(TabFiguresTest, PaymentEditorAllocationsShowAmountsInThePaymentsCurrency)
{
    // Both invoices and the payment are in yen, so the editor's columns stay in the payment's
    // currency.
    const auto large = invoice("1234567.891", "JPY", 2, QStringLiteral("Large"));
    const auto nine = invoice("9", "JPY", 3, QStringLiteral("Nine"));
    auto received = ZVBRPayment::createPaymentForContact(db->person, ZVBRPayment::Incoming);
    received->setCurrencyCode(QStringLiteral("JPY"));
    received->setPaymentDate(QDateTime(QDate(2030, 1, 6), QTime(10, 0), QTimeZone::utc()));
    received->setPaymentAmount(dec("100000"));
    // Outstanding on `large` is 1234567.891 − 99999.5 = 1134568.391. `nine` has nothing allocated,
    // so its Allocated cell is expected to be empty.
    ZVBRPaymentAllocation::createAllocationForPayment(received.get(), large)
        ->setAllocatedAmount(dec("99999.5"));
    save();
    auto editor = ZVBRPaymentEditViewController::initForPayment(received);
    editor->view()->resize(640, 480);
    editor->view()->show();
    const auto rowOf = [&](const std::shared_ptr<ZVBRDocument> &document) {
        for (int row = 0; row < editor->tableData().size(); ++row)
            if (editor->tableData().at(row)->estimateID() == document->estimateID())
                return row;
        return -1;
    };
    const QAbstractItemModel *allocations = editor->tableView()->model();

    const QList<Cell> cells {
        {"payment allocations", allocations, rowOf(large), "Total", amountText("1234567.891", "JPY")},
        {"payment allocations", allocations, rowOf(large), "Outstanding", amountText("1134568.391", "JPY")},
        {"payment allocations", allocations, rowOf(large), "Allocated", amountText("99999.5", "JPY")},
        {"payment allocations", allocations, rowOf(nine), "Total", amountText("9", "JPY")},
        {"payment allocations", allocations, rowOf(nine), "Allocated", QString()},
    };
    const QStringList problems = mismatches(cells);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TabFiguresTest, ActivityListsShowRatesPerUnitByTheUnitPriceRounding)
{
    // With tasks allowed as timed activities, the completed, linked task appears in the job's
    // activities list.
    EXPECT_TRUE(ZVBRDefaults::sharedDefaults()->setAllowTasksAsTimedActivities(true));
    auto worker = context().create<GWUser>(QStringLiteral("User"));
    worker->setName(QStringLiteral("Wren"));
    worker->setActive(true);
    save();
    // The rate is set on the worker after the worker is saved. The task assigned to Wren below
    // prices its hours at this rate.
    EXPECT_TRUE(setZvbrDefaultHourlyChargeRate(*worker, dec("41.23456")));
    auto task = context().create<GWTask>(QStringLiteral("Task"));
    task->setName(QStringLiteral("Rail"));
    // 5400 seconds is shown as "1:30". The total is 41.23456 × 1.5 = 61.85184, shown as 61.85 by
    // the currency rounding, while the price uses the four-place unit rounding as 41.2346.
    task->setDurationSeconds(5400);
    task->setAssignedTo(worker);
    task->setCompleteDate(clock.now().addDays(-1));
    save();
    // The task is saved before it is linked to the job, and the link is saved in turn.
    ASSERT_TRUE(context().linkObject(task, db->opportunity));
    save();
    auto activities = ZVBRObjectiveActivitiesViewController::initWithBridgingObject(
        ZVBRObjective::objectiveForObject(db->opportunity));
    ASSERT_TRUE(activities);
    activities->view()->resize(860, 440);
    activities->view()->show();

    // Time & Budget is marked present before the timeblock and the invoicing sheet are made.
    setTimeAndBudgetPresent(true);
    auto visit = context().create<GWTimeblock>(QStringLiteral("Timeblock"));
    visit->setName(QStringLiteral("Site visit"));
    visit->setStartDate(QDateTime(QDate(2030, 1, 3), QTime(9, 0), QTimeZone::utc()));
    // 2700 seconds is shown as "0:45 hr". A charge of 100 over 0.75 hours gives a rate of 133.3333
    // at four places, and the total stays 100.
    visit->setCustomValueForKey(2700, QStringLiteral("iotbManHourSeconds"));
    visit->setCustomValueForKey(100, QStringLiteral("iotbCharge"));
    save();
    ZVBRTimeAndBudgetAdapter adapter;
    auto sheet = std::make_shared<ZVBRTimeAndBudgetInvoicingDialogController>(
        QList<std::shared_ptr<DLPObject>> {visit}, db->project, adapter);
    // The sheet's window is built before its table model is read, and it is closed at the end of
    // the test.
    sheet->window();

    const QList<Cell> cells {
        {"activities", activities->activityTable()->model(), 0, "Hours", "1:30"},
        {"activities", activities->activityTable()->model(), 0, "Price", unitPriceText("41.2346")},
        {"activities", activities->activityTable()->model(), 0, "Total", amountText("61.85")},
        {"invoicing sheet", sheet->tableView()->model(), 0, "Quantity", "0:45 hr"},
        {"invoicing sheet", sheet->tableView()->model(), 0, "Rate", unitPriceText("133.3333")},
        {"invoicing sheet", sheet->tableView()->model(), 0, "Total", amountText("100")},
    };
    const QStringList problems = mismatches(cells);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    sheet->window()->close();
}

} // namespace
