/*
 * Checks which records ZVBRTimedActivity::initWithModel accepts as timed activities and what it
 * reports for them. Acceptance depends on the kind of record, its status code, the stored status
 * of its category and the two allow settings; a helper writes those settings through the shared
 * defaults before each check. Once the sibling plug-in is marked present, the settings stop
 * applying. Billing status lives in a connector-map row on the record, which is created when the
 * status is first set and found again by a later initWithModel.
 */
#include "PartiesFixture.h"

#include "DLPObjectContext.h"
#include "GWCategory+ZVBR.h"
#include "GWCategory.h"
#include "GWConnectorMap+ZVKF.h"
#include "GWConnectorMap.h"
#include "GWNote.h"
#include "GWOpportunity.h"
#include "GWTask.h"
#include "GWTimeblock.h"
#include "ZVBRDefaults.h"
#include "ZVBRTimedActivity.h"

namespace {

class TimedActivityTest : public PartiesFixture
{
protected:
    // Writes both settings every time, so no case inherits a value from an earlier one; a failed
    // assertion here returns only from this helper and does not end the test.
    void allow(bool tasks, bool timeblocks)
    {
        ZVBRDefaults *defaults = ZVBRDefaults::sharedDefaults();
        ASSERT_TRUE(defaults);
        EXPECT_TRUE(defaults->setAllowTasksAsTimedActivities(tasks));
        EXPECT_TRUE(defaults->setAllowTimeblocksAsTimedActivities(timeblocks));
    }
};

} // namespace

TEST_F(TimedActivityTest, RecordsThatDoNotCountAreRefused)
{
    allow(true, true);
    auto plainNote = context().create<GWNote>(QStringLiteral("Note"));
    auto cancelled = context().create<GWTimeblock>(QStringLiteral("Timeblock"));
    cancelled->setStatusCode(3);
    auto missed = context().create<GWTimeblock>(QStringLiteral("Timeblock"));
    missed->setStatusCode(5);
    auto done = context().create<GWTimeblock>(QStringLiteral("Timeblock"));
    done->setStatusCode(2);
    auto retired = context().create<GWTask>(QStringLiteral("Task"));
    retired->setCategory(db->retiredCategory);
    auto plainTask = context().create<GWTask>(QStringLiteral("Task"));
    save();

    const struct
    {
        const char *name;
        std::shared_ptr<DLPObject> record;
        bool accepted;
    } cases[] = {
        {"none", nullptr, false},
        {"an opportunity", db->opportunity, false},
        {"a note without expense", plainNote, false},
        {"an expense note without Time & Budget", db->expenseNote, true},
        {"a cancelled appointment", cancelled, false},
        {"a missed appointment", missed, false},
        {"a done appointment", done, true},
        {"a task of an inactive category", retired, false},
        {"a task without category", plainTask, true},
        {"a task of a billable category", db->task, true},
    };
    // A null result means the record was refused, so the returned pointer's truth value is
    // compared with the expectation.
    for (const auto &c : cases)
        EXPECT_EQ(bool(ZVBRTimedActivity::initWithModel(c.record)), c.accepted) << c.name;
}

TEST_F(TimedActivityTest, SettingsDecideWhetherTasksAndAppointmentsCount)
{
    const struct
    {
        bool tasks, timeblocks;
        bool taskCounts, appointmentCounts;
    } cases[] = {{false, false, false, false}, {true, false, true, false}, {false, true, false, true}, {true, true, true, true}};
    for (const auto &c : cases) {
        allow(c.tasks, c.timeblocks);
        EXPECT_EQ(bool(ZVBRTimedActivity::initWithModel(db->task)), c.taskCounts) << c.tasks << c.timeblocks;
        EXPECT_EQ(bool(ZVBRTimedActivity::initWithModel(db->appointment)), c.appointmentCounts) << c.tasks << c.timeblocks;
    }
}

TEST_F(TimedActivityTest, CategoryStatusHidesOrBillsItsActivities)
{
    allow(true, true);
    const struct
    {
        const char *name;
        std::optional<unsigned> status;
        bool visible;
        unsigned billingStatus;
    } cases[] = {
        {"no status kept: billable", std::nullopt, true, ZVBRTimedActivity::Unbilled},
        {"status 0 hides", 0u, false, 0},
        {"status 1: shown, not billable", 1u, true, ZVBRTimedActivity::NonBillable},
        {"status 2: shown, not billable", 2u, true, ZVBRTimedActivity::NonBillable},
        {"status 3: billable", 3u, true, ZVBRTimedActivity::Unbilled},
    };
    for (const auto &c : cases) {
        // A case without a status writes 3, so the first and last cases must give the same result.
        EXPECT_TRUE(setZvbrTimedActivityStatus(*db->billableCategory, c.status.value_or(3)));
        const auto activity = ZVBRTimedActivity::initWithModel(db->task);
        ASSERT_EQ(bool(activity), c.visible) << c.name;
        if (activity) {
            EXPECT_EQ(activity->billingStatus(), c.billingStatus) << c.name;
        }
    }
}

TEST_F(TimedActivityTest, BillingStatusIsStoredInARowOfTheRecord)
{
    allow(true, true);
    auto activity = ZVBRTimedActivity::initWithModel(db->task);
    ASSERT_TRUE(activity);
    EXPECT_FALSE(activity->connectorMap());
    // No row exists until the status is set; setting it adds one of type "TimedActivity" to the
    // task.
    activity->setBillingStatus(ZVBRTimedActivity::Billed);
    save();
    ASSERT_TRUE(activity->connectorMap());
    EXPECT_EQ(activity->connectorMap()->foreignEntityType(), "TimedActivity");
    EXPECT_TRUE(db->task->connectorMaps().contains(activity->connectorMap()));

    // A fresh wrapper reads the same row back, so the status carries over between instances.
    const auto again = ZVBRTimedActivity::initWithModel(db->task);
    EXPECT_EQ(again->billingStatus(), ZVBRTimedActivity::Billed);
    EXPECT_EQ(again->connectorMap(), activity->connectorMap());
}

TEST_F(TimedActivityTest, DateDependsOnTheKindOfRecord)
{
    allow(true, true);
    // Tasks report their completion date, appointments their start date, and the expense note a
    // fixed time the fixture gives it.
    EXPECT_EQ(ZVBRTimedActivity::initWithModel(db->task)->date(), db->task->completeDate());
    EXPECT_EQ(ZVBRTimedActivity::initWithModel(db->appointment)->date(), db->appointment->startDate());
    EXPECT_EQ(ZVBRTimedActivity::initWithModel(db->expenseNote)->date(),
              QDateTime(QDate(2024, 3, 6), QTime(9, 0), Qt::UTC));
}

TEST_F(TimedActivityTest, WithTimeAndBudgetEveryTaskCountsButOnlyMarkedOnesAreBillable)
{
    // With the sibling plug-in present the task is accepted even though both settings are off; a
    // status of Billed reads back as NonBillable until the record's iotbIsBillable custom value is
    // true, after which the same object reports Billed without being set again.
    setTimeAndBudgetPresent(true);
    allow(false, false);
    auto activity = ZVBRTimedActivity::initWithModel(db->task);
    ASSERT_TRUE(activity) << "settings do not apply";
    activity->setBillingStatus(ZVBRTimedActivity::Billed);
    EXPECT_EQ(activity->billingStatus(), ZVBRTimedActivity::NonBillable) << "not marked billable";
    db->task->setCustomValueForKey(true, QStringLiteral("iotbIsBillable"));
    EXPECT_EQ(activity->billingStatus(), ZVBRTimedActivity::Billed);
    // The expense note reports Unbilled without any status being set.
    EXPECT_EQ(ZVBRTimedActivity::initWithModel(db->expenseNote)->billingStatus(), ZVBRTimedActivity::Unbilled);
}
