/*
 * Checks the objective that pairs a project with its opportunity: which records can make one,
 * which project an opportunity picks, and how per-job settings are kept. Settings such as
 * currency, client order number, parties, location and warehouse live in the user defaults
 * dictionary under ZVBROpportunityDataKey, one entry per opportunity keyed by its primary key.
 * Reading some settings stores a default. Reading or writing a setting of a project that lacks an
 * opportunity first makes and saves one, and other objectives of that project then use it. Later
 * tests cover linked contacts, activities gathered from both records, and retainers.
 */
#include "PartiesFixture.h"

#include "CalendarDay.h"
#include "DLPObjectContext.h"
#include "GWContact.h"
#include "GWNote.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWProject.h"
#include "GWTask.h"
#include "GWTimeblock.h"
#include "MCUserDefaults.h"
#include "ZVBRCurrency.h"
#include "ZVBRDefaults.h"
#include "ZVBRLocation.h"
#include "ZVBRObjective.h"
#include "ZVBRRetainerPayment.h"
#include "ZVBRTimedActivity.h"
#include "ZVBRWarehouse.h"

namespace {

class ObjectiveTest : public PartiesFixture
{
protected:
    // Returns the stored map for one opportunity, keyed by its primary key as a decimal string.
    // When no entry exists, toMap yields an empty map, so contains() checks read as absent.
    QVariantMap storedEntry(const GWOpportunity &opportunity) const
    {
        return defaults()
            .dictionaryForKey(QString::fromLatin1(ZVBROpportunityDataKey))
            .value(QString::number(opportunity.primaryKey()))
            .toMap();
    }

    // A saved project with only a name and no opportunity, the case in which settings must make an
    // opportunity.
    std::shared_ptr<GWProject> projectWithoutOpportunity(const QString &name)
    {
        auto project = context().create<GWProject>(QStringLiteral("Project"));
        project->setName(name);
        save();
        return project;
    }

    // Switches supplier orders and stock control together, supplier orders first, and stops the
    // test if either setter fails.
    void enableStockControl(bool on)
    {
        ASSERT_TRUE(plugin->setSupplierOrdersEnabled(on));
        ASSERT_TRUE(plugin->setStockControlEnabled(on));
    }
};

// Reads "name" through key-value coding, so one helper serves contacts, organisations and other
// records alike.
QStringList names(const QList<std::shared_ptr<DLPObject>> &records)
{
    QStringList list;
    for (const auto &r : records)
        list << r->valueForKey(QStringLiteral("name")).toString();
    return list;
}

} // namespace

TEST_F(ObjectiveTest, ObjectiveForObjectTakesProjectsAndOpportunitiesOnly)
{
    const struct
    {
        const char *name;
        std::shared_ptr<DLPObject> record;
        bool made;
    } cases[] = {{"project", db->project, true}, {"opportunity", db->opportunity, true},
                 {"person", db->person, false},  {"organisation", db->organization, false},
                 {"none", nullptr, false}};
    // Only projects and opportunities give objectives; people, organisations and null give none.
    for (const auto &c : cases)
        EXPECT_EQ(bool(ZVBRObjective::objectiveForObject(c.record)), c.made) << c.name;

    // From a project, the objective reaches the sample opportunity too, while name, status and
    // model come from the project.
    const auto fromProject = ZVBRObjective::objectiveForObject(db->project);
    EXPECT_EQ(fromProject->project(), db->project);
    EXPECT_EQ(fromProject->opportunity(), db->opportunity);
    EXPECT_EQ(fromProject->model(), db->project);
    EXPECT_EQ(fromProject->name(), "Kitchen refit works");
    EXPECT_EQ(fromProject->statusString(), "In Progress");
}

TEST_F(ObjectiveTest, OpportunityWithSeveralProjectsTakesTheLast)
{
    // Adding a second project to the sample opportunity; the objective built from the opportunity
    // is expected to take the project added last.
    auto second = context().create<GWProject>(QStringLiteral("Project"));
    second->setName(QStringLiteral("Second stage"));
    db->opportunity->addToProjects(second);
    save();
    const auto objective = ZVBRObjective::initForOpportunity(db->opportunity);
    EXPECT_EQ(objective->project(), second);

    // With no project, the opportunity is the model and its own status ("Open") is reported. Null
    // input to either constructor gives no objective.
    auto bare = context().create<GWOpportunity>(QStringLiteral("Opportunity"));
    bare->setName(QStringLiteral("Bathroom"));
    save();
    const auto alone = ZVBRObjective::initForOpportunity(bare);
    EXPECT_FALSE(alone->project());
    EXPECT_EQ(alone->model(), bare);
    EXPECT_EQ(alone->statusString(), "Open");
    EXPECT_FALSE(ZVBRObjective::initForOpportunity(nullptr));
    EXPECT_FALSE(ZVBRObjective::initForProject(nullptr));
}

TEST_F(ObjectiveTest, AllObjectivesListsProjectsWithAnOpportunityOnlyThroughIt)
{
    // A project with an opportunity appears once, through that opportunity. The bare project is
    // listed under its own name after it.
    projectWithoutOpportunity(QStringLiteral("Fence"));
    const auto all = ZVBRObjective::allObjectives();
    QStringList list;
    for (const auto &objective : all)
        list << objective->name();
    EXPECT_EQ(list, QStringList({"Kitchen refit works", "Fence"}));
}

TEST_F(ObjectiveTest, ReadingCurrencyStoresThePrimaryCodeButClientOrderNumberStoresNothing)
{
    auto objective = ZVBRObjective::initForOpportunity(db->opportunity);
    // Reading the client order number stores nothing, while reading the currency code stores the
    // primary code "AUD" as salesCurrencyCode.
    EXPECT_EQ(objective->clientOrderNumber(), "");
    EXPECT_FALSE(storedEntry(*db->opportunity).contains("clientOrderNumber"));
    EXPECT_EQ(objective->currencyCode(), "AUD");
    EXPECT_EQ(storedEntry(*db->opportunity).value("salesCurrencyCode"), "AUD");
    EXPECT_EQ(objective->currency()->currencyCode(), "AUD");

    // USD is added at rate 0.65 and chosen as the currency. A new objective built from the project
    // then reads both settings, so they live in the shared entry, not in the objective.
    addCurrency("USD", "0.65");
    ASSERT_TRUE(objective->setCurrency(ZVBRCurrency::currencyWithCode(QStringLiteral("USD")).get()));
    ASSERT_TRUE(objective->setClientOrderNumber(QStringLiteral("PO-77")));
    // A second objective over the same job sees the same settings.
    auto other = ZVBRObjective::initForProject(db->project);
    EXPECT_EQ(other->currencyCode(), "USD");
    EXPECT_EQ(other->clientOrderNumber(), "PO-77");
    EXPECT_EQ(zvbrClientOrderNumber(*db->opportunity), "PO-77");
}

TEST_F(ObjectiveTest, SettingsOfAProjectWithoutOpportunityCreateOne)
{
    auto project = projectWithoutOpportunity(QStringLiteral("Fence"));
    auto objective = ZVBRObjective::initForProject(project);
    EXPECT_EQ(objective->name(), "Fence") << "naming needs no opportunity";
    // Before any setting is read, the project still has no opportunity.
    EXPECT_FALSE(objective->project()->opportunity());

    // This first setting read makes the opportunity: saved, named after the project, won, at
    // probability 100, starting on the fixture clock's day, with its entry keyed by the new ID.
    // The count of 2 is the sample's plus this one.
    EXPECT_EQ(objective->currencyCode(), "AUD");
    const auto opportunity = project->opportunity();
    ASSERT_TRUE(opportunity);
    EXPECT_TRUE(opportunity->hasPrimaryKey()) << "saved";
    EXPECT_EQ(opportunity->name(), "Opportunity for Fence");
    EXPECT_EQ(opportunity->opportunityStateType(), GWOpportunity::Won);
    EXPECT_EQ(opportunity->probability(), Decimal(100));
    EXPECT_EQ(opportunity->startDate(), CalendarDay::storedDay(clock.now())) << "today";
    EXPECT_EQ(storedEntry(*opportunity).value("salesCurrencyCode"), "AUD") << "keyed by the new ID";
    EXPECT_EQ(context().objects<GWOpportunity>(QStringLiteral("Opportunity")).size(), 2) << "exactly one made";
    // A further settings read, locationID, must reuse that opportunity rather than make another.
    objective->locationID();
    EXPECT_EQ(context().objects<GWOpportunity>(QStringLiteral("Opportunity")).size(), 2);
}

// Two screens of one project (its tab and a list, say) each hold an objective made before
// the project had an opportunity: the one that needs it first makes it, the other takes it,
// and what either stores stays with the project.
TEST_F(ObjectiveTest, ObjectivesOfOneProjectShareTheOpportunityTheFirstMakes)
{
    auto project = projectWithoutOpportunity(QStringLiteral("Fence"));
    auto tab = ZVBRObjective::initForProject(project);
    auto list = ZVBRObjective::initForProject(project);
    // The tab's read makes the opportunity. The list objective, built earlier, then writes through
    // that same one, and the tab reads the list's value back.
    EXPECT_EQ(tab->currencyCode(), "AUD");
    const auto made = project->opportunity();
    ASSERT_TRUE(made);
    ASSERT_TRUE(list->setClientOrderNumber(QStringLiteral("PO-9")));
    EXPECT_EQ(list->opportunity(), made);
    EXPECT_EQ(project->opportunity(), made) << "the project keeps the opportunity made first";
    EXPECT_EQ(tab->clientOrderNumber(), "PO-9");
    EXPECT_EQ(context().objects<GWOpportunity>(QStringLiteral("Opportunity")).size(), 2) << "exactly one made";
}

TEST_F(ObjectiveTest, CreateProjectIfNeededMakesOneLinkedToTheOpportunity)
{
    // A bare opportunity linked to the person is turned into a project: saved, named after the
    // opportunity, marking it won and carrying over its linked contacts. A second call returns the
    // same project, and the objective's model becomes that project.
    auto bare = context().create<GWOpportunity>(QStringLiteral("Opportunity"));
    bare->setName(QStringLiteral("Deck"));
    context().linkObject(bare, db->person);
    save();
    auto objective = ZVBRObjective::initForOpportunity(bare);
    const auto project = objective->createProjectIfNeeded();
    ASSERT_TRUE(project);
    EXPECT_TRUE(project->hasPrimaryKey());
    EXPECT_EQ(project->name(), "Deck");
    EXPECT_EQ(project->opportunity(), bare);
    EXPECT_EQ(bare->opportunityStateType(), GWOpportunity::Won);
    EXPECT_EQ(names(zvbrLinkedContacts(*bare)), names({db->person}));
    EXPECT_EQ(project->contacts(), QList<std::shared_ptr<GWContact>>({db->person}));
    EXPECT_EQ(objective->createProjectIfNeeded(), project) << "only once";
    EXPECT_EQ(objective->model(), project);
}

TEST_F(ObjectiveTest, PartiesAreStoredByReferenceAndRemovedByNone)
{
    auto objective = ZVBRObjective::initForOpportunity(db->opportunity);
    // Parties are stored as string reference identifiers; an unset party reads as none. Setting
    // null removes the stored key entirely rather than storing an empty value.
    objective->setPrimaryContact(db->person);
    objective->setBillingContact(db->organization);
    EXPECT_EQ(objective->primaryContact(), db->person);
    EXPECT_EQ(objective->billingContact(), db->organization);
    EXPECT_FALSE(objective->shippingContact());
    EXPECT_EQ(storedEntry(*db->opportunity).value("primaryContactStringReferenceIdentifier"),
              db->person->stringReferenceIdentifier());

    objective->setPrimaryContact(nullptr);
    EXPECT_FALSE(storedEntry(*db->opportunity).contains("primaryContactStringReferenceIdentifier"));

    // A party deleted since reads as none.
    context().deleteObject(db->organization, true);
    save();
    EXPECT_FALSE(objective->billingContact());
}

TEST_F(ObjectiveTest, LocationAndWarehouseDefaultsAreStoredOnFirstRead)
{
    auto objective = ZVBRObjective::initForOpportunity(db->opportunity);
    // The first location read picks "Untitled Location" and stores its ID in the entry.
    const auto location = objective->location();
    ASSERT_TRUE(location);
    EXPECT_EQ(location->name(), "Untitled Location");
    EXPECT_EQ(storedEntry(*db->opportunity).value("locationID").toLongLong(), *location->locationID());

    EXPECT_FALSE(objective->warehouseID()) << "stock control off";
    // With stock control off, setWarehouseID(7) reports success yet stores nothing, and no
    // warehouse is returned.
    ASSERT_TRUE(objective->setWarehouseID(7));
    EXPECT_FALSE(storedEntry(*db->opportunity).contains("warehouseID")) << "the setter changes nothing";
    EXPECT_FALSE(objective->warehouse());

    enableStockControl(true);
    // Once stock control is on, the first warehouse read stores the default warehouse's ID (1).
    // Setting nullopt removes the key.
    const auto warehouse = objective->warehouse();
    ASSERT_TRUE(warehouse);
    EXPECT_EQ(warehouse->name(), "Default Warehouse");
    EXPECT_EQ(storedEntry(*db->opportunity).value("warehouseID").toLongLong(), 1);
    ASSERT_TRUE(objective->setWarehouseID(std::nullopt));
    EXPECT_FALSE(storedEntry(*db->opportunity).contains("warehouseID"));
}

TEST_F(ObjectiveTest, NoActiveLocationLeavesTheKeyAbsent)
{
    auto objective = ZVBRObjective::initForOpportunity(db->opportunity);
    // With every location deactivated and saved, no location is chosen, so no locationID key is
    // written.
    for (const auto &location : ZVBRLocation::allLocations()) {
        location->setActive(false);
        EXPECT_TRUE(location->saveChanges());
    }
    EXPECT_FALSE(objective->locationID());
    EXPECT_FALSE(objective->location());
    EXPECT_FALSE(storedEntry(*db->opportunity).contains("locationID"));
}

TEST_F(ObjectiveTest, LinkedContactsListEachRecordOnceByName)
{
    // Linking the organisation to the project as well: the objective lists each contact once,
    // sorted by name.
    context().linkObject(db->project, db->organization);
    save();
    const auto objective = ZVBRObjective::initForProject(db->project);
    EXPECT_EQ(names(objective->linkedContacts()), QStringList({"Grace Hopper", "Hopper Widgets Ltd"}));
}

TEST_F(ObjectiveTest, ActivitiesGatherTheOpportunitysAndTheProjects)
{
    // Both switches let tasks and timeblocks count as timed activities. The sample task, now
    // linked to the project too, is counted only once.
    EXPECT_TRUE(ZVBRDefaults::sharedDefaults()->setAllowTasksAsTimedActivities(true));
    EXPECT_TRUE(ZVBRDefaults::sharedDefaults()->setAllowTimeblocksAsTimedActivities(true));
    // A task linked to both halves of the job is listed once.
    context().linkObject(db->task, db->project);
    auto early = context().create<GWTask>(QStringLiteral("Task"));
    early->setName(QStringLiteral("Order tiles"));
    // The extra task's completion date is earlier than the others, and it heads the timed
    // activities list.
    early->setCompleteDate(QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC));
    context().linkObject(early, db->project);
    save();

    const auto objective = ZVBRObjective::initForOpportunity(db->opportunity);
    EXPECT_EQ(objective->tasks().size(), 2);
    EXPECT_EQ(objective->timeblocks().size(), 1);
    EXPECT_TRUE(objective->expenseNotes().isEmpty()) << "no Time & Budget plug-in";

    QStringList order;
    for (const auto &activity : objective->timedActivities())
        order << activity->name();
    EXPECT_EQ(order, QStringList({"Order tiles", "Measure the kitchen", "Site visit"}));

    // Marking the sample task billed drops it from the unbilled list, leaving the other task and
    // the timeblock.
    ZVBRTimedActivity::initWithModel(db->task)->setBillingStatus(ZVBRTimedActivity::Billed);
    QStringList unbilled;
    for (const auto &activity : objective->unbilledActivities())
        unbilled << activity->name();
    EXPECT_EQ(unbilled, QStringList({"Order tiles", "Site visit"}));

    // With the plug-in presence flag on, one expense note appears and the timed activities grow to
    // four, so notes are counted among them.
    setTimeAndBudgetPresent(true);
    EXPECT_EQ(objective->expenseNotes().size(), 1);
    EXPECT_EQ(objective->timedActivities().size(), 4);
}

TEST_F(ObjectiveTest, RetainersComeFromTheProject)
{
    // A retainer for the person on the sample project is reached through the project. A bare
    // opportunity with no project has none.
    auto retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(db->person, db->project);
    ASSERT_TRUE(retainer);
    EXPECT_EQ(ZVBRObjective::initForProject(db->project)->retainerPayments().size(), 1);
    auto bare = context().create<GWOpportunity>(QStringLiteral("Opportunity"));
    save();
    EXPECT_TRUE(ZVBRObjective::initForOpportunity(bare)->retainerPayments().isEmpty());
}
