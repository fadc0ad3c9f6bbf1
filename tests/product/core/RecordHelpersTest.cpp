/*
 * Tests ZVBRLocalHelper record helpers. These cover status texts and numbering keys, and creating
 * projects and opportunities that are linked to a client and to each other. They also cover
 * reusing the created-by keyword, listing a client's objectives and finding supplier organisations
 * through a preference. Other tests import breakpoint buy prices from custom record sets and check
 * that switches and rights are forwarded to the plugin. Before each test the fixture provides a
 * fake clock, a test database with seeded records and a plugin bound to that database. count()
 * counts the rows of an entity in the context.
 */
#include "ProductTestSupport.h"

#include "CalendarDay.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "FakeClock.h"
#include "GWCategory.h"
#include "GWContact.h"
#include "GWCustomRecordSet.h"
#include "GWKeyword.h"
#include "GWNote.h"
#include "GWOpportunity+ZVBR.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWProductService.h"
#include "GWProject.h"
#include "GWTask.h"
#include "GWUser.h"
#include "ScriptedInteraction.h"
#include "TestDatabase.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRProductService.h"

#include <gtest/gtest.h>

namespace {

class RecordHelpersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = makePlugin();
        plugin->setObjectContext(&db.context());
    }
    // Counts rows through the context, so records that a helper created and saved are included.
    qint64 count(const char *entity) { return db.context().resultCountForEntityNamed(QString::fromLatin1(entity)); }
    // Matches the keyword by its exact name, which is the one the helpers attach to the records
    // they create.
    static bool hasCreatedByKeyword(const QList<std::shared_ptr<GWKeyword>> &keywords)
    {
        return std::any_of(keywords.begin(), keywords.end(),
                           [](const auto &k) { return k->name() == QStringLiteral("Created by Vendamo"); });
    }

    // The helpers take their timestamps from this fake clock, so the tests can compare dates with
    // clock.now().
    FakeClock clock;
    TestDatabase db;
    std::unique_ptr<ZVDayliteBidrell> plugin;
};

} // namespace

TEST(RecordHelpers, StatusTextsAndNumberingKeys)
{
    const struct
    {
        qint64 code;
        const char *fulfilment;
        const char *payment;
    } statuses[] = {
        {0, "Unfulfilled", "Unpaid"},      {1, "Part fulfilled", "Part paid"}, {2, "Fulfilled", "Paid"},
        {3, "Not required", "Not required"}, {4, nullptr, nullptr},          {-1, nullptr, nullptr},
    };
    // Codes 0 to 3 have texts. Codes 4 and -1 give a null QString, and the check after the loop
    // confirms that result is null and not just empty.
    for (const auto &s : statuses) {
        EXPECT_EQ(ZVBRLocalHelper::displayStringForStockFulfillmentStatus(s.code),
                  s.fulfilment ? QString::fromLatin1(s.fulfilment) : QString())
            << s.code;
        EXPECT_EQ(ZVBRLocalHelper::displayStringForDocumentPaymentStatus(s.code),
                  s.payment ? QString::fromLatin1(s.payment) : QString())
            << s.code;
    }
    EXPECT_TRUE(ZVBRLocalHelper::displayStringForDocumentPaymentStatus(4).isNull());

    const char *keys[] = {"quote",       "quote",         "invoice",     "proforma", "salesOrder",
                          "supplierOrder", "packingSlip", "orderAcknowledgement", "quote"};
    // Document types 0, 1 and 8 all map to "quote". Types 2 to 7 each have their own key.
    for (int type = 0; type < 9; ++type)
        EXPECT_EQ(ZVBRLocalHelper::numberingPluginKeyForDocumentType(type), QString::fromLatin1(keys[type])) << type;
}

TEST_F(RecordHelpersTest, AProjectWithoutAnOpportunityGetsExactlyOne)
{
    const qint64 opportunities = count("Opportunity");
    // A person with no opportunity gets a new opportunity as well as the project. Both are saved,
    // so the context has no pending changes, and exactly one opportunity row is added.
    auto project = ZVBRLocalHelper::createProjectForClient(db.person, nullptr);
    ASSERT_NE(project, nullptr);
    EXPECT_TRUE(project->hasPrimaryKey());
    EXPECT_FALSE(db.context().hasChanges());
    ASSERT_EQ(count("Opportunity"), opportunities + 1);

    auto opportunity = project->opportunity();
    ASSERT_NE(opportunity, nullptr);
    EXPECT_TRUE(opportunity->hasPrimaryKey());
    // The project and the new opportunity share a name. The opportunity is marked Won, and the
    // person is its primary, billing and shipping contact.
    EXPECT_EQ(project->name(), opportunity->name()) << "both end with the same name";
    EXPECT_EQ(opportunity->opportunityStateType(), GWOpportunity::Won);
    EXPECT_TRUE(db.person->projects().contains(project));
    EXPECT_TRUE(db.person->opportunities().contains(opportunity));
    EXPECT_EQ(zvbrPrimaryContact(*opportunity), db.person);
    EXPECT_EQ(zvbrBillingContact(*opportunity), db.person);
    EXPECT_EQ(zvbrShippingContact(*opportunity), db.person);
    EXPECT_TRUE(hasCreatedByKeyword(project->keywords()));
    EXPECT_TRUE(hasCreatedByKeyword(opportunity->keywords()));
}

TEST_F(RecordHelpersTest, AnOpportunityForAProjectIsWonAtOnce)
{
    auto project = db.context().create<GWProject>(QStringLiteral("Project"));
    project->setName(QStringLiteral("Loft conversion"));
    project->setAssignedTo(db.user);
    project->setVisibilityPreset(3);
    ASSERT_TRUE(db.context().saveChanges());
    // The clock moves on an hour after the project is saved, so the dates checked below come from
    // the moment the opportunity is created.
    clock.advanceSeconds(3600);

    auto opportunity = ZVBRLocalHelper::createOpportunityForClient(db.organization, project);
    ASSERT_NE(opportunity, nullptr);
    // The opportunity's name is "Opportunity for " followed by the project's name. It takes the
    // project's assignee and visibility preset.
    EXPECT_EQ(opportunity->name(), QStringLiteral("Opportunity for Loft conversion"));
    EXPECT_EQ(project->opportunity(), opportunity);
    EXPECT_TRUE(opportunity->projects().contains(project));
    EXPECT_EQ(opportunity->assignedTo(), db.user);
    EXPECT_EQ(opportunity->visibilityPreset(), 3);
    // Its start and forecast are days: today's.
    EXPECT_EQ(opportunity->startDate(), CalendarDay::storedDay(clock.now()));
    EXPECT_EQ(opportunity->dueDate(), CalendarDay::storedDay(clock.now()));
    // The completion date keeps the full time, while the start and due dates are stored as days.
    // The opportunity is Won at probability 100.
    EXPECT_EQ(opportunity->completeDate(), clock.now());
    EXPECT_EQ(opportunity->opportunityStateType(), GWOpportunity::Won);
    EXPECT_EQ(opportunity->probability(), Decimal(100));
    EXPECT_TRUE(db.organization->projects().contains(project)) << "the project is linked to the client";
    EXPECT_EQ(zvbrPrimaryContact(*opportunity), db.organization);
    EXPECT_FALSE(db.context().hasChanges());

    // With neither a client nor a project, the opportunity is still saved but stays Open and has
    // no primary contact.
    auto alone = ZVBRLocalHelper::createOpportunityForClient(nullptr, nullptr);
    ASSERT_NE(alone, nullptr);
    EXPECT_TRUE(alone->hasPrimaryKey());
    EXPECT_EQ(alone->opportunityStateType(), GWOpportunity::Open);
    EXPECT_EQ(zvbrPrimaryContact(*alone), nullptr);
}

TEST_F(RecordHelpersTest, AProjectForAnOpportunityTakesItsDetailsAndLinks)
{
    db.opportunity->setDetails(QStringLiteral("Units and worktops"));
    db.opportunity->setAssignedTo(db.user);
    db.context().linkObject(db.expenseNote, db.opportunity);
    ASSERT_TRUE(db.context().saveChanges());

    // A project made from an opportunity takes the opportunity's name and details. "Kitchen refit"
    // is the seeded opportunity's name.
    auto project = ZVBRLocalHelper::createProjectForClient(nullptr, db.opportunity);
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->name(), QStringLiteral("Kitchen refit"));
    EXPECT_EQ(project->details(), QStringLiteral("Units and worktops"));
    EXPECT_EQ(project->assignedTo(), db.user);
    EXPECT_EQ(project->opportunity(), db.opportunity);
    // Creating the project marks the opportunity Won. The project picks up the opportunity's
    // contact, organisation, task and the note linked to it above.
    EXPECT_EQ(db.opportunity->opportunityStateType(), GWOpportunity::Won);
    EXPECT_TRUE(project->contacts().contains(db.person));
    EXPECT_TRUE(project->organizations().contains(db.organization));
    EXPECT_TRUE(project->tasks().contains(db.task));
    EXPECT_TRUE(project->notes().contains(db.expenseNote));
}

TEST_F(RecordHelpersTest, TheCreatedByKeywordIsMadeActiveAgain)
{
    auto keyword = db.context().create<GWKeyword>(QStringLiteral("Keyword"));
    keyword->setName(QStringLiteral("Created by Vendamo"));
    keyword->setActive(false);
    ASSERT_TRUE(db.context().saveChanges());
    // A keyword with the created-by name already exists but is inactive, and the current keyword
    // count is recorded.
    const qint64 keywords = count("Keyword");

    auto opportunity = ZVBRLocalHelper::createOpportunityForClient(nullptr, nullptr);
    ASSERT_NE(opportunity, nullptr);
    // The helper reuses that keyword instead of adding a new one. It makes the keyword active,
    // allows it on opportunities and projects, and attaches it to the new opportunity.
    EXPECT_EQ(count("Keyword"), keywords) << "the existing keyword is used";
    EXPECT_TRUE(keyword->active());
    EXPECT_TRUE(keyword->forOpportunity());
    EXPECT_TRUE(keyword->forProject());
    EXPECT_TRUE(opportunity->keywords().contains(keyword));
}

TEST_F(RecordHelpersTest, ObjectivesOfAClient)
{
    auto &c = db.context();
    auto lost = c.create<GWOpportunity>(QStringLiteral("Opportunity"));
    lost->setName(QStringLiteral("Attic"));
    lost->setOpportunityStateType(GWOpportunity::Lost);
    auto done = c.create<GWProject>(QStringLiteral("Project"));
    done->setName(QStringLiteral("Bathroom"));
    done->setStatusCode(GWProject::Done);
    auto open = c.create<GWProject>(QStringLiteral("Project"));
    open->setName(QStringLiteral("Garden"));
    open->setStatusCode(GWProject::New);
    // A lost opportunity, a done project and an open project are linked to the seeded person and
    // saved together.
    for (const DLPObjectPtr &objective : {DLPObjectPtr(lost), DLPObjectPtr(done), DLPObjectPtr(open)})
        ASSERT_TRUE(c.linkObject(objective, db.person));
    ASSERT_TRUE(c.saveChanges());

    // The name is read through valueForKey because the list mixes opportunities and projects.
    const auto names = [](const QList<DLPObjectPtr> &objectives) {
        QStringList list;
        for (const auto &o : objectives)
            list << o->valueForKey(QStringLiteral("name")).toString();
        return list;
    };
    // All objectives are listed in name order, including the two seeded "Kitchen refit" records.
    // Passing true drops the lost opportunity and the done project, and a null client gives an
    // empty list.
    EXPECT_EQ(names(ZVBRLocalHelper::objectivesForClient(db.person, false)),
              (QStringList{"Attic", "Bathroom", "Garden", "Kitchen refit", "Kitchen refit works"}));
    EXPECT_EQ(names(ZVBRLocalHelper::objectivesForClient(db.person, true)), (QStringList{"Garden", "Kitchen refit", "Kitchen refit works"}));
    EXPECT_TRUE(ZVBRLocalHelper::objectivesForClient(nullptr, false).isEmpty());
}

TEST_F(RecordHelpersTest, SupplierOrganisationsOfTheChosenCategory)
{
    auto &c = db.context();
    for (const char *name : {"zenith Supplies", "Acme Timber", "beacon Tools"}) {
        auto supplier = c.create<GWOrganization>(QStringLiteral("Organization"));
        supplier->setName(QString::fromLatin1(name));
        supplier->setCategory(db.supplierCategory);
    }
    c.create<GWOrganization>(QStringLiteral("Organization"))->setName(QStringLiteral("Customer Ltd"));
    ASSERT_TRUE(c.saveChanges());
    // The preference holds the primary key of the supplier category, which is how supplierOrgs
    // finds it.
    ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("supplierCategoryID"),
                                                    db.supplierCategory->primaryKeyValue()));

    const auto suppliers = ZVBRLocalHelper::supplierOrgs();
    ASSERT_TRUE(suppliers.has_value());
    QStringList names;
    for (const auto &organization : *suppliers)
        names << organization->name();
    // Only organisations in the category are listed, including the seeded "Hopper Widgets Ltd".
    // They are sorted without regard to case: plain code order would put "beacon" and "zenith"
    // after "Hopper".
    EXPECT_EQ(names, (QStringList{"Acme Timber", "beacon Tools", "Hopper Widgets Ltd", "zenith Supplies"}));
}

TEST_F(RecordHelpersTest, NoSupplierCategoryIsSaidOnce)
{
    // Both an unset preference and an ID that matches no category give nullopt and exactly one
    // Error alert with a single OK button.
    for (const QVariant &categoryID : {QVariant(), QVariant(qint64(987654))}) {
        ASSERT_TRUE(ZVBRLocalHelper::setPreferenceValue(QStringLiteral("supplierCategoryID"), categoryID));
        ScriptedInteraction script;
        script.acknowledge();
        EXPECT_FALSE(ZVBRLocalHelper::supplierOrgs().has_value());
        ASSERT_EQ(script.alerts().size(), 1);
        const auto alert = script.alerts().first().alert;
        EXPECT_EQ(alert.messageText, QStringLiteral("Error"));
        EXPECT_EQ(alert.informativeText,
                  QStringLiteral("No supplier category can be found.\nPlease ensure that a supplier category is "
                                 "selected in the plugin preferences."));
        EXPECT_EQ(alert.buttons, QStringList{QStringLiteral("OK")});
    }
}

TEST_F(RecordHelpersTest, BreakpointBuyPricesFromTheLatestCustomForm)
{
    auto &c = db.context();
    // A custom form named "Supplier Breakpoint Pricing" is built with five fields in a fixed
    // order. Three of the field names are quantities, written as "10", "50" and "100 units".
    auto form = c.createObjectForEntityNamed(QStringLiteral("CustomRecordSetDefinition"));
    form->setStoredValue(QStringLiteral("name"), QStringLiteral("Supplier Breakpoint Pricing"));
    int order = 0;
    for (const char *field : {"Product Code", "10", "50", "100 units", "Notes"}) {
        auto definition = c.createObjectForEntityNamed(QStringLiteral("CustomRecordDefinition"));
        definition->setStoredValue(QStringLiteral("name"), QString::fromLatin1(field));
        definition->setStoredValue(QStringLiteral("orderIndex"), qint64(order++));
        definition->setToOneObject(QStringLiteral("customRecordSetDefinition"), form);
    }
    // fill saves one record set of the form with the given creation date. setValueForFieldNamed
    // takes the value first and the field name second.
    const auto fill = [&](const QDateTime &created, const QVariantMap &values) {
        auto set = c.create<GWCustomRecordSet>(QStringLiteral("CustomRecordSet"));
        set->setToOneObject(QStringLiteral("customRecordSetDefinition"), form);
        set->setCreateDate(created);
        for (auto it = values.begin(); it != values.end(); ++it)
            EXPECT_TRUE(set->setValueForFieldNamed(it.value().toString(), it.key())) << it.key().toStdString();
    };
    db.product->setIdCode(QStringLiteral("W-1"));
    db.service->setIdCode(QStringLiteral("S-1"));
    // Two sets for W-1 are 10 days and 1 day old, and today's newest set is for another code. The
    // 1-day-old set is therefore the latest one for W-1, so 9.50 wins over 11.00.
    fill(clock.now().addDays(-10), {{"Product Code", "W-1"}, {"10", "11.00"}});
    fill(clock.now().addDays(-1),
         {{"Product Code", "W-1"}, {"10", "9.50"}, {"50", "8"}, {"100 units", "lots"}, {"Notes", "7.00"}});
    fill(clock.now(), {{"Product Code", "OTHER"}, {"10", "1.00"}});
    ASSERT_TRUE(c.saveChanges());

    TestSupport::CapturedLog log;
    ZVBRLocalHelper::importBreakpointBuyPricingFromCustomRecordSets();
    auto product = ZVBRProductService::initWithProductService(db.product);
    ASSERT_NE(product, nullptr);
    EXPECT_TRUE(product->isBought());
    EXPECT_TRUE(product->useBreakpointBuyPricing());
    const QVariantList rows = product->buyPricingData();
    // Only the 10 → 9.5 and 50 → 8 rows are kept. The "lots" price and the "Notes" column give no
    // row.
    ASSERT_EQ(rows.size(), 2) << "a price that is no number is left out";
    EXPECT_EQ(rows.at(0).toMap().value(QStringLiteral("quantity")).toLongLong(), 10);
    EXPECT_EQ(decimalFromVariant(rows.at(0).toMap().value(QStringLiteral("buyPrice"))), Decimal::fromString(u"9.5"));
    EXPECT_EQ(rows.at(1).toMap().value(QStringLiteral("quantity")).toLongLong(), 50);
    EXPECT_EQ(decimalFromVariant(rows.at(1).toMap().value(QStringLiteral("buyPrice"))), Decimal(8));
    // The import writes exactly one log line.
    EXPECT_EQ(log.lines.size(), 1);

    auto service = ZVBRProductService::initWithProductService(db.service);
    // The service's code S-1 matches no record set, so breakpoint pricing stays off for it.
    EXPECT_FALSE(service->useBreakpointBuyPricing()) << "no form for it: left alone";
}

TEST_F(RecordHelpersTest, SwitchesAndRightsComeFromThePlugin)
{
    // Each helper switch and right must match the plugin's value.
    EXPECT_EQ(ZVBRLocalHelper::supplierOrdersEnabled(), plugin->supplierOrdersEnabled());
    EXPECT_EQ(ZVBRLocalHelper::stockControlEnabled(), plugin->stockControlEnabled());
    EXPECT_EQ(ZVBRLocalHelper::activitiesEnabled(), plugin->activitiesEnabled());
    EXPECT_EQ(ZVBRLocalHelper::currentUserCanViewReports(), plugin->currentUserCanViewReports());
    EXPECT_EQ(ZVBRLocalHelper::currentUserCanViewCosts(), plugin->currentUserCanViewCosts());
    EXPECT_EQ(ZVBRLocalHelper::currentUserCanEditProducts(), plugin->currentUserCanEditProducts());
    // Once the plugin is destroyed, the helpers report false instead of keeping the old values.
    plugin.reset();
    EXPECT_FALSE(ZVBRLocalHelper::currentUserCanViewReports());
    EXPECT_FALSE(ZVBRLocalHelper::stockControlEnabled());
}
