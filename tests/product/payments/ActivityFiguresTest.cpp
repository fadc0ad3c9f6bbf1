/*
 * Checks the figures of timed activities, meaning tasks, appointments (timeblocks) and expense
 * notes: hours rounded up to quarter hours, and rates kept per user and category. Prices, cost
 * rates and totals come from a task's assignee or an appointment's attendees, and the Time &
 * Budget custom values override them. The fixture turns on tasks and timeblocks as timed
 * activities and makes two active users, each with a contact, whose rates the tests set before
 * building activities with ZVBRTimedActivity::initWithModel. Further tests cover listing
 * activities by date, including day-stored dates in several time zones, and per-user rights held
 * as restriction features.
 */
#include "PartiesFixture.h"

#include "CalendarDay.h"
#include "ScopedTimeZone.h"

#include "DLPObjectContext.h"
#include "GWCategory.h"
#include "GWContact.h"
#include "GWNote.h"
#include "GWTask.h"
#include "GWTimeblock.h"
#include "GWUser+ZVBR.h"
#include "GWUser.h"
#include "MCUserDefaults.h"
#include "ZVBRDefaults.h"
#include "ZVBRFeature.h"
#include "ZVBRTimedActivity.h"

namespace {

class ActivityFiguresTest : public PartiesFixture
{
protected:
    void SetUp() override
    {
        PartiesFixture::SetUp();
        // Without these defaults tasks and timeblocks would not be taken as timed activities.
        EXPECT_TRUE(ZVBRDefaults::sharedDefaults()->setAllowTasksAsTimedActivities(true));
        EXPECT_TRUE(ZVBRDefaults::sharedDefaults()->setAllowTimeblocksAsTimedActivities(true));
        worker = user("Worker");
        helper = user("Helper");
    }

    std::shared_ptr<GWUser> user(const char *name)
    {
        auto made = context().create<GWUser>(QStringLiteral("User"));
        made->setName(QString::fromLatin1(name));
        made->setActive(true);
        // Rights are kept per person: a user without one would stand for all users.
        auto person = context().create<GWContact>(QStringLiteral("Contact"));
        person->setName(QString::fromLatin1(name));
        made->setContact(person);
        save();
        return made;
    }

    // Makes and saves an appointment owned by the worker that lasts the given seconds from a fixed
    // UTC start, so its quantity depends only on the length.
    std::shared_ptr<GWTimeblock> appointment(qint64 seconds)
    {
        auto made = context().create<GWTimeblock>(QStringLiteral("Timeblock"));
        const QDateTime start(QDate(2024, 5, 1), QTime(9, 0), Qt::UTC);
        made->setStartDate(start);
        made->setEndDate(start.addSecs(seconds));
        made->setOwner(worker);
        save();
        return made;
    }

    std::shared_ptr<GWUser> worker;
    std::shared_ptr<GWUser> helper;
};

} // namespace

// Hours count each begun quarter hour: 901 seconds is just over one quarter, so two quarters, 0.5;
// 3660 seconds is 4.07 quarters, so five, 1.25. Zero and negative lengths count nothing.
TEST_F(ActivityFiguresTest, HoursCountEveryQuarterHourBegun)
{
    const struct
    {
        qint64 seconds;
        const char *hours;
    } cases[] = {
        {0, "0"},
        {-60, "0"},
        {1, "0.25"},
        {899, "0.25"},
        {900, "0.25"},
        {901, "0.5"},
        {3000, "1"}, // 50 minutes
        {3660, "1.25"}, // 61 minutes
        {29520000, "8200"},
        // A float would lose this last second and count 8200 hours.
        {29520001, "8200.25"},
        {360000001, "100000.25"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ZVBRTimedActivity::hoursInQuarterHoursForSeconds(c.seconds), dec(c.hours))
            << c.seconds;
        // The same length on a task must give the same quantity as the helper function.
        auto task = context().create<GWTask>(QStringLiteral("Task"));
        task->setDurationSeconds(c.seconds);
        task->setAssignedTo(worker);
        save();
        EXPECT_EQ(ZVBRTimedActivity::initWithModel(task)->quantity(), dec(c.hours))
            << c.seconds << " on a task";
    }
    // An appointment's quantity is shown as hours and minutes: 3660 seconds is five quarters,
    // 1:15.
    EXPECT_EQ(ZVBRTimedActivity::initWithModel(appointment(3660))->quantityString(), "1:15");
}

TEST_F(ActivityFiguresTest, RatesAreKeptPerUserAndCategory)
{
    const auto billable = db->billableCategory.get();
    // A user with no stored rate reads a cost rate of zero but no category charge rate at all.
    EXPECT_EQ(zvbrHourlyCostRate(*worker), Decimal(0)) << "no entry reads as zero";
    EXPECT_FALSE(zvbrHourlyChargeRateForCategory(*worker, billable));

    EXPECT_TRUE(setZvbrHourlyCostRate(*worker, dec("40")));
    EXPECT_TRUE(setZvbrDefaultHourlyChargeRate(*worker, dec("100")));
    EXPECT_TRUE(setZvbrHourlyChargeRateForCategory(*worker, dec("120"), billable));
    EXPECT_TRUE(setZvbrHourlyChargeRateForCategory(*worker, dec("90"), db->retiredCategory.get()));
    EXPECT_TRUE(setZvbrDefaultHourlyChargeRate(*helper, dec("80")));
    // A null category stores nothing and reports failure, so the helper has no category rates.
    EXPECT_FALSE(setZvbrHourlyChargeRateForCategory(*helper, dec("1"), nullptr)) << "no category: nothing stored";

    EXPECT_EQ(zvbrHourlyCostRate(*worker), Decimal(40));
    EXPECT_EQ(zvbrDefaultHourlyChargeRate(*worker), Decimal(100));
    EXPECT_EQ(zvbrHourlyChargeRateForCategory(*worker, billable), Decimal(120))
        << "the second category kept the first";
    EXPECT_EQ(zvbrHourlyChargeRateForCategory(*worker, db->retiredCategory.get()), Decimal(90));
    EXPECT_EQ(zvbrDefaultHourlyChargeRate(*helper), Decimal(80));
    EXPECT_FALSE(zvbrHourlyChargeRateForCategory(*helper, billable));
    EXPECT_FALSE(zvbrHourlyChargeRateForCategory(*worker, nullptr));

    const QVariantMap table = defaults().dictionaryForKey("ZVBRTimedActivityRateData");
    // The rate table holds one map per user, keyed by user ID, with category rates in its own map;
    // here two users, and two categories for the worker.
    EXPECT_EQ(table.size(), 2);
    const QVariantMap workerRates
        = table.value(QString::number(worker->userID().toLongLong())).toMap();
    EXPECT_EQ(workerRates.value("categoryData").toMap().size(), 2);

    // Passing no value removes that category's rate.
    EXPECT_TRUE(setZvbrHourlyChargeRateForCategory(*worker, std::nullopt, billable));
    EXPECT_FALSE(zvbrHourlyChargeRateForCategory(*worker, billable));
    EXPECT_EQ(zvbrDefaultHourlyChargeRate(*helper), Decimal(80)) << "other users untouched";
}

TEST_F(ActivityFiguresTest, TaskIsPricedByItsAssigneesCategoryRateElseTheDefault)
{
    EXPECT_TRUE(setZvbrHourlyCostRate(*worker, dec("40")));
    EXPECT_TRUE(setZvbrDefaultHourlyChargeRate(*worker, dec("100")));
    auto task = context().create<GWTask>(QStringLiteral("Task"));
    // 5400 seconds is 1.5 hours; with no category rate the default charge of 100 gives 150.
    task->setDurationSeconds(5400);
    task->setAssignedTo(worker);
    task->setCategory(db->billableCategory);
    save();

    auto activity = ZVBRTimedActivity::initWithModel(task);
    EXPECT_EQ(activity->worker(), worker);
    EXPECT_EQ(*activity->costRate(), Decimal(40));
    EXPECT_EQ(*activity->price(), Decimal(100)) << "no category rate set";
    EXPECT_EQ(*activity->total(), Decimal(150));
    EXPECT_TRUE(setZvbrHourlyChargeRateForCategory(*worker, dec("120.333"), db->billableCategory.get()));
    EXPECT_EQ(*activity->price(), dec("120.333"));
    // 120.333 times 1.5 is 180.4995, rounded to cents 180.50.
    EXPECT_EQ(*activity->total(), dec("180.5")) << "rounded to cents";

    auto unassigned = context().create<GWTask>(QStringLiteral("Task"));
    unassigned->setDurationSeconds(900);
    // With no assignee there is no one to take rates from, so cost, price and total are all absent
    // rather than zero.
    unassigned->setAssignedTo(nullptr);
    save();
    auto none = ZVBRTimedActivity::initWithModel(unassigned);
    EXPECT_FALSE(none->costRate());
    EXPECT_FALSE(none->price());
    EXPECT_FALSE(none->total());
}

TEST_F(ActivityFiguresTest, AppointmentSumsItsPendingAndAcceptedAttendees)
{
    EXPECT_TRUE(setZvbrDefaultHourlyChargeRate(*worker, dec("100")));
    EXPECT_TRUE(setZvbrHourlyCostRate(*worker, dec("50")));
    EXPECT_TRUE(setZvbrDefaultHourlyChargeRate(*helper, dec("80")));
    EXPECT_TRUE(setZvbrHourlyCostRate(*helper, dec("30")));
    auto declined = user("Declined");
    EXPECT_TRUE(setZvbrDefaultHourlyChargeRate(*declined, dec("1000")));

    auto meeting = appointment(5400);
    // Without attendees the price is zero, not absent: the owner's rates are not used.
    EXPECT_EQ(*ZVBRTimedActivity::initWithModel(meeting)->price(), Decimal(0))
        << "the owner is no attendee";
    meeting->addMeetingAttendee(worker, GWTimeblock::Accepted);
    meeting->addMeetingAttendee(helper, GWTimeblock::Pending);
    // Accepted and pending attendees add their rates; the declined one's charge of 1000 is left
    // out, so price is 100 plus 80 and cost 50 plus 30.
    meeting->addMeetingAttendee(declined, GWTimeblock::Declined);
    save();
    auto activity = ZVBRTimedActivity::initWithModel(meeting);
    // The total is the summed price of 180 times 1.5 hours, 270.
    EXPECT_EQ(*activity->price(), Decimal(180));
    EXPECT_EQ(*activity->costRate(), Decimal(80));
    EXPECT_EQ(*activity->total(), Decimal(270));
    EXPECT_EQ(activity->worker(), worker);
}

TEST_F(ActivityFiguresTest, NonBillableActivitiesArePricedAtZero)
{
    EXPECT_TRUE(setZvbrDefaultHourlyChargeRate(*worker, dec("100")));
    auto task = context().create<GWTask>(QStringLiteral("Task"));
    task->setDurationSeconds(3600);
    task->setAssignedTo(worker);
    save();
    auto activity = ZVBRTimedActivity::initWithModel(task);
    // The billing status set on the activity overrides the assignee's charge rate of 100.
    activity->setBillingStatus(ZVBRTimedActivity::NonBillable);
    EXPECT_EQ(*activity->price(), Decimal(0));
    EXPECT_EQ(*activity->total(), Decimal(0));
}

TEST_F(ActivityFiguresTest, TimeAndBudgetFiguresComeFromItsValues)
{
    setTimeAndBudgetPresent(true);
    auto meeting = appointment(60);
    // With Time & Budget values, quantity comes from the recorded man-hour seconds, 5400 or 1.5
    // hours, not from the 60-second length; the price is the charge over the hours, 150 over 1.5,
    // and the cost 90 over 1.5.
    meeting->setCustomValueForKey(5400, QStringLiteral("iotbManHourSeconds"));
    meeting->setCustomValueForKey(150, QStringLiteral("iotbCharge"));
    meeting->setCustomValueForKey(90, QStringLiteral("iotbCost"));
    meeting->setCustomValueForKey(true, QStringLiteral("iotbIsBillable"));
    auto activity = ZVBRTimedActivity::initWithModel(meeting);
    EXPECT_EQ(activity->quantity(), dec("1.5"));
    EXPECT_EQ(*activity->price(), Decimal(100));
    EXPECT_EQ(*activity->costRate(), Decimal(60));
    EXPECT_EQ(*activity->total(), Decimal(150));

    meeting->setCustomValueForKey(QVariant(), QStringLiteral("iotbManHourSeconds"));
    EXPECT_EQ(*activity->price(), Decimal(150)) << "no time recorded: the whole charge";

    // The fixture's expense note counts as one unit, so its price and cost rate both equal its
    // total.
    auto expense = ZVBRTimedActivity::initWithModel(db->expenseNote);
    EXPECT_EQ(expense->quantity(), Decimal(1));
    EXPECT_EQ(expense->quantityString(), "1");
    EXPECT_EQ(expense->statusString(), "Expense");
    EXPECT_EQ(*expense->price(), *expense->total());
    EXPECT_EQ(*expense->costRate(), *expense->total());
}

TEST_F(ActivityFiguresTest, GatheringListsTasksAppointmentsAndExpensesByDate)
{
    const QDateTime day(QDate(2024, 6, 10), QTime(12, 0), Qt::UTC);
    auto early = context().create<GWTask>(QStringLiteral("Task"));
    early->setCompleteDate(day.addDays(-3));
    auto late = context().create<GWTimeblock>(QStringLiteral("Timeblock"));
    late->setStartDate(day.addDays(2));
    late->setEndDate(day.addDays(2).addSecs(3600));
    save();

    // Only the task completed three days before and the appointment two days after lie in this
    // range; no fixture activity does.
    const auto within
        = ZVBRTimedActivity::timedActivitiesFromStartDate(day.addDays(-4), day.addDays(3));
    QList<DLPObjectPtr> models;
    for (const auto &activity : within)
        models << activity->model();
    EXPECT_EQ(models, (QList<DLPObjectPtr> {early, late}));
    const auto all = ZVBRTimedActivity::timedActivities();
    EXPECT_TRUE(all.size() >= 3);
    // The full list is expected in ascending date order.
    for (int i = 1; i < all.size(); ++i)
        EXPECT_LE(all[i - 1]->date(), all[i]->date());
    // An empty start date sets no lower bound, so every activity up to the end date is listed.
    EXPECT_EQ(ZVBRTimedActivity::timedActivitiesFromStartDate({}, day).size(), all.size());

    setTimeAndBudgetPresent(true);
    int expenses = 0;
    for (const auto &activity : ZVBRTimedActivity::timedActivities())
        expenses += activity->model() == db->expenseNote;
    EXPECT_EQ(expenses, 1) << "expense notes count with Time & Budget";
}

TEST_F(ActivityFiguresTest, RightsAreRestrictionFeaturesOfTheUser)
{
    // A new user has every right until a restriction feature is set for them.
    EXPECT_TRUE(zvbrIsAllowedToViewReports(worker));
    EXPECT_TRUE(zvbrIsAllowedToViewCosts(worker));
    EXPECT_TRUE(zvbrIsAllowedToEditProducts(worker));

    ASSERT_TRUE(setZvbrIsAllowedToViewReports(worker, false));
    EXPECT_FALSE(zvbrIsAllowedToViewReports(worker));
    EXPECT_TRUE(zvbrIsAllowedToViewReports(helper)) << "per user";

    ASSERT_TRUE(setZvbrIsAllowedToViewCosts(worker, false));
    ASSERT_TRUE(setZvbrIsAllowedToEditProducts(worker, true));
    // Editing products needs the right to view costs; with costs restricted the stored permission
    // to edit does not count.
    EXPECT_FALSE(zvbrIsAllowedToEditProducts(worker)) << "costs restricted";
    ASSERT_TRUE(setZvbrIsAllowedToViewCosts(worker, true));
    EXPECT_TRUE(zvbrIsAllowedToEditProducts(worker));
    ASSERT_TRUE(setZvbrIsAllowedToEditProducts(worker, false));
    EXPECT_FALSE(zvbrIsAllowedToEditProducts(worker));

    // A restriction active for all users applies even to a user who has none of their own.
    ASSERT_TRUE(ZVBRFeature::featureForID("ZVBR_Restriction.Reports")->setActiveForAllUsers(true));
    EXPECT_FALSE(zvbrIsAllowedToViewReports(helper)) << "the all-users setting";
}

// A task completed on a day, and an expense note dated a day, are stored as that day: the
// activity period of that day lists them in every zone, the days either side do not.
TEST_F(ActivityFiguresTest, AnActivityStoredAsADayIsListedInThatDaysPeriodInEveryZone)
{
    const QDate day(2026, 12, 16);
    auto task = context().create<GWTask>(QStringLiteral("Task"));
    task->setName(QStringLiteral("Fitting"));
    task->setCompleteDate(CalendarDay::storedDate(day));
    auto note = context().create<GWNote>(QStringLiteral("Note"));
    note->setName(QStringLiteral("Glue"));
    note->setCustomValueForKey(QVariantMap {{QStringLiteral("charge"), QVariant::fromValue(Decimal(12))},
                                            {QStringLiteral("invoiceDate"), CalendarDay::storedDate(day)}},
                               QStringLiteral("iotbExpense"));
    save();
    setTimeAndBudgetPresent(true);

    const auto listed = [&](const QDate &first, const QDate &last) {
        QStringList names;
        for (const auto &activity : ZVBRTimedActivity::timedActivitiesFromStartDate(CalendarDay::startOf(first),
                                                                                    CalendarDay::endOf(last)))
            if (activity->model() == task || activity->model() == note)
                names << activity->model()->valueForKey(QStringLiteral("name")).toString();
        names.sort();
        return names;
    };
    // The zones reach from far west to far east of UTC, so a day stored as a moment could fall on
    // a neighbouring day in some of them.
    for (const char *zone : {"UTC", "Europe/Berlin", "America/New_York", "Pacific/Auckland", "Pacific/Kiritimati",
                             "Pacific/Apia", "Pacific/Pago_Pago", "Etc/GMT+12"}) {
        SCOPED_TRACE(zone);
        const TestSupport::ScopedTimeZone inZone(zone);
        EXPECT_EQ(listed(day, day), (QStringList {QStringLiteral("Fitting"), QStringLiteral("Glue")}));
        // The days on either side must list neither record, while a three-day period lists both.
        EXPECT_EQ(listed(day.addDays(-1), day.addDays(-1)), QStringList());
        EXPECT_EQ(listed(day.addDays(1), day.addDays(1)), QStringList());
        EXPECT_EQ(listed(day.addDays(-1), day.addDays(1)).size(), 2);
    }
}
