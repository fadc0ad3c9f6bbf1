/*
 * Exercises three views of timed activity: an objective's activities tab, the activity summary
 * side bar and the unbilled activities side bar. Each test builds a controller, drives it through
 * its widgets or actions, and answers its alerts in order through ScriptedInteraction. It then
 * checks both what the table shows and what billing status the records store. Tests that stand in
 * for a second user open another context on the same database and save there between this view's
 * read and its write. The side bars read off the window thread, so those tests wait with
 * ScreenTest::waitUntilLoaded, or pump posted events by hand, before reading rows.
 */
#include "PartiesFixture.h"

#include "DLDocument.h"
#include "DLHostClassRegistration.h"
#include "DLMainWindowController.h"
#include "DLPObjectContext.h"
#include "DLTabViewSlideoverContainer.h"
#include "FakeClock.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWOpportunity.h"
#include "GWProject.h"
#include "GWTask.h"
#include "GWTimeblock.h"
#include "GWUser+ZVBR.h"
#include "GWUser.h"
#include "RefusingStore.h"
#include "SampleInAFile.h"
#include "ScriptedInteraction.h"
#include "VolumeData.h"
#include "ScreenTestSupport.h"
#include "Screenshots.h"
#include "ZVBRActivitySummaryViewController.h"
#include "ZVBRActivityTable.h"
#include "ZVBRDatePicker.h"
#include "ZVBRCurrency.h"
#include "ZVBRDefaults.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRNumberFormatter.h"
#include "ZVBRObjective.h"
#include "ZVBRObjectiveActivitiesViewController.h"
#include "ZVBRUnbilledActivitiesSideBarView.h"
#include "ZVBRTimedActivity.h"
#include "ZVBRUnbilledActivitiesViewController.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <functional>
#include <utility>

namespace {

// An opportunity with three tasks done yesterday by a worker charging 40 an hour: a quarter,
// a half and three quarters of an hour, so 10, 20 and 30.
class ObjectiveActivitiesTest : public PartiesFixture
{
protected:
    // The parent setup runs first so that context() and the sample data exist before makeWork adds
    // records to them.
    void SetUp() override
    {
        PartiesFixture::SetUp();
        makeWork();
    }

    // Builds the worker, the opportunity and its three tasks. Besides SetUp, the database-refusal
    // test calls it again after reopening the database, so the list is cleared first to keep
    // indices 0 to 2 on the current records.
    void makeWork()
    {
        tasks.clear();
        // Tasks are listed as timed activities only with this default on; every row count below
        // assumes it.
        EXPECT_TRUE(ZVBRDefaults::sharedDefaults()->setAllowTasksAsTimedActivities(true));
        worker = context().create<GWUser>(QStringLiteral("User"));
        worker->setName(QStringLiteral("Wren"));
        worker->setActive(true);
        auto person = context().create<GWContact>(QStringLiteral("Contact"));
        person->setName(QStringLiteral("Wren"));
        worker->setContact(person);
        save();
        EXPECT_TRUE(setZvbrDefaultHourlyChargeRate(*worker, dec("40")));
        EXPECT_TRUE(setZvbrHourlyCostRate(*worker, dec("25")));
        opportunity = context().create<GWOpportunity>(QStringLiteral("Opportunity"));
        opportunity->setName(QStringLiteral("Stair rail"));
        save();
        // seconds / 900 gives 1, 2 and 3, so the tasks are named "Work 1", "Work 2" and "Work 3"
        // and sit at indices 0, 1 and 2 of tasks.
        for (const qint64 seconds : {900, 1800, 2700})
            tasks << task(QStringLiteral("Work %1").arg(seconds / 900), seconds, clock.now().addDays(-1));
        // Wrapped only after the three tasks are linked, so the objective sees all of them.
        objective = ZVBRObjective::objectiveForObject(opportunity);
    }

    // Creates one task for the worker, saves it, links it to the opportunity and saves again, so
    // the link is made to a stored task. The caller keeps the returned record to read its stored
    // status later.
    std::shared_ptr<GWTask> task(const QString &name, qint64 seconds, const QDateTime &done)
    {
        auto made = context().create<GWTask>(QStringLiteral("Task"));
        made->setName(name);
        made->setDurationSeconds(seconds);
        made->setAssignedTo(worker);
        made->setCompleteDate(done);
        save();
        EXPECT_TRUE(context().linkObject(made, opportunity));
        save();
        return made;
    }

    // Tasks of a quarter of an hour each by the worker, on no job, named "<prefix> <n>"; not saved.
    void addQuarterHoursDoneYesterday(int count, const QString &prefix)
    {
        // Unlike task(), these are linked to no opportunity, so they appear in the date-ranged
        // summary but not in the objective's tab. The caller must save.
        for (int i = 0; i < count; ++i) {
            auto made = context().create<GWTask>(QStringLiteral("Task"));
            made->setName(QStringLiteral("%1 %2").arg(prefix).arg(i));
            made->setDurationSeconds(900);
            made->setAssignedTo(worker);
            made->setCompleteDate(clock.now().addDays(-1));
        }
    }

    // Each call makes a new controller that reads what is stored now. It is sized and shown so
    // that column widths and isVisibleTo checks run against a real layout.
    std::shared_ptr<ZVBRObjectiveActivitiesViewController> tab()
    {
        auto made = ZVBRObjectiveActivitiesViewController::initWithBridgingObject(objective);
        EXPECT_TRUE(made);
        made->view()->resize(860, 440);
        made->view()->show();
        return made;
    }

    // Goes through the same formatter as the labels, so comparisons hold whatever the locale's
    // currency format.
    static QString money(const char *amount)
    {
        return ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode().stringFromNumber(dec(amount));
    }

    // Reads through a fresh wrapper of the record, so it reports the stored status and not what a
    // table row shows.
    static unsigned statusOf(const std::shared_ptr<GWTask> &record)
    {
        return ZVBRTimedActivity::initWithModel(record)->billingStatus();
    }

    // Writes and saves at once; index 0 is "Work 1" and so on, plus any task a test appended.
    void setStatus(int index, unsigned status)
    {
        ZVBRTimedActivity::initWithModel(tasks.at(index))->setBillingStatus(status);
        save();
    }

    // Counts only the objective's documents that are invoices; other document types are ignored.
    int invoiceCount()
    {
        int count = 0;
        for (const auto &document : objective->documents())
            count += document->isInvoice() ? 1 : 0;
        return count;
    }

    // Shared with every test: the worker whose rates price the lines, the job, its objective, and
    // the tasks in the order made.
    std::shared_ptr<GWUser> worker;
    std::shared_ptr<GWOpportunity> opportunity;
    std::shared_ptr<ZVBRObjective> objective;
    QList<std::shared_ptr<GWTask>> tasks;
};

// With "Work 3" billed, the total label still shows 10 + 20 + 30 = 60, while the unbilled button
// shows 10 + 20 = 30.
TEST_F(ObjectiveActivitiesTest, TotalsCountEveryActivityWhateverTheFilters)
{
    setStatus(2, ZVBRTimedActivity::Billed);
    auto activities = tab();
    EXPECT_EQ(activities->title(), QStringLiteral("Activities"));
    EXPECT_EQ(activities->tableData().size(), 3);
    EXPECT_EQ(activities->totalLabel()->text(), money("60"));
    EXPECT_TRUE(activities->unbilledTotalButton()->isVisibleTo(activities->view()));
    EXPECT_EQ(activities->unbilledTotalButton()->text(), money("30"));
    // As the tab first shows, each column fits what its cells show, none cut short.
    QTableView *table = activities->tableView();
    // The loop starts at DateColumn, so columns before it are not checked for fit.
    for (int column = ZVBRActivityTable::DateColumn; column < ZVBRActivityTable::ColumnCount; ++column) {
        for (int row = 0; row < table->model()->rowCount(); ++row)
            EXPECT_LE(table->sizeHintForIndex(table->model()->index(row, column)).width(), table->columnWidth(column))
                << "column " << column << ", row " << row;
    }
    TestSupport::saveScreenshot(activities->view(), QStringLiteral("ZVBRObjectiveActivitiesViewController"));

    // Checking the box filters the table straight away, with no refresh call.
    activities->showUnbilledOnlyCheckBox()->setChecked(true);
    EXPECT_EQ(activities->tableData().size(), 2) << "the billed one is not listed";
    EXPECT_EQ(activities->totalLabel()->text(), money("60")) << "but still counted";

    // Now no task is unbilled, but setStatus writes behind the tab's back, so refreshTableData is
    // needed before the button hides.
    setStatus(0, ZVBRTimedActivity::Billed);
    setStatus(1, ZVBRTimedActivity::NonBillable);
    activities->refreshTableData();
    EXPECT_FALSE(activities->unbilledTotalButton()->isVisibleTo(activities->view())) << "nothing left to invoice";
}

// Each case resets all three tasks to Unbilled, selects some rows, then picks pop-up item 3 on one
// row. Item 3 stores status 2 and shows "Non-billable".
TEST_F(ObjectiveActivitiesTest, StatusPopUpWritesToItsRowAndToTheSelectionOnlyWhenTheRowIsInIt)
{
    // selected lists the selected rows, row is the one whose pop-up is used, and expected is each
    // task's stored status afterwards, with 0 for Unbilled as set at the start of each case.
    const struct
    {
        const char *name;
        QList<int> selected;
        int row;
        QList<unsigned> expected;
    } cases[] = {
        {"row in a selection of three", {0, 1, 2}, 1, {2, 2, 2}},
        {"row outside the selection", {0, 1}, 2, {0, 0, 2}},
        {"nothing selected", {}, 0, {2, 0, 0}},
    };
    // In the second case, row 2 is outside the selection {0, 1}, so only task 2 becomes 2 while
    // tasks 0 and 1 stay 0. With nothing selected, the row alone changes.
    for (const auto &c : cases) {
        for (int i = 0; i < tasks.size(); ++i)
            setStatus(i, ZVBRTimedActivity::Unbilled);
        // A new tab for each case, so no selection or row state carries over from the previous
        // case.
        auto activities = tab();
        activities->activityTable()->selectRows(c.selected);
        activities->activityTable()->setBillingStatusFromPopUp(c.row, 3);
        for (int i = 0; i < tasks.size(); ++i)
            EXPECT_EQ(statusOf(tasks.at(i)), c.expected.at(i)) << c.name << ", row " << i;
        EXPECT_EQ(activities->activityTable()->model()->item(c.row, ZVBRActivityTable::BillingStatusColumn)->text(),
                  QStringLiteral("Non-billable"))
            << c.name;
    }
}

// Both lists share the status pop-up: a status the database cannot store (its disk full, or a
// server that turns writes away) is told, and the rows show what is stored, not what was chosen;
// nothing of it is written later.
TEST_F(ObjectiveActivitiesTest, AStatusTheDatabaseRefusesIsToldAndTheRowsShowWhatIsStored)
{
    // Except on Postgres, the sample is reopened from a file for RefusingStore to work on.
    // makeWork then makes the worker, job and tasks again in it, and clears tasks so the indices
    // name the new records.
    if (!TestDatabase::usesPostgres()) {
        reopenSampleInAFile(db, *plugin);
        makeWork();
    }
    // false runs the checks on the objective's tab, true on the activity summary, which uses the
    // same activity table.
    for (const bool summaryList : {false, true}) {
        std::shared_ptr<ViewController> shown;
        ZVBRActivityTable *table = nullptr;
        if (summaryList) {
            auto summary = std::make_shared<ZVBRActivitySummaryViewController>();
            summary->view()->resize(860, 460);
            summary->view()->show();
            // A range from two days ago to today takes in yesterday's three tasks.
            summary->startDatePicker()->setDateValue(clock.now().addDays(-2).date());
            summary->endDatePicker()->setDateValue(clock.now().date());
            summary->runReportButton()->click();
            ASSERT_TRUE(ScreenTest::waitUntilLoaded(*summary));
            table = summary->activityTable();
            shown = summary;
        } else {
            auto activities = tab();
            table = activities->activityTable();
            shown = activities;
        }
        ASSERT_EQ(table->rows().size(), 3) << summaryList;
        ScriptedInteraction script;
        // One acknowledge answers the single alert the refused write raises.
        script.acknowledge();
        table->selectRows({0, 1});
        {
            // The refusal lasts only for this block. Once it ends, writes are stored again, which
            // the pop-up change at the end of the loop relies on.
            RefusingStore refusing(context());
            ASSERT_TRUE(refusing.isActive()) << refusing.reason().toStdString();
            // Pop-up item 1 on row 0, with rows 0 and 1 selected, would set both rows.
            table->setBillingStatusFromPopUp(0, 1);
        }
        ASSERT_EQ(script.alerts().size(), 1) << "the user is told; " << summaryList;
        EXPECT_EQ(script.alerts().at(0).alert.informativeText, QStringLiteral("The billing status could not be saved."));
        // The refused change must be rolled back in the context. Otherwise the save that follows
        // the next pop-up change would store it after all.
        EXPECT_FALSE(context().hasChanges())
            << "nothing is left to go with a later save; " << summaryList;
        for (int row : {0, 1}) {
            EXPECT_EQ(table->model()->item(row, ZVBRActivityTable::BillingStatusColumn)->text(),
                      QStringLiteral("Unbilled"))
                << "row " << row << "; " << summaryList;
            EXPECT_EQ(statusOf(tasks.at(row)), ZVBRTimedActivity::Unbilled) << "row " << row << "; " << summaryList;
        }

        // The next status stored is that one alone.
        table->selectRows({});
        // With nothing selected, only row 2 changes; item 3 stores NonBillable, and the alert
        // count staying at 1 shows this write raised none.
        table->setBillingStatusFromPopUp(2, 3);
        EXPECT_EQ(script.alerts().size(), 1) << summaryList;
        EXPECT_EQ(statusOf(tasks.at(0)), ZVBRTimedActivity::Unbilled) << summaryList;
        EXPECT_EQ(statusOf(tasks.at(1)), ZVBRTimedActivity::Unbilled) << summaryList;
        EXPECT_EQ(statusOf(tasks.at(2)), ZVBRTimedActivity::NonBillable) << summaryList;
        // Puts row 2 back so the next pass starts from three unbilled tasks, as the earlier passes
        // did.
        setStatus(2, ZVBRTimedActivity::Unbilled);
    }
}

TEST_F(ObjectiveActivitiesTest, InvoicingMakesTimeBasedLinesOnlyForUnbilledActivity)
{
    // The first block calls the action with no row selected; only the "No activities selected."
    // alert comes.
    auto activities = tab();
    {
        ScriptedInteraction script;
        script.acknowledge();
        activities->invoiceSelectedActivitiesAction();
        ASSERT_EQ(script.alerts().size(), 1);
        EXPECT_EQ(script.alerts().first().alert.informativeText, QStringLiteral("No activities selected."));
    }
    // Nothing unbilled among the chosen: the activities are passed over and the invoice is
    // made all the same, empty.
    setStatus(0, ZVBRTimedActivity::Billed);
    // The tab must re-read to see "Work 1" as billed before it is selected.
    activities->refreshTableData();
    activities->activityTable()->selectRows({0});
    {
        ScriptedInteraction script;
        script.acknowledge();
        // The only alert is the completion notice; no draft exists yet, so no draft choice is
        // asked.
        activities->invoiceSelectedActivitiesAction();
        ASSERT_EQ(script.alerts().size(), 1);
        EXPECT_EQ(script.alerts().first().alert.informativeText, QStringLiteral("Invoicing completed."));
        EXPECT_EQ(script.alerts().first().alert.style, Interaction::AlertStyle::Informational)
            << "work done is no warning";
        ASSERT_EQ(invoiceCount(), 1);
        // The new invoice is empty, and task 0 keeps its Billed status.
        EXPECT_TRUE(objective->documents().last()->lineItems().isEmpty());
        EXPECT_EQ(statusOf(tasks.at(0)), ZVBRTimedActivity::Billed);
    }
    // Two unbilled and one billed, added to that draft invoice: two lines, the two marked
    // billed.
    {
        ScriptedInteraction script;
        // Pop-up choice 0 picks the empty draft made above, then the completion notice is
        // acknowledged, making two alerts in all.
        script.choosePopUp(0).acknowledge();
        // Invoices every unbilled activity of the job, which by now are "Work 2" and "Work 3"
        // only.
        activities->unbilledTotalButtonAction();
        ASSERT_EQ(script.alerts().size(), 2);
        EXPECT_EQ(script.alerts().first().alert.messageText, QStringLiteral("Draft invoices detected."));
        EXPECT_EQ(script.alerts().last().alert.informativeText, QStringLiteral("Invoicing completed."));
        EXPECT_EQ(script.alerts().last().alert.style, Interaction::AlertStyle::Informational);
    }
    // Still one invoice: the lines went onto the existing draft.
    ASSERT_EQ(invoiceCount(), 1);
    auto invoice = objective->documents().last();
    const auto lines = invoice->lineItems();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(statusOf(tasks.at(1)), ZVBRTimedActivity::Billed);
    EXPECT_EQ(statusOf(tasks.at(2)), ZVBRTimedActivity::Billed);
    // The first line is "Work 2": 1800 seconds is 0.5 units at the worker's charge of 40 and cost
    // of 25, with no product attached.
    const auto &line = lines.first();
    EXPECT_TRUE(line->isTimeBased());
    EXPECT_FALSE(line->productService());
    EXPECT_EQ(line->name(), QStringLiteral("Work 2"));
    EXPECT_EQ(line->units(), dec("0.5"));
    EXPECT_EQ(line->salePrice(), dec("40"));
    EXPECT_EQ(line->costOfGoods(), dec("25"));
    // The line records which task it came from by the task's string reference.
    EXPECT_EQ(line->derivedActivityID(), tasks.at(1)->stringReferenceIdentifier());
    EXPECT_FALSE(activities->unbilledTotalButton()->isVisibleTo(activities->view()));
}

// Time billed onto an invoice in another currency keeps the price the worker's rate gives:
// the line is priced in the primary currency and is not converted again afterwards.
TEST_F(ObjectiveActivitiesTest, TimeBilledOntoAnInvoiceInAnotherCurrencyKeepsItsPrice)
{
    // Adds a second currency so the draft can be set in one other than the primary.
    addCurrency("USD", "2");
    // At 100 an hour, the two-hour task below comes to 2 × 100 = 200.
    EXPECT_TRUE(setZvbrDefaultHourlyChargeRate(*worker, dec("100")));
    // The only draft, so pop-up choice 0 below picks it.
    auto draft = ZVBRDocument::createDocumentWithType(ZVBRDocument::Invoice, opportunity, nullptr);
    ASSERT_TRUE(draft);
    ASSERT_TRUE(draft->setCurrencyCode(QStringLiteral("USD")));
    save();
    tasks << task(QStringLiteral("Two hours"), 7200, clock.now().addDays(-1));
    auto activities = tab();
    {
        ScriptedInteraction script;
        script.choosePopUp(0).acknowledge();
        activities->unbilledTotalButtonAction();
        ASSERT_EQ(script.alerts().size(), 2);
    }
    // The document is read again by its estimate ID after saving, so the checks see stored values.
    save();
    std::shared_ptr<ZVBRLineItem> billed;
    for (const auto &line : ZVBRDocument::initWithEstimateID(draft->estimateID())->lineItems()) {
        if (line->name() == QStringLiteral("Two hours"))
            billed = line;
    }
    ASSERT_TRUE(billed);
    // The line stays in the primary currency and keeps 100 and 200, not amounts converted into the
    // draft's currency.
    EXPECT_EQ(billed->salesCurrencyCode(), ZVBRCurrency::primaryCurrencyCode());
    EXPECT_EQ(billed->units(), dec("2"));
    EXPECT_EQ(billed->salePrice(), dec("100"));
    EXPECT_EQ(billed->total(), dec("200"));
    EXPECT_EQ(billed->costOfGoods(), dec("25"));
}

// An activity another user billed after this list was read is not invoiced again, and the user
// is told which.
TEST_F(ObjectiveActivitiesTest, AnActivityAnotherUserBilledMeanwhileIsNotInvoicedAgainAndTheUserIsTold)
{
    auto activities = tab();
    // A second context on the same database stands in for another user.
    auto other = db->openAnotherContext();
    ASSERT_TRUE(other);
    // Task 0 ("Work 1") is fetched by primary key in the other context and billed there, while
    // this tab still lists it as unbilled.
    const auto theirs = ZVBRTimedActivity::initWithModel(
        other->objectForEntityNamed(QStringLiteral("Task"), tasks.at(0)->primaryKey()));
    ASSERT_TRUE(theirs);
    theirs->setBillingStatus(ZVBRTimedActivity::Billed);
    QString error;
    ASSERT_TRUE(other->saveChanges(&error)) << error.toStdString();

    ScriptedInteraction script;
    // Two acknowledges: one for the notice naming "Work 1", one for the completion.
    script.acknowledge().acknowledge();
    activities->unbilledTotalButtonAction();
    ASSERT_EQ(script.alerts().size(), 2);
    EXPECT_EQ(script.alerts().first().alert.informativeText,
              QStringLiteral("Meanwhile another user billed Work 1, so it was not invoiced again."));
    EXPECT_EQ(script.alerts().last().alert.informativeText, QStringLiteral("Invoicing completed."));
    ASSERT_EQ(invoiceCount(), 1);
    const auto lines = objective->documents().last()->lineItems();
    // "Work 2" and "Work 3" make the two lines, the first from task 1.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.first()->derivedActivityID(), tasks.at(1)->stringReferenceIdentifier());

    // All of them billed meanwhile: nothing is made, and the user is told.
    ZVBRTimedActivity::setBillingStatusOfActivities({ZVBRTimedActivity::initWithModel(tasks.at(0))},
                                                    ZVBRTimedActivity::Unbilled);
    activities->refreshTableData();
    // A further context bills it once more behind the tab's back.
    auto later = db->openAnotherContext();
    ASSERT_TRUE(later);
    ZVBRTimedActivity::initWithModel(later->objectForEntityNamed(QStringLiteral("Task"), tasks.at(0)->primaryKey()))
        ->setBillingStatus(ZVBRTimedActivity::Billed);
    ASSERT_TRUE(later->saveChanges(&error)) << error.toStdString();
    ScriptedInteraction again;
    // A draft now exists, so choice 0 picks it, and the notice is acknowledged. No completion
    // alert follows, since nothing was invoiced.
    again.choosePopUp(0).acknowledge();
    activities->unbilledTotalButtonAction();
    ASSERT_EQ(again.alerts().size(), 2);
    EXPECT_EQ(again.alerts().last().alert.informativeText,
              QStringLiteral("Meanwhile another user billed Work 1, so it was not invoiced again."));
    EXPECT_EQ(objective->documents().last()->lineItems().size(), 2) << "nothing added";
}

TEST_F(ObjectiveActivitiesTest, DraftInvoicesAreOfferedAndCancelChangesNothing)
{
    // A named draft, so the draft choice alert comes up and the notice tests elsewhere can name
    // it.
    auto draft = ZVBRDocument::createDocumentWithType(ZVBRDocument::Invoice, opportunity, nullptr);
    ASSERT_TRUE(draft);
    draft->setName(QStringLiteral("Draft for rail"));
    save();
    auto activities = tab();
    activities->activityTable()->selectRows({0});
    {
        ScriptedInteraction script;
        // Button 1 of the draft alert cancels: nothing is billed and no line is added.
        script.pressButton(1);
        activities->invoiceSelectedActivitiesAction();
        ASSERT_EQ(script.alerts().size(), 1);
        EXPECT_EQ(script.alerts().first().alert.messageText, QStringLiteral("Draft invoices detected."));
        EXPECT_EQ(statusOf(tasks.at(0)), ZVBRTimedActivity::Unbilled) << "cancelled";
        EXPECT_TRUE(draft->lineItems().isEmpty());
    }
    {
        ScriptedInteraction script;
        // Choice 0 picks the named draft; the selected "Work 1" becomes its one line.
        script.choosePopUp(0).acknowledge();
        activities->invoiceSelectedActivitiesAction();
        EXPECT_EQ(draft->lineItems().size(), 1) << "added to the draft";
        EXPECT_EQ(invoiceCount(), 1) << "no new invoice";
    }
}

// The draft offered is the one this user saw: when another user has sent it meanwhile, the
// work is not added to the sent invoice, stays unbilled, and the user is told.
TEST_F(ObjectiveActivitiesTest, WorkIsNotAddedToADraftAnotherUserSentMeanwhile)
{
    auto draft = ZVBRDocument::createDocumentWithType(ZVBRDocument::Invoice, opportunity, nullptr);
    ASSERT_TRUE(draft);
    draft->setName(QStringLiteral("Draft for rail"));
    save();
    auto activities = tab();
    activities->activityTable()->selectRows({0});
    auto other = db->openAnotherContext();
    ASSERT_TRUE(other);

    // While this user picks the draft, another user sends it.
    struct SentWhileChosen : ScriptedInteraction
    {
        std::function<void()> meanwhile;
        AlertAnswer runAlert(const Alert &alert) override
        {
            if (meanwhile && alert.messageText == QLatin1String("Draft invoices detected."))
                std::exchange(meanwhile, nullptr)();
            return ScriptedInteraction::runAlert(alert);
        }
    } script;
    // Fetches the draft's estimate by primary key in the other context, marks it "sent" and saves
    // it there.
    script.meanwhile = [&] {
        const auto theirs = ZVBRDocument::initWithEstimate(std::dynamic_pointer_cast<GWEstimate>(
            other->objectForEntityNamed(QStringLiteral("Estimate"), draft->estimate()->primaryKey())));
        ASSERT_TRUE(theirs);
        theirs->setStatusString(QStringLiteral("sent"));
        QString error;
        ASSERT_TRUE(other->saveChanges(&error)) << error.toStdString();
    };
    script.choosePopUp(0).acknowledge();
    activities->invoiceSelectedActivitiesAction();
    // The draft choice and then the notice naming the sent draft; no completion alert.
    ASSERT_EQ(script.alerts().size(), 2);
    EXPECT_EQ(script.alerts().last().alert.informativeText,
              QStringLiteral("Meanwhile another user sent Draft for rail, so the work was not added to it."));
    EXPECT_TRUE(draft->lineItems().isEmpty()) << "nothing added to the sent invoice";
    EXPECT_EQ(statusOf(tasks.at(0)), ZVBRTimedActivity::Unbilled);
    EXPECT_EQ(invoiceCount(), 1) << "no other invoice made";
}

TEST_F(ObjectiveActivitiesTest, FutureAndOpenActivitiesCanBeHiddenAndAreThenNotInvoiced)
{
    // An open task has no completion date: it is not yet done, so it goes with the future.
    tasks << task(QStringLiteral("Tomorrow"), 900, clock.now().addDays(1));
    tasks << task(QStringLiteral("Open"), 900, QDateTime());
    auto activities = tab();
    // All five are listed before filtering: the three done yesterday, tomorrow's and the open one.
    EXPECT_EQ(activities->tableData().size(), 5);
    activities->hideFutureCheckBox()->setChecked(true);
    QStringList listed;
    for (const auto &activity : activities->tableData())
        listed << activity->name();
    EXPECT_EQ(listed, QStringList({"Work 1", "Work 2", "Work 3"}));
    // The unbilled total keeps the hidden rows: 10 + 20 + 30 + 10 + 10 = 80.
    EXPECT_TRUE(activities->unbilledTotalButton()->text().contains(money("80")))
        << "counted all the same";
    ScriptedInteraction script;
    script.acknowledge();
    // There is no draft, so no choice is asked, and one acknowledge answers the completion notice.
    activities->unbilledTotalButtonAction();
    EXPECT_EQ(statusOf(tasks.at(3)), ZVBRTimedActivity::Unbilled) << "dated tomorrow";
    EXPECT_EQ(statusOf(tasks.at(4)), ZVBRTimedActivity::Unbilled) << "open";
    EXPECT_EQ(statusOf(tasks.at(0)), ZVBRTimedActivity::Billed);
}

TEST_F(ObjectiveActivitiesTest, SideBarsListActivitiesByDateAndOpportunitiesWithUnbilledTime)
{
    // With "Work 3" billed, only "Work 1" and "Work 2" are unbilled.
    setStatus(2, ZVBRTimedActivity::Billed);
    auto summary = std::make_shared<ZVBRActivitySummaryViewController>();
    summary->view()->resize(860, 460);
    summary->view()->show();
    // Before the report runs, the table is empty and nothing is loading.
    EXPECT_TRUE(summary->activityTable()->rows().isEmpty()) << "made only when the report runs";
    EXPECT_FALSE(summary->isLoading());
    summary->startDatePicker()->setDateValue(clock.now().addDays(-2).date());
    summary->endDatePicker()->setDateValue(clock.now().date());
    summary->showUnbilledOnlyCheckBox()->setChecked(true);
    summary->runReportButton()->click();
    // The indicator shows right after the click, while the rows are still being read.
    EXPECT_TRUE(summary->progressIndicator()->isVisible()) << "read on a worker";
    ASSERT_TRUE(ScreenTest::waitUntilLoaded(*summary));
    EXPECT_FALSE(summary->progressIndicator()->isVisible());
    EXPECT_EQ(summary->activityTable()->rows().size(), 2);
    EXPECT_EQ(summary->activityTable()->activities().size(), 2);
    // Here the filter also narrows the total: 10 + 20 = 30, unlike the objective's tab.
    EXPECT_EQ(summary->totalLabel()->text(), money("30")) << "the filter counts here";
    summary->activityTable()->selectRows({0, 1});
    // Pop-up item 1 on a row of the selection bills both selected rows.
    summary->activityTable()->setBillingStatusFromPopUp(0, 1);
    EXPECT_EQ(statusOf(tasks.at(0)), ZVBRTimedActivity::Billed);
    EXPECT_EQ(statusOf(tasks.at(1)), ZVBRTimedActivity::Billed);
    TestSupport::saveScreenshot(summary->view(), QStringLiteral("ZVBRActivitySummaryViewController"));

    // With "Work 1" unbilled again and the other two billed, this job's unbilled total is 10.
    setStatus(0, ZVBRTimedActivity::Unbilled);
    auto unbilled = std::make_shared<ZVBRUnbilledActivitiesViewController>();
    unbilled->view()->resize(520, 400);
    unbilled->view()->show();
    ASSERT_TRUE(ScreenTest::waitUntilLoaded(*unbilled));
    // The sample job has unbilled time of its own; this job's row carries only its unbilled task.
    int row = -1;
    // Sums every row, the sample job's included, for comparison with the total label.
    Decimal all(0);
    for (int i = 0; i < unbilled->tableData().size(); ++i) {
        all += unbilled->tableData().at(i).total;
        if (unbilled->tableData().at(i).opportunityID == opportunity->primaryKey())
            row = i;
    }
    ASSERT_GE(row, 0);
    EXPECT_EQ(unbilled->tableData().at(row).total, dec("10"));
    EXPECT_EQ(unbilled->tableModel()->item(row, 0)->text(), QStringLiteral("Stair rail"));
    EXPECT_EQ(unbilled->totalLabel()->text(),
              ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode().stringFromNumber(all));
    TestSupport::saveScreenshot(unbilled->view(), QStringLiteral("ZVBRUnbilledActivitiesViewController"));
}

// A worker that got ahead of the window leaves its batches waiting together: they arrive in
// one turn of the event loop, and the window shows them a part a turn, not all at once, ending
// with every row and the whole total; also while the side bar shows another item.
TEST_F(ObjectiveActivitiesTest, ActivitySummaryShowsABacklogOfRowsAPartATurn)
{
    // 700 quarter hours done yesterday, 10 each at the worker's rate, none linked to a job.
    constexpr int Backlog = 700;
    addQuarterHoursDoneYesterday(Backlog, QStringLiteral("Backlog"));
    save();
    // SCOPED_TRACE marks which pass an assertion failed in.
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown" : "out of sight");
        auto summary = std::make_shared<ZVBRActivitySummaryViewController>();
        summary->view()->resize(860, 460);
        if (shown)
            summary->view()->show();
        summary->startDatePicker()->setDateValue(clock.now().addDays(-2).date());
        summary->endDatePicker()->setDateValue(clock.now().date());
        summary->runReportButton()->click();
        // The window takes no turn until the worker has read and posted everything.
        while (summary->isReading())
            QThread::yieldCurrentThread();
        // One delivery of posted events shows at most RowsShownAtOnce rows, with more still to
        // show.
        QCoreApplication::sendPostedEvents();
        EXPECT_GT(summary->activityTable()->rows().size(), 0);
        EXPECT_LE(summary->activityTable()->rows().size(), ZVBRActivitySummaryViewController::RowsShownAtOnce);
        EXPECT_TRUE(summary->isLoading()) << "the rest is still to show";
        // The next turn shows the next part only.
        QCoreApplication::sendPostedEvents();
        EXPECT_LE(summary->activityTable()->rows().size(), 2 * ZVBRActivitySummaryViewController::RowsShownAtOnce);
        EXPECT_TRUE(summary->isLoading()) << "the rest is still to show";
        ASSERT_TRUE(ScreenTest::waitUntilLoaded(*summary));
        // 700 backlog tasks plus the fixture's three give 703 rows.
        EXPECT_EQ(summary->activityTable()->rows().size(), Backlog + 3);
        // 700 × 10 = 7000, plus 10 + 20 + 30, gives 7060.
        EXPECT_EQ(summary->totalLabel()->text(), money("7060")) << "10 each, and the three of 60";
    }
}

// The columns fit the rows in view, not rows far down the list: also when the list was made
// out of sight (where no row is in view), and once it is shown it looks as one made in view.
TEST_F(ObjectiveActivitiesTest, ActivitySummaryMadeOutOfSightFitsItsColumnsToTheRowsInView)
{
    // Rows done yesterday, placed before the last one by date.
    constexpr int Rows = 400;
    addQuarterHoursDoneYesterday(Rows, QStringLiteral("Row"));
    // The last row by date, done by a worker whose name is far wider than the column.
    const QString longName = QStringLiteral("Maximiliana Wetherington-Ravenscroft of the Northern Workshops");
    auto farWorker = context().create<GWUser>(QStringLiteral("User"));
    farWorker->setName(longName);
    farWorker->setActive(true);
    auto farPerson = context().create<GWContact>(QStringLiteral("Contact"));
    farPerson->setName(longName);
    farWorker->setContact(farPerson);
    auto last = context().create<GWTask>(QStringLiteral("Task"));
    last->setName(QStringLiteral("Last"));
    last->setDurationSeconds(900);
    last->setAssignedTo(farWorker);
    // Done now, while every other task was done yesterday, so it is the last row and, with 400
    // rows ahead of it, far out of view.
    last->setCompleteDate(clock.now());
    save();

    // 404 rows: the 400 added, the fixture's three and the last one, which must carry the long
    // name.
    const auto run = [this, &longName](ZVBRActivitySummaryViewController &summary) {
        summary.view()->resize(860, 460);
        summary.startDatePicker()->setDateValue(clock.now().addDays(-2).date());
        summary.endDatePicker()->setDateValue(clock.now().date());
        summary.runReportButton()->click();
        EXPECT_TRUE(ScreenTest::waitUntilLoaded(summary));
        EXPECT_EQ(summary.activityTable()->rows().size(), Rows + 4);
        EXPECT_EQ(summary.activityTable()->rows().last().workerName, longName);
    };
    // Collects the width of every column for comparing two lists.
    const auto widths = [](ZVBRActivitySummaryViewController &summary) {
        QList<int> sizes;
        for (int column = 0; column < ZVBRActivityTable::ColumnCount; ++column)
            sizes << summary.tableView()->columnWidth(column);
        return sizes;
    };
    // Shown before its report runs, so its rows are read into a visible table.
    ZVBRActivitySummaryViewController inView;
    inView.view()->show();
    run(inView);
    QCoreApplication::processEvents();
    // The long name's width in pixels. A worker column narrower than this was not sized to the
    // last row.
    const int longWidth = inView.tableView()->fontMetrics().horizontalAdvance(longName);
    EXPECT_LT(inView.tableView()->columnWidth(ZVBRActivityTable::WorkerColumn), longWidth);

    // Never shown before the run, so no row is in view when its columns are sized.
    ZVBRActivitySummaryViewController outOfSight;
    run(outOfSight);
    QCoreApplication::processEvents();
    EXPECT_LT(outOfSight.tableView()->columnWidth(ZVBRActivityTable::WorkerColumn), longWidth)
        << "sized over rows no screen shows";
    outOfSight.view()->show();
    QCoreApplication::processEvents();
    // Once shown, it has the same column widths as the one made in view.
    EXPECT_EQ(widths(outOfSight), widths(inView));
}

// The side bars read on a worker with a connection of their own: they show what the window
// thread reads itself, a run started again before it shows leaves only the new one's rows,
// and a screen closed while it reads goes first without harm.
TEST_F(ObjectiveActivitiesTest, SideBarsReadOnAWorkerThatMayBeRestartedOrLeftBehind)
{
    const QDate from = clock.now().addDays(-2).date();
    const QDate to = clock.now().date();
    QStringList expected;
    Decimal expectedTotal(0);
    // The expected rows are read in the window thread over the same bounds the summary uses: from
    // local midnight of the first day to the last millisecond of the last day, both in UTC.
    for (const auto &activity : ZVBRTimedActivity::timedActivitiesFromStartDate(
             QDateTime(from, QTime(0, 0)).toUTC(), QDateTime(to, QTime(23, 59, 59, 999)).toUTC())) {
        expected << activity->name();
        // An activity without a total adds zero.
        expectedTotal += activity->total().value_or(Decimal());
    }
    ASSERT_GE(expected.size(), 3);

    auto summary = std::make_shared<ZVBRActivitySummaryViewController>();
    summary->view()->resize(860, 460);
    summary->view()->show();
    summary->startDatePicker()->setDateValue(from);
    summary->endDatePicker()->setDateValue(to);
    QSignalSpy finished(summary.get(), &ZVBRActivitySummaryViewController::loadFinished);
    // The second click restarts the read before the first has shown anything.
    summary->runReportButton()->click();
    summary->runReportButton()->click();
    ASSERT_TRUE(ScreenTest::waitUntilLoaded(*summary));
    // The wait gives the first run's stray posts a chance to arrive before the counts are checked.
    QTest::qWait(50); // what the first run might still post
    EXPECT_EQ(finished.count(), 1) << "the first run never shows";
    QStringList shown;
    for (const auto &row : summary->activityTable()->rows())
        shown << row.name;
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(summary->totalLabel()->text(),
              ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode().stringFromNumber(expectedTotal));
    // A run is started, and the controller is destroyed while it reads; the wait lets the worker
    // finish after the screen is gone.
    summary->runReportButton()->click();
    summary.reset();
    QTest::qWait(50);

    // The unbilled list is created and destroyed straight away, before its read can finish.
    auto unbilled = std::make_shared<ZVBRUnbilledActivitiesViewController>();
    unbilled->view()->show();
    unbilled.reset();
    QTest::qWait(50);
    unbilled = std::make_shared<ZVBRUnbilledActivitiesViewController>();
    unbilled->view()->show();
    // A refresh right after showing restarts the read; the job must still be listed only once.
    unbilled->refreshButton()->click();
    ASSERT_TRUE(ScreenTest::waitUntilLoaded(*unbilled));
    QStringList jobs;
    for (const auto &row : unbilled->tableData())
        jobs << row.name;
    EXPECT_EQ(jobs.count(QStringLiteral("Stair rail")), 1) << qPrintable(jobs.join(QStringLiteral(", ")));
}

// More jobs than one step of the side bars' walks, each with a task done and every fifth
// with an appointment at the very same moment too; every fourth task billed. Both lists
// arrive in batches, the first small, whose rows and totals together are those of one pass
// over everything; the screens show each row once, and once again after a refresh.
TEST_F(ObjectiveActivitiesTest, ALongListArrivesInBatchesAndARefreshReplacesItWhole)
{
    // Appointments count as timed activities only with this default on.
    EXPECT_TRUE(ZVBRDefaults::sharedDefaults()->setAllowTimeblocksAsTimedActivities(true));
    constexpr int Jobs = 1100;
    const QDateTime first = clock.now().addDays(-300);
    QList<std::shared_ptr<GWOpportunity>> jobs;
    for (int i = 0; i < Jobs; ++i) {
        jobs << context().create<GWOpportunity>(QStringLiteral("Opportunity"));
        // Zero-padded to four digits ("Job 0007"), so name order follows the index.
        jobs.last()->setName(QStringLiteral("Job %1").arg(i, 4, 10, QLatin1Char('0')));
    }
    save();
    QList<std::pair<std::shared_ptr<DLPObject>, std::shared_ptr<GWOpportunity>>> made;
    for (int i = 0; i < Jobs; ++i) {
        // Made in an order other than their dates', so that the list's order is the dates'.
        const QDateTime done = first.addSecs(qint64((i * 7919) % Jobs) * 3600);
        auto work = context().create<GWTask>(QStringLiteral("Task"));
        work->setName(QStringLiteral("Task %1").arg(i));
        // Durations cycle over 1, 2, 3 and 4 quarter hours.
        work->setDurationSeconds(900 * (1 + i % 4));
        work->setAssignedTo(worker);
        work->setCompleteDate(done);
        made.append({work, jobs.at(i)});
        // Every fifth job also gets a half-hour appointment starting at the task's moment, with
        // the worker as owner and as an accepted attendee.
        if (i % 5 == 0) {
            auto visit = context().create<GWTimeblock>(QStringLiteral("Timeblock"));
            visit->setName(QStringLiteral("Visit %1").arg(i));
            visit->setStartDate(done);
            visit->setEndDate(done.addSecs(1800));
            visit->setOwner(worker);
            visit->addMeetingAttendee(worker, GWTimeblock::Accepted);
            made.append({visit, jobs.at(i)});
        }
    }
    save();
    // Links are made only after the tasks and appointments are saved.
    for (const auto &[record, job] : std::as_const(made))
        ASSERT_TRUE(context().linkObject(record, job));
    // Counts every fourth entry of made, so appointments interleaved there are billed as well as
    // tasks.
    for (int i = 0; i < made.size(); i += 4)
        ZVBRTimedActivity::initWithModel(made.at(i).first)->setBillingStatus(ZVBRTimedActivity::Billed);
    save();

    // From the day before the first task, in local time, through today.
    const QDate from = first.addDays(-1).toLocalTime().date();
    const QDate to = clock.now().toLocalTime().date();
    const QDateTime start = QDateTime(from, QTime(0, 0)).toUTC();
    const QDateTime end = QDateTime(to, QTime(23, 59, 59, 999)).toUTC();
    // One pass: every record of the range wrapped and ordered at once.
    QList<std::shared_ptr<DLPObject>> inRange;
    // A record counts only when its activity date is valid and inside the range.
    for (const char *entity : {"Task", "Timeblock"}) {
        for (const auto &record : context().objectsForEntityNamed(QString::fromLatin1(entity))) {
            const QDateTime date = ZVBRTimedActivity::dateOfRecord(*record);
            if (date.isValid() && date >= start && date <= end)
                inRange << record;
        }
    }
    QStringList expectedNames;
    Decimal expectedTotal(0);
    for (const auto &activity : ZVBRTimedActivity::timedActivitiesForRecords(inRange)) {
        expectedNames << activity->name();
        expectedTotal += activity->total().value_or(Decimal());
    }
    // 1100 tasks and 220 appointments give 1320 rows, more than 1024 + 128.
    ASSERT_GT(expectedNames.size(), 1024 + 128);
    QList<qint64> expectedJobs;
    for (const auto &job : context().objects<GWOpportunity>(QStringLiteral("Opportunity"))) {
        if (!ZVBRObjective::objectiveForObject(job)->unbilledActivities().isEmpty())
            expectedJobs << job->primaryKey();
    }
    // More than 128 jobs with unbilled work, so the unbilled list also needs several batches.
    ASSERT_GT(expectedJobs.size(), 128);

    {
        SCOPED_TRACE("activity summary");
        // Never set, so both reads run to the end.
        const std::atomic<bool> cancelled {false};
        QList<qsizetype> batches;
        QList<ZVBRActivityTable::Row> rows;
        // The callback receives each batch, and readRows returns the rows left after them;
        // appended together, they must equal the single pass.
        rows += ZVBRActivitySummaryViewController::readRows(context(), cancelled, start, end, false,
                                                            [&](const QList<ZVBRActivityTable::Row> &batch) {
                                                                batches << batch.size();
                                                                rows += batch;
                                                            });
        // The first batch holds 25 rows, the second at most 2 × 128 − 25 = 231, and each batch
        // after that, the last included, exactly 250.
        ASSERT_GE(batches.size(), 3);
        EXPECT_EQ(batches.at(0), 25) << "the first rows as soon as they are found";
        EXPECT_LE(batches.at(1), 2 * 128 - 25) << "then the rest of the first tasks and appointments by date";
        for (qsizetype i = 2; i < batches.size(); ++i)
            EXPECT_EQ(batches.at(i), 250) << "batch " << i;
        QStringList names;
        Decimal total(0);
        for (const auto &row : std::as_const(rows)) {
            names << row.name;
            total += row.total.value_or(Decimal());
        }
        EXPECT_EQ(names, expectedNames);
        EXPECT_EQ(total, expectedTotal);
        // A few statements a step of the walk, not one a row.
        qsizetype onePassSize = 0;
        // Bounds the statements of a read of over a thousand rows at 60, so reading cannot cost a
        // statement per row.
        const qint64 statements = VolumeData::statementsOfSecondRun(context(), [&] {
            onePassSize = ZVBRActivitySummaryViewController::readRows(context(), cancelled, start, end, false).size();
        });
        EXPECT_EQ(onePassSize, rows.size());
        EXPECT_LE(statements, 60);

        auto summary = std::make_shared<ZVBRActivitySummaryViewController>();
        summary->view()->resize(860, 460);
        summary->view()->show();
        summary->startDatePicker()->setDateValue(from);
        summary->endDatePicker()->setDateValue(to);
        const QString shownTotal = ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode().stringFromNumber(expectedTotal);
        // On the second run, the report button is clicked twice, so the restarted run's rows must
        // replace, not join, the first.
        for (int run = 0; run < 2; ++run) {
            // The second time run twice: the first run's batches are never shown.
            if (run > 0)
                summary->runReportButton()->click();
            summary->runReportButton()->click();
            ASSERT_TRUE(ScreenTest::waitUntilLoaded(*summary));
            QTest::qWait(20); // what the first run might still post
            QStringList shown;
            for (const auto &row : summary->activityTable()->rows())
                shown << row.name;
            EXPECT_EQ(shown, expectedNames) << "run " << run;
            // The model's row count must also match, so no row shows twice.
            EXPECT_EQ(summary->activityTable()->model()->rowCount(), expectedNames.size()) << "run " << run;
            EXPECT_EQ(summary->totalLabel()->text(), shownTotal) << "run " << run;
        }
    }
    {
        SCOPED_TRACE("unbilled activities");
        const std::atomic<bool> cancelled {false};
        QList<qsizetype> batches;
        QList<ZVBRUnbilledActivitiesViewController::Row> rows;
        // The same batched read for the unbilled list, whose rows are one per job.
        rows += ZVBRUnbilledActivitiesViewController::readRows(
            context(), cancelled,
            [&](const QList<ZVBRUnbilledActivitiesViewController::Row> &batch) {
                batches << batch.size();
                rows += batch;
            });
        ASSERT_GE(batches.size(), 3);
        EXPECT_EQ(batches.at(0), 25);
        // After the first 25, the second batch holds at most 128 − 25 = 103.
        EXPECT_LE(batches.at(1), 128 - 25);
        QList<ZVBRUnbilledActivitiesViewController::Row> onePass;
        const qint64 statements = VolumeData::statementsOfSecondRun(
            context(), [&] { onePass = ZVBRUnbilledActivitiesViewController::readRows(context(), cancelled); });
        EXPECT_LE(statements, 60);
        // The batched rows must match the single pass row by row, in job and in total.
        ASSERT_EQ(rows.size(), onePass.size());
        QList<qint64> shownJobs;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            shownJobs << rows.at(i).opportunityID;
            EXPECT_EQ(rows.at(i).opportunityID, onePass.at(i).opportunityID);
            EXPECT_EQ(rows.at(i).total, onePass.at(i).total) << qPrintable(rows.at(i).name);
        }
        // The jobs come in the order the context lists opportunities, keeping only those with
        // unbilled activity.
        EXPECT_EQ(shownJobs, expectedJobs);

        auto unbilled = std::make_shared<ZVBRUnbilledActivitiesViewController>();
        unbilled->view()->resize(520, 400);
        unbilled->view()->show();
        // On the second run, a refresh must give the same list, with no row twice.
        for (int run = 0; run < 2; ++run) {
            if (run > 0)
                unbilled->refreshButton()->click();
            ASSERT_TRUE(ScreenTest::waitUntilLoaded(*unbilled));
            QList<qint64> listed;
            Decimal sum(0);
            for (const auto &row : unbilled->tableData()) {
                listed << row.opportunityID;
                sum += row.total;
            }
            EXPECT_EQ(listed, expectedJobs) << "run " << run;
            EXPECT_EQ(unbilled->tableModel()->rowCount(), expectedJobs.size()) << "run " << run;
            EXPECT_EQ(unbilled->totalLabel()->text(),
                      ZVBRLocalHelper::defaultNumberFormatterForCurrencyCode().stringFromNumber(sum));
        }
    }
}

// Clicking a header orders the unbilled list by that column (the rows keep their jobs); a
// refresh shows the host's order again.
TEST_F(ObjectiveActivitiesTest, UnbilledListSortsByTheClickedColumnUntilRefreshed)
{
    // A second job, whose name sorts before "Stair rail".
    auto other = context().create<GWOpportunity>(QStringLiteral("Opportunity"));
    other->setName(QStringLiteral("Alder gate"));
    save();
    // Made on the fixture's job by task(), then moved to the gate, so the rail keeps 60 unbilled
    // and the gate has 10.
    const auto extra = task(QStringLiteral("Gate"), 900, clock.now().addDays(-1));
    EXPECT_TRUE(context().unlinkObject(extra, opportunity));
    EXPECT_TRUE(context().linkObject(extra, other));
    save();

    auto unbilled = std::make_shared<ZVBRUnbilledActivitiesViewController>();
    unbilled->view()->resize(520, 400);
    unbilled->view()->show();
    ASSERT_TRUE(ScreenTest::waitUntilLoaded(*unbilled));
    // Also checks that each row's objective belongs to the job its name shows, so sorting moves
    // whole rows.
    const auto names = [&] {
        QStringList shown;
        for (int row = 0; row < unbilled->tableModel()->rowCount(); ++row) {
            shown << unbilled->tableModel()->item(row, 0)->text();
            EXPECT_EQ(unbilled->objectiveForRow(row)->opportunity()->name(), shown.last());
        }
        return shown;
    };
    const QStringList hostOrder = names();
    ASSERT_GE(hostOrder.size(), 3);

    QHeaderView *header = unbilled->tableView()->horizontalHeader();
    // Clicks the centre of a header section with the mouse, as a user would.
    const auto clickHeader = [&](int column) {
        const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                            header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    };
    // The expected order by name uses a locale-aware comparison.
    QStringList byName = hostOrder;
    std::sort(byName.begin(), byName.end(), [](const QString &a, const QString &b) {
        return QString::localeAwareCompare(a, b) < 0;
    });
    clickHeader(ZVBRUnbilledActivitiesViewController::NameColumn);
    EXPECT_EQ(names(), byName);

    // The first click may sort descending; a second click then makes it ascending.
    clickHeader(ZVBRUnbilledActivitiesViewController::TotalColumn);
    if (header->sortIndicatorOrder() == Qt::DescendingOrder)
        clickHeader(ZVBRUnbilledActivitiesViewController::TotalColumn);
    ASSERT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    const auto totals = [&] {
        QList<Decimal> shown;
        for (const auto &row : unbilled->tableData())
            shown << row.total;
        return shown;
    };
    QList<Decimal> sorted = totals();
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(totals(), sorted);
    // The gate's 10 comes before the rail's 60, against the host's order.
    EXPECT_LT(names().indexOf(QStringLiteral("Alder gate")), names().indexOf(QStringLiteral("Stair rail")));

    unbilled->refreshButton()->click();
    ASSERT_TRUE(ScreenTest::waitUntilLoaded(*unbilled));
    EXPECT_EQ(names(), hostOrder);
    // A section of -1 means the refresh left no sort indicator set.
    EXPECT_EQ(header->sortIndicatorSection(), -1);
}

// A double click opens the row's job over the side bar: the project when the job has one,
// else the opportunity; without a selected row nothing opens.
TEST_F(ObjectiveActivitiesTest, UnbilledRowOpensItsProjectElseItsOpportunity)
{
    // Registers the host's classes before a document and window are made.
    dlRegisterHostClasses();
    // The context belongs to the fixture, so the deleter does nothing and closing the document
    // leaves it alive.
    auto shared = std::shared_ptr<DLPObjectContext>(&context(), [](DLPObjectContext *) {});
    auto *document = new DLDocument(shared, QStringLiteral("test"));
    auto *mainWindow = new DLMainWindowController(document);
    document->addWindowController(mainWindow);
    {
        // The side bar is parented to the main window, so the slideover opens over it.
        auto *sideBar = new ZVBRUnbilledActivitiesSideBarView(mainWindow->window());
        auto unbilled = std::make_shared<ZVBRUnbilledActivitiesViewController>();
        sideBar->setContentViewController(unbilled);
        ASSERT_TRUE(ScreenTest::waitUntilLoaded(*unbilled));
        // The focus check confirms that the table sits in this window.
        unbilled->tableView()->setFocus();
        ASSERT_EQ(mainWindow->window()->focusWidget(), unbilled->tableView());
        const auto rowOf = [&](const std::shared_ptr<GWOpportunity> &record) {
            for (int row = 0; row < unbilled->tableData().size(); ++row) {
                if (unbilled->tableData().at(row).opportunityID == record->primaryKey())
                    return row;
            }
            return -1;
        };
        // The sample opportunity must have a project for the first case.
        ASSERT_FALSE(db->opportunity->projects().isEmpty());

        // With no row selected, a double click opens nothing.
        unbilled->doubleClick();
        EXPECT_EQ(sideBar->slideoverContainer(), nullptr) << "no selected row";

        const struct
        {
            std::shared_ptr<GWOpportunity> opportunity;
            std::shared_ptr<DLPObject> shown;
        } cases[] = {{db->opportunity, db->opportunity->projects().last()}, {opportunity, opportunity}};
        for (const auto &c : cases) {
            const int row = rowOf(c.opportunity);
            ASSERT_GE(row, 0) << qPrintable(c.opportunity->name());
            unbilled->tableView()->selectRow(row);
            unbilled->doubleClick();
            ASSERT_NE(sideBar->slideoverContainer(), nullptr);
            EXPECT_EQ(sideBar->slideoverContainer()->model(), c.shown) << qPrintable(c.opportunity->name());
            // Each slideover is closed before the next case opens its own.
            sideBar->slideoverContainer()->closeSlideover();
        }
    }
    // After the document is closed and deleted, deferred deletes are flushed so that widgets
    // queued for deletion go before the fixture tears down.
    document->close();
    delete document;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Columns hidden and shown from the header's menu leave the list exactly as wide as the table.
TEST_F(ObjectiveActivitiesTest, HeaderMenuColumnsKeepTheListWithinTheWidth)
{
    auto activities = tab();
    QTableView *table = activities->tableView();
    ASSERT_NE(table, nullptr);
    QHeaderView *header = table->horizontalHeader();
    QAction *worker = nullptr;
    // Takes the header action whose text is "Worker"; if several match, the last one wins.
    for (QAction *action : header->actions())
        worker = action->text() == QStringLiteral("Worker") ? action : worker;
    ASSERT_NE(worker, nullptr);
    for (const bool shown : {false, true}) {
        // The first trigger hides the worker column and unchecks the action; the second shows it
        // and checks it again.
        worker->trigger();
        EXPECT_EQ(header->isSectionHidden(ZVBRActivityTable::WorkerColumn), !shown);
        EXPECT_EQ(worker->isChecked(), shown);
        // In both states, the sections together are exactly as wide as the table's viewport.
        EXPECT_EQ(header->length(), table->viewport()->width()) << shown;
    }
}

} // namespace
