/*
 * Drives a user journey through the program with an extra bundle loaded from a library beside it.
 * A job is built with two tasks, a timeblock and an expense note that carry custom figures. The
 * bundle's tab on that job is opened, and the connector's invoicing sheet is exercised from it.
 * The fixture installs the bundle when it is constructed, and SetUp stops the test if that failed.
 * makeRepaintingJob runs before showTimeAndBudgetTab, which opens the record and clicks the tab.
 * The test checks the sheet's layout, Tab order and keys, and that invoicing makes one estimate
 * and empties the tab's list.
 */
#include "LayoutJourney.h"

#include "Decimal.h"
#include "GWNote.h"
#include "GWProject.h"
#include "GWTask.h"
#include "GWTimeblock.h"
#include "GWUser.h"

// A program of its own: the stand-in Time & Budget is loaded into a process whose program
// has started once only, as Time & Budget meets the program in a user's session.
namespace {

// With Time & Budget installed beside the program (its stand-in), a job's activities carry
// the figures Time & Budget keeps, and its tab's "Invoice with Vendamo..." opens the
// program's invoicing sheet through the connector.
class TimeAndBudgetLayoutJourney : public LayoutJourney
{
protected:
    TimeAndBudgetLayoutJourney()
        : LayoutJourney(QStringLiteral("layout-time-and-budget"))
    {
        // The install result is kept here and asserted in SetUp, because a gtest ASSERT cannot
        // stop a test from inside a constructor.
        m_installed = program.installBundle(QStringLiteral("ZAVadiZerAdoduv"),
                                            QStringLiteral(FAKE_SIBLINGS_LIBRARY));
    }
    void SetUp() override
    {
        // Reports the program's error text and stops the test, so the base SetUp never runs
        // without the bundle installed.
        ASSERT_TRUE(m_installed) << program.error().toStdString();
        LayoutJourney::SetUp();
    }

    // A repainting job for a body corporate: two tasks and a colour consultation worked
    // by Alex, and the paint bought for it, none invoiced yet.
    std::shared_ptr<GWProject> makeRepaintingJob()
    {
        DLPObjectContext &context = program.context();
        const auto alex = program.recordNamed(QStringLiteral("User"), QStringLiteral("Alex Morgan"));
        const auto customer = program.recordNamed(QStringLiteral("Organization"),
                                                  QStringLiteral("Seaview Body Corporate"));
        // This is EXPECT, not ASSERT, because the helper returns a value; a missing record lets
        // the build go on, and later checks then fail.
        EXPECT_TRUE(alex && customer);
        auto opportunity = context.create<GWOpportunity>(QStringLiteral("Opportunity"));
        opportunity->setName(QStringLiteral("Stairwell repainting"));
        auto project = context.create<GWProject>(QStringLiteral("Project"));
        project->setName(QStringLiteral("Stairwell repainting"));
        project->setToOneObject(QStringLiteral("opportunity"), opportunity);
        // The opportunity and project are saved before they are linked to the customer.
        EXPECT_TRUE(context.saveChanges());
        context.linkObject(opportunity, customer);
        context.linkObject(project, customer);

        const QDateTime now = context.now();
        // Sets the three custom figures the bundle reads: man-hour seconds and two Decimals parsed
        // from text. Decimal::fromString is dereferenced, so each literal here must parse.
        const auto figures = [](DLPObject &activity, qint64 seconds, const char *charge, const char *cost) {
            activity.setCustomValueForKey(seconds, QStringLiteral("iotbManHourSeconds"));
            activity.setCustomValueForKey(QVariant::fromValue(*Decimal::fromString(QString::fromLatin1(charge))),
                                          QStringLiteral("iotbCharge"));
            activity.setCustomValueForKey(QVariant::fromValue(*Decimal::fromString(QString::fromLatin1(cost))),
                                          QStringLiteral("iotbCost"));
        };
        QList<std::shared_ptr<DLPObject>> activities;
        // Each task is assigned to the same user and completed daysAgo days before context.now().
        const auto task = [&](const char *name, qint64 seconds, const char *charge, const char *cost, int daysAgo) {
            auto made = context.create<GWTask>(QStringLiteral("Task"));
            made->setName(QLatin1String(name));
            made->setAssignedTo(std::dynamic_pointer_cast<GWUser>(alex));
            made->setCompleteDate(now.addDays(-daysAgo));
            figures(*made, seconds, charge, cost);
            activities << made;
        };
        // The figures keep one hourly rate. 9000 s is 2.5 h, so 237.50 and 137.50 are 95 and 55 an
        // hour. 4800 s gives 126.67 and 73.33 at the same rates, and 2700 s gives 71.25 and 41.25.
        task("Prepare stairwell walls and patch the cracks in the landing ceiling", 9000, "237.50", "137.50", 3);
        task("Second coat", 4800, "126.67", "73.33", 1);
        auto visit = context.create<GWTimeblock>(QStringLiteral("Timeblock"));
        visit->setName(QStringLiteral("Colour consultation"));
        visit->setStartDate(now.addDays(-6));
        // The timeblock lasts 2700 seconds, the same as its man-hour figure.
        visit->setEndDate(now.addDays(-6).addSecs(2700));
        visit->setToOneObject(QStringLiteral("owner"), alex);
        figures(*visit, 2700, "71.25", "41.25");
        activities << visit;
        auto paint = context.create<GWNote>(QStringLiteral("Note"));
        paint->setName(QStringLiteral("Low-sheen acrylic, 15 L"));
        // The expense keeps its charge and invoice date together in one map under a single key,
        // unlike the activities' separate keys.
        paint->setCustomValueForKey(
            QVariantMap {{QStringLiteral("charge"), QVariant::fromValue(*Decimal::fromString(u"286.40"))},
                         {QStringLiteral("invoiceDate"), now.addDays(-2)}},
            QStringLiteral("iotbExpense"));
        activities << paint;
        // The four records are saved before they are linked to the project, and a second save
        // stores the links.
        EXPECT_TRUE(context.saveChanges());
        for (const auto &activity : activities)
            context.linkObject(activity, project);
        EXPECT_TRUE(context.saveChanges());
        return project;
    }

    // Time & Budget's tab of the job.
    QWidget *showTimeAndBudgetTab(const std::shared_ptr<GWProject> &job)
    {
        DLObjectTabView *tabs = program.openRecord(job);
        if (!tabs)
            return nullptr;
        const QString identifier = QStringLiteral("FakeTimeAndBudgetTab");
        // indexOf gives -1 when the bundle added no tab with this identifier.
        const int index = int(tabs->tabItemIdentifiers().indexOf(identifier));
        EXPECT_GE(index, 0) << "the job has no Time & Budget tab";
        if (index < 0)
            return nullptr;
        // Clicks the centre of the tab's rectangle, then processes events so the switch is handled
        // before the tab's view is fetched.
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(index).center());
        processEvents();
        return tabs->viewForTabIdentifier(identifier);
    }

private:
    bool m_installed = false;
};

// The invoicing sheet Time & Budget opens: whole at its opening and minimum sizes, figures
// formatted, in reading order; Escape cancels it without invoicing, Return invoices.
TEST_F(TimeAndBudgetLayoutJourney, InvoicingSheetIsWholeAndTheKeyboardCancelsOrInvoices)
{
    const auto job = makeRepaintingJob();
    ASSERT_TRUE(job);
    QWidget *tab = showTimeAndBudgetTab(job);
    ASSERT_TRUE(tab);
    auto *listed = find<QAbstractItemView>(tab, QStringLiteral("activityList"));
    ASSERT_TRUE(listed);
    // Four rows: two tasks, the timeblock and the note, none of them invoiced yet.
    ASSERT_EQ(listed->model()->rowCount(), 4);
    QAbstractButton *invoice = findButton(tab, QStringLiteral("Invoice with Vendamo..."));
    ASSERT_TRUE(invoice) << "Time & Budget shows no invoicing button of the connector";
    // Returns nullptr if either the click or the wait for a window holding the dialog controller
    // fails.
    const auto openSheet = [&]() -> QWidget * {
        if (!click(invoice))
            return nullptr;
        return waitForWindowHolding(QStringLiteral("ZVBRTimeAndBudgetInvoicingDialogController"));
    };

    // The QPointer becomes null if the sheet widget is deleted.
    QPointer<QWidget> sheet = openSheet();
    ASSERT_TRUE(sheet) << "the invoicing button opens no invoicing sheet";
    // The sheet must open in its own window, not inside the main window.
    EXPECT_NE(sheet->window(), program.mainWindow()->window());
    auto *rows = find<QTableView>(sheet, QStringLiteral("tableView"));
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->model()->rowCount(), 4);
    expectWhole(sheet->window(), QStringLiteral("the Time & Budget invoicing sheet"));
    program.screenshot(QStringLiteral("time-and-budget-invoicing"), sheet);
    EXPECT_EQ(TestSupport::tabOrderProblems(sheet->window()), QStringList())
        << "the invoicing sheet's Tab order";
    pressEscape(sheet->window());
    EXPECT_TRUE(closes(sheet)) << "Escape does not cancel the invoicing sheet";
    const auto opportunity = job->opportunity();
    ASSERT_TRUE(opportunity);
    // Cancelling must leave the opportunity with no estimates and the tab's list still at four
    // rows.
    EXPECT_TRUE(opportunity->estimates().isEmpty()) << "a cancelled sheet made an invoice";
    EXPECT_EQ(listed->model()->rowCount(), 4) << "a cancelled sheet marked activities invoiced";

    // Return presses Invoice: one invoice of the four, and Time & Budget hears of them.
    sheet = openSheet();
    ASSERT_TRUE(sheet);
    {
        // The scripted interaction answers the one alert that invoicing raises, and only inside
        // this block.
        ScriptedInteraction script;
        script.acknowledge();
        pressReturn(sheet->window());
        EXPECT_TRUE(closes(sheet)) << "Return does not press Invoice";
        ASSERT_EQ(script.alerts().size(), 1);
        EXPECT_EQ(script.alerts().at(0).alert.informativeText, QStringLiteral("A new invoice has been created."));
    }
    const auto invoices = opportunity->estimates();
    ASSERT_EQ(invoices.size(), 1);
    // One line item for each of the four activities.
    EXPECT_EQ(invoices.first()->lineItems().size(), 4);
    EXPECT_EQ(listed->model()->rowCount(), 0) << "Time & Budget still lists invoiced activities";
    QObject *timeAndBudget = program.plugin(QStringLiteral("ZAVadiZerAdoduv"));
    ASSERT_TRUE(timeAndBudget);
    // The bundle records the calls it receives in its calls property; "invoiced 4" shows it was
    // told of all four activities.
    EXPECT_TRUE(timeAndBudget->property("calls").toStringList().contains(QStringLiteral("invoiced 4")));
}

} // namespace
