// Every qualifier the plug-in fetches with, run against a sample database. Each case also
// checks that the fetch agrees with judging every record in memory.

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWCategory.h"
#include "GWConnectorMap.h"
#include "GWContact.h"
#include "GWCustomRecordSet.h"
#include "GWEstimate.h"
#include "GWKeyword.h"
#include "GWLineItem.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWProductService.h"
#include "GWProject.h"
#include "GWSourceList.h"
#include "GWTask.h"
#include "GWTeam.h"
#include "GWUser.h"
#include "Predicate.h"
#include "SortDescriptor.h"
#include "TestDatabase.h"

#include <QTimeZone>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Times are fixed in UTC so that comparisons do not depend on the host's time zone. With no time
// given, a date means 09:00 that day.
QDateTime at(int year, int month, int day, int hour = 9, int minute = 0)
{
    // For example, at(2024, 3, 5, 10) is 10:00 UTC on 5 March 2024.
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc());
}

// Builds extra records on top of TestDatabase so that each qualifier has rows that must match and
// rows that must not. The fetch helper checks every SQL result against the in-memory judgement.
class QualifierFetch : public ::testing::Test
{
protected:
    // Records created here stay unsaved until a saveChanges call. The assertions rely on which
    // rows exist and on their values once SetUp ends.
    void SetUp() override
    {
        auto &c = db.context();
        // Feature permissions: supplier orders and stock control for all users, a cost
        // restriction for the signed-in user.
        auto permission = [&](const char *feature, qint64 contactID) {
            // A feature-permission row. contactID 0 marks a row that applies to all users; a
            // contact's key marks a row for that contact alone.
            auto row = c.create<GWConnectorMap>(QStringLiteral("ConnectorMap"));
            row->setForeignAppName(QStringLiteral("ZVBR"));
            row->setForeignEntityType(QStringLiteral("FeaturePermission"));
            row->setForeignID(QString::fromLatin1(feature));
            row->setContactID(contactID);
            return row;
        };
        permission("ZVBR_SupplierOrders", 0);
        permission("ZVBR_StockControl", 0);
        // The two all-user rows are saved here. The restriction row created next stays unsaved
        // until the save further down.
        ASSERT_TRUE(c.saveChanges());
        // Tied to the signed-in user's contact, so FeaturePermissionRows can tell an own row from
        // an all-user row.
        permission("ZVBR_Restriction.Costs", db.userContact->primaryKey());

        // No foreignID is set here. ProductDataRow sets it without saving, to show that an unsaved
        // value is what the fetch sees.
        productData = c.create<GWConnectorMap>(QStringLiteral("ConnectorMap"));
        productData->setForeignAppName(QStringLiteral("ZVBR"));
        productData->setForeignEntityType(QStringLiteral("Product"));
        productData->setForeignDatabase(QStringLiteral("{\"buyingUnit\":\"box\"}"));

        // Marked for timeblocks only, so the Categories test expects it in the timeblock queries
        // but not in the task-only query.
        appointmentsOnly = c.create<GWCategory>(QStringLiteral("Category"));
        appointmentsOnly->setName(QStringLiteral("Appointments only"));
        appointmentsOnly->setForTimeblock(true);

        keyword = c.create<GWKeyword>(QStringLiteral("Keyword"));
        keyword->setName(QStringLiteral("Created by Vendamo"));
        // A second keyword, so that an exact name match has a row it must leave out.
        auto otherKeyword = c.create<GWKeyword>(QStringLiteral("Keyword"));
        otherKeyword->setName(QStringLiteral("Created by hand"));

        // The inactive user and the private team are the rows that "active == 1" and
        // "isUserPrivateTeam == 0" must exclude, leaving only "Ada Admin" and "Sales".
        auto inactive = c.create<GWUser>(QStringLiteral("User"));
        inactive->setName(QStringLiteral("Former colleague"));
        inactive->setActive(false);
        auto privateTeam = c.create<GWTeam>(QStringLiteral("Team"));
        privateTeam->setName(QStringLiteral("Ada's own"));
        privateTeam->setIsUserPrivateTeam(true);

        // Has no opportunity, so it is the one Project that "opportunityID == nil" returns.
        standaloneProject = c.create<GWProject>(QStringLiteral("Project"));
        standaloneProject->setName(QStringLiteral("Internal tidy-up"));

        // Sent to the organization rather than to a person, created in April and due in May. This
        // separates it from db.estimate, whose due date is set to 15 March just below.
        orgEstimate = c.create<GWEstimate>(QStringLiteral("Estimate"));
        orgEstimate->setName(QStringLiteral("Invoice to the company"));
        orgEstimate->setCreateDate(at(2024, 4, 15));
        orgEstimate->setDueDate(at(2024, 5, 15));
        orgEstimate->setSendTo(db.organization);
        db.estimate->setDueDate(at(2024, 3, 15));

        // The definitions and the field are made through the generic entity and key setters. The
        // "Product Code" field belongs to form, so a set linked to form can hold a value under
        // that name.
        auto form = c.createObjectForEntityNamed(QStringLiteral("CustomRecordSetDefinition"));
        form->setStoredValue(QStringLiteral("name"), QStringLiteral("Supplier Breakpoint Pricing"));
        auto otherForm = c.createObjectForEntityNamed(QStringLiteral("CustomRecordSetDefinition"));
        otherForm->setStoredValue(QStringLiteral("name"), QStringLiteral("Site survey"));
        auto field = c.createObjectForEntityNamed(QStringLiteral("CustomRecordDefinition"));
        field->setStoredValue(QStringLiteral("name"), QStringLiteral("Product Code"));
        field->setToOneObject(QStringLiteral("customRecordSetDefinition"), form);
        // pricing points at form and survey points at otherForm, so the key path
        // customRecordSetDefinition.name selects only pricing.
        pricing = c.create<GWCustomRecordSet>(QStringLiteral("CustomRecordSet"));
        pricing->setToOneObject(QStringLiteral("customRecordSetDefinition"), form);
        auto survey = c.create<GWCustomRecordSet>(QStringLiteral("CustomRecordSet"));
        survey->setToOneObject(QStringLiteral("customRecordSetDefinition"), otherForm);

        auto list = c.create<GWSourceList>(QStringLiteral("SourceList"));
        list->setName(QStringLiteral("Open jobs"));
        // This list stores the qualifier "statusCode == 0" for Project records;
        // SourceListsAndAddresses expects list->objects() to apply it and return only db.project.
        list->setForEntityName(QStringLiteral("Project"));
        list->setQualifier(QStringLiteral("statusCode == 0"));
        auto otherList = c.create<GWSourceList>(QStringLiteral("SourceList"));
        otherList->setName(QStringLiteral("All people"));
        otherList->setForEntityName(QStringLiteral("Contact"));

        // Completed on 2 April, with db.task as its parent. That keeps it out of the March
        // completeDate range and out of "parentTaskID = nil".
        subtask = c.create<GWTask>(QStringLiteral("Task"));
        subtask->setName(QStringLiteral("Order the tiles"));
        subtask->setParentTask(db.task);
        subtask->setCompleteDate(at(2024, 4, 2));

        QString error;
        ASSERT_TRUE(c.saveChanges(&error)) << error.toStdString();
        // The custom value is written only after the set and its definition have been saved, and
        // then saved again.
        ASSERT_TRUE(pricing->setValueForFieldNamed(QStringLiteral("W-100"), QStringLiteral("Product Code")));
        ASSERT_TRUE(c.saveChanges(&error)) << error.toStdString();
    }

    // Names (or, without a name, foreign IDs) of the records the qualifier fetches, after
    // checking the fetch against judging every record of the entity in memory.
    QStringList fetch(const QString &entity, const QString &qualifier, const QVariantMap &bindings = {})
    {
        // Three checks come before the names are returned. The fetch must report no error, and it
        // must equal, in the same order, the records the parsed qualifier accepts among all
        // records of the entity. The count query must also agree with the fetch size.
        auto &c = db.context();
        const QList<DLPObjectPtr> fetched = c.objectsForEntityNamed(entity, qualifier, bindings);
        EXPECT_TRUE(c.lastError().isEmpty()) << qualifier.toStdString() << ": " << c.lastError().toStdString();
        // Parsed with no positional values, so the qualifiers given to this helper can use $
        // bindings but no % placeholders.
        const auto parsed = Predicate::parse(qualifier);
        EXPECT_TRUE(parsed.ok()) << parsed.error.toStdString();
        if (parsed.ok()) {
            QList<DLPObjectPtr> judged;
            for (const DLPObjectPtr &o : c.objectsForEntityNamed(entity)) {
                // Runs the predicate against each record wrapped for key-value access, with the
                // same bindings the fetch used.
                if (parsed.predicate->evaluate(KVC::wrap(o), bindings).matches)
                    judged.append(o);
            }
            // QList equality compares order too, so the fetch must list records in the same order
            // as the unfiltered fetch of the entity.
            EXPECT_EQ(fetched, judged) << "fetch and memory disagree on " << qualifier.toStdString();
        }
        EXPECT_EQ(c.resultCountForEntityNamed(entity, qualifier, bindings), fetched.size())
            << qualifier.toStdString();
        QStringList names;
        for (const DLPObjectPtr &o : fetched) {
            const QString name = o->valueForKey(QStringLiteral("name")).toString();
            // ConnectorMap rows are reported by foreignID because a record with an empty name
            // falls back to that key.
            names << (name.isEmpty() ? o->valueForKey(QStringLiteral("foreignID")).toString() : name);
        }
        return names;
    }

    // Records kept by pointer so that tests can change them or compare them against fetched
    // results.
    TestDatabase db;
    GWConnectorMapPtr productData;
    GWCategoryPtr appointmentsOnly;
    GWKeywordPtr keyword;
    GWProjectPtr standaloneProject;
    GWEstimatePtr orgEstimate;
    GWCustomRecordSetPtr pricing;
    GWTaskPtr subtask;
};

} // namespace

// A row bound to contactID 0 applies to all users, so a query with the user's own contact must not
// return it. Likewise, an IN list counts only the identifiers whose rows carry exactly the bound
// contactID.
TEST_F(QualifierFetch, FeaturePermissionRows)
{
    const QString row = QStringLiteral(
        "foreignAppName = $appName AND foreignEntityType = $entity AND foreignID = $identifier AND "
        "contactID = $contactID");
    const QVariantMap allUsers{{"appName", "ZVBR"}, {"entity", "FeaturePermission"},
                               {"identifier", "ZVBR_SupplierOrders"}, {"contactID", 0}};
    // All four bindings match only the saved SupplierOrders row; StockControl differs in
    // foreignID.
    EXPECT_EQ(fetch("ConnectorMap", row, allUsers), QStringList{"ZVBR_SupplierOrders"});
    QVariantMap own = allUsers;
    own["contactID"] = db.userContact->primaryKey();
    // The same identifier with the user's own contact finds nothing, because that row carries
    // contactID 0.
    EXPECT_TRUE(fetch("ConnectorMap", row, own).isEmpty());
    own["identifier"] = "ZVBR_Restriction.Costs";
    EXPECT_EQ(fetch("ConnectorMap", row, own), QStringList{"ZVBR_Restriction.Costs"});

    const QString any = QStringLiteral(
        "foreignAppName = $appName AND foreignEntityType = $entity AND foreignID IN $identifiers AND "
        "contactID = $contactID");
    QVariantMap anyOwn{{"appName", "ZVBR"}, {"entity", "FeaturePermission"},
                       {"identifiers", QStringList{"ZVBR_Restriction.Costs", "ZVBR_Restriction.ProductEdit"}},
                       {"contactID", db.userContact->primaryKey()}};
    // Only Costs exists among the two identifiers, since no ProductEdit row was ever created; so
    // the count is 1.
    EXPECT_EQ(db.context().resultCountForEntityNamed("ConnectorMap", any, anyOwn), 1);
    anyOwn["identifiers"] = QVariantList{"ZVBR_SupplierOrders", "ZVBR_StockControl"};
    EXPECT_EQ(db.context().resultCountForEntityNamed("ConnectorMap", any, anyOwn), 0)
        << "rows for all users do not count";
    anyOwn["contactID"] = 0;
    // Both all-user rows match with contactID 0, in the order they were created. A QVariantList
    // binding works here as the QStringList binding did.
    EXPECT_EQ(fetch("ConnectorMap", any, anyOwn), (QStringList{"ZVBR_SupplierOrders", "ZVBR_StockControl"}));
    anyOwn["identifiers"] = QVariantList{};
    // An empty IN list matches nothing, and the call is still not an error, as fetch checks
    // lastError.
    EXPECT_TRUE(fetch("ConnectorMap", any, anyOwn).isEmpty());
}

TEST_F(QualifierFetch, ProductDataRow)
{
    const QString q = QStringLiteral("foreignAppName == $foreignAppName AND foreignEntityType == "
                                     "$foreignEntityType AND foreignID == $foreignID");
    // Left unsaved on purpose; the fetch below must still find the row by this new value.
    productData->setForeignID(QString::number(db.product->primaryKey()));
    EXPECT_EQ(fetch("ConnectorMap", q,
                    {{"foreignAppName", "ZVBR"}, {"foreignEntityType", "Product"},
                     {"foreignID", QString::number(db.product->primaryKey())}}),
              QStringList{QString::number(db.product->primaryKey())})
        << "an unsaved change of the row counts";
    // With "0" as foreignID no row matches.
    EXPECT_TRUE(fetch("ConnectorMap", q, {{"foreignAppName", "ZVBR"}, {"foreignEntityType", "Product"}, {"foreignID", "0"}})
                    .isEmpty());
}

TEST_F(QualifierFetch, Categories)
{
    // "Billable work" and "Retired" come from TestDatabase. Only the first two pass "active = 1"
    // together with one of the two flags, and "Appointments only" drops out of the forTask query.
    EXPECT_EQ(fetch("Category", "active = 1 AND (forTimeblock = 1 OR forTask = 1)"),
              (QStringList{"Billable work", "Appointments only"}));
    EXPECT_EQ(fetch("Category", "active = 1 AND forTask = 1"), QStringList{"Billable work"});
    EXPECT_EQ(fetch("Category", "active = 1 AND forTimeblock = 1"),
              (QStringList{"Billable work", "Appointments only"}));
    EXPECT_EQ(fetch("Category", "name == $name", {{"name", "Retired"}}), QStringList{"Retired"});
    EXPECT_EQ(fetch("Category", "categoryID == $catID", {{"catID", db.supplierCategory->primaryKey()}}),
              QStringList{"Supplier"});
}

TEST_F(QualifierFetch, OrganisationsOfACategory)
{
    // Only the supplier category has an organization; the billable category yields an empty
    // result, not an error.
    EXPECT_EQ(fetch("Organization", "categoryID == $catID", {{"catID", db.supplierCategory->primaryKey()}}),
              QStringList{"Hopper Widgets Ltd"});
    EXPECT_TRUE(fetch("Organization", "categoryID == $catID", {{"catID", db.billableCategory->primaryKey()}})
                    .isEmpty());
}

TEST_F(QualifierFetch, KeywordsAndUsersAndTeams)
{
    EXPECT_EQ(fetch("Keyword", "name == $name", {{"name", "Created by Vendamo"}}),
              QStringList{"Created by Vendamo"});
    // "==" compares case-sensitively, so the lowercase name finds nothing.
    EXPECT_TRUE(fetch("Keyword", "name == $name", {{"name", "created by vendamo"}}).isEmpty());
    EXPECT_EQ(fetch("User", "active == 1"), QStringList{"Ada Admin"});
    EXPECT_EQ(fetch("Team", "isUserPrivateTeam == 0"), QStringList{"Sales"});
}

TEST_F(QualifierFetch, CustomFormsByTheirDefinitionsName)
{
    // Follows the to-one relation from each set to its definition and matches on the definition's
    // name.
    const auto names = fetch("CustomRecordSet", "customRecordSetDefinition.name == $formName",
                             {{"formName", "Supplier Breakpoint Pricing"}});
    ASSERT_EQ(names.size(), 1);
    const auto sets = db.context().objectsForEntityNamed(
        "CustomRecordSet", "customRecordSetDefinition.name == $formName", {{"formName", "Supplier Breakpoint Pricing"}});
    EXPECT_EQ(sets.first(), pricing);
    // A set's custom field value can be read with the field's name used as a key.
    EXPECT_EQ(sets.first()->valueForKey("Product Code").toString(), QStringLiteral("W-100"));
}

TEST_F(QualifierFetch, EstimatesByDateAndParty)
{
    // createDate for db.estimate falls within March, and both bounds count; orgEstimate, created
    // 15 April, is outside.
    EXPECT_EQ(fetch("Estimate", "createDate >= $start and createDate <= $end",
                    {{"start", at(2024, 3, 1)}, {"end", at(2024, 3, 31)}}),
              QStringList{"Quote for kitchen"})
        << "both bounds inclusive";
    EXPECT_EQ(fetch("Estimate", "createDate >= $start and createDate <= $end",
                    {{"start", at(2001, 1, 1, 0)}, {"end", at(2030, 1, 1)}}),
              (QStringList{"Quote for kitchen", "Invoice to the company"}));
    EXPECT_EQ(fetch("Estimate", "dueDate >= $start and dueDate <= $end",
                    {{"start", at(2024, 5, 1)}, {"end", at(2024, 5, 31)}}),
              QStringList{"Invoice to the company"});
    EXPECT_EQ(fetch("Estimate", "sendToOrgID == $primaryKeyValue",
                    {{"primaryKeyValue", db.organization->primaryKey()}}),
              QStringList{"Invoice to the company"});
    EXPECT_EQ(fetch("Estimate", "sendToContactID == $primaryKeyValue",
                    {{"primaryKeyValue", db.person->primaryKey()}}),
              QStringList{"Quote for kitchen"});
    // The same link is tested three ways: through the opportunity's key, by comparing the relation
    // to a wrapped record, and by nil for the estimate that has none.
    EXPECT_EQ(fetch("Estimate", "opportunity.opportunityID == $id", {{"id", db.opportunity->primaryKey()}}),
              QStringList{"Quote for kitchen"});
    EXPECT_EQ(fetch("Estimate", "opportunity == $opportunity", {{"opportunity", KVC::wrap(db.opportunity)}}),
              QStringList{"Quote for kitchen"});
    EXPECT_EQ(fetch("Estimate", "opportunity == nil"), QStringList{"Invoice to the company"});
}

TEST_F(QualifierFetch, LineItemsOfAProductAndKeyPathsThroughRecords)
{
    EXPECT_EQ(fetch("LineItem", "productServiceID == $productID", {{"productID", db.product->primaryKey()}}),
              QStringList{"Widget"});
    EXPECT_EQ(fetch("LineItem", "productService.typeCode == 3"), QStringList{"Installation"});
    // Key paths may cross two relations: LineItem to estimate to opportunity.
    EXPECT_EQ(fetch("LineItem", "estimate.opportunity.name == 'Kitchen refit'"),
              (QStringList{"Widget", "Installation"}));
    EXPECT_EQ(fetch("LineItem", "estimate.opportunity.name BEGINSWITH[c] 'KITCHEN' AND units > 2"),
              (QStringList{"Widget", "Installation"}))
        << "decimal comparisons are judged in memory";
    // Of the two line items only Widget has more than 2.5 units, while both pass "units > 2"
    // above.
    EXPECT_EQ(fetch("LineItem", "units > 2.5"), QStringList{"Widget"});
    EXPECT_EQ(fetch("LineItem", "salePrice == 60"), QStringList{"Installation"}) << "a derived key";
}

TEST_F(QualifierFetch, ProjectsWithoutOpportunityAndActiveObjectives)
{
    // standaloneProject is the only project without an opportunity, and it counts as active
    // alongside the project from TestDatabase.
    EXPECT_EQ(fetch("Project", "opportunityID == nil"), QStringList{"Internal tidy-up"});
    EXPECT_EQ(fetch("Project", "isActive == YES"), (QStringList{"Kitchen refit works", "Internal tidy-up"}));
    EXPECT_EQ(fetch("Opportunity", "isActive == YES"), QStringList{"Kitchen refit"});
}

TEST_F(QualifierFetch, ActivitiesByDate)
{
    EXPECT_EQ(fetch("Task", "completeDate >= $startDate AND completeDate <= $endDate",
                    {{"startDate", at(2024, 3, 1)}, {"endDate", at(2024, 3, 31)}}),
              QStringList{"Measure the kitchen"});
    // Both bounds equal the timeblock's start of 10:00 on 5 March. Inclusive bounds still catch it
    // in a zero-width window.
    EXPECT_EQ(fetch("Timeblock", "startDate >= $startDate AND startDate <= $endDate",
                    {{"startDate", at(2024, 3, 5, 10)}, {"endDate", at(2024, 3, 5, 10)}}),
              QStringList{"Site visit"});
    // subtask has a parent, so only the top-level task remains.
    EXPECT_EQ(fetch("Task", "parentTaskID = nil"), QStringList{"Measure the kitchen"});
    EXPECT_EQ(fetch("Note", "iotbExpense.invoiceDate >= $start", {{"start", at(2024, 3, 1)}}),
              QStringList{"Tiles"})
        << "custom values are judged in memory";
}

// The first records of a fetch in an order are the whole fetch sorted so (ties and undated
// ones by key, undated first) and cut: read in SQL for stored records, and judged with the
// rest in memory while records of the entity have unsaved changes.
TEST_F(QualifierFetch, TheFirstRecordsInAnOrderAreTheWholeFetchSortedAndCut)
{
    auto &c = db.context();
    // Eight tasks, Step 0 to Step 7, with dates 20 - i/2 in May. Steps 0 and 1 fall on the 20th, 2
    // and 3 on the 19th, 4 on the 18th, 6 and 7 on the 17th, and Step 5 has no date.
    for (int i = 0; i < 8; ++i) {
        auto task = c.create<GWTask>(QStringLiteral("Task"));
        task->setName(QStringLiteral("Step %1").arg(i));
        // Made against their dates' order, two on each day, one never done.
        if (i != 5)
            task->setCompleteDate(at(2024, 5, 20 - i / 2));
    }
    ASSERT_TRUE(c.saveChanges());
    // The OR with nil keeps undated tasks in the result, so the order must say where they go.
    const QString qualifier = QStringLiteral("completeDate >= $start OR completeDate = nil");
    const QVariantMap bindings {{QStringLiteral("start"), at(2024, 4, 1)}};
    const QList<SortDescriptor> byDate {SortDescriptor(QStringLiteral("completeDate"))};
    const auto names = [](const QList<DLPObjectPtr> &records) {
        QStringList list;
        for (const auto &record : records)
            list << record->valueForKey(QStringLiteral("name")).toString();
        return list;
    };
    // The reference result: fetch unsorted, sort by completeDate, then take the first limit
    // entries. QList::mid returns an empty list for 0 and the whole list for any limit past its
    // size.
    const auto sortedAndCut = [&](qsizetype limit) {
        QList<DLPObjectPtr> all = c.objectsForEntityNamed(QStringLiteral("Task"), qualifier, bindings);
        std::stable_sort(all.begin(), all.end(), [](const DLPObjectPtr &a, const DLPObjectPtr &b) {
            const QDateTime x = a->valueForKey(QStringLiteral("completeDate")).toDateTime();
            const QDateTime y = b->valueForKey(QStringLiteral("completeDate")).toDateTime();
            // When exactly one date is invalid (undated), that record sorts first. Two invalid
            // dates compare as not-less, so std::stable_sort keeps their fetch order, just as it
            // does for equal dates.
            return x.isValid() != y.isValid() ? !x.isValid() : x < y;
        });
        return names(all.mid(0, limit));
    };
    // The changes pile up: each case keeps the changes of the cases before it, and none is saved.
    // The last two cases therefore exercise the path where records of the entity have unsaved
    // changes.
    const struct
    {
        const char *name;
        std::function<void()> change;
    } cases[] = {
        {"stored", [] {}},
        {"a date changed here", [&] { db.task->setCompleteDate(at(2024, 5, 17, 12)); }},
        {"a task made here", [&] {
             auto task = c.create<GWTask>(QStringLiteral("Task"));
             task->setName(QStringLiteral("Late addition"));
             task->setCompleteDate(at(2024, 5, 16));
         }},
    };
    for (const auto &testCase : cases) {
        testCase.change();
        // At least nine match: the eight steps plus subtask, completed 2 April, which is on or
        // after the 1 April bound.
        const qsizetype all = c.objectsForEntityNamed(QStringLiteral("Task"), qualifier, bindings).size();
        ASSERT_GE(all, 9) << testCase.name;
        EXPECT_EQ(sortedAndCut(2).first(), QStringLiteral("Step 5")) << testCase.name << ": undated first";
        // Limits of zero, one, a middle value, the exact count and past the count. The ordered,
        // limited fetch must equal the reference for each one.
        for (const qsizetype limit : {qsizetype(0), qsizetype(1), qsizetype(4), all, all + 3})
            EXPECT_EQ(names(c.objectsForEntityNamed(QStringLiteral("Task"), qualifier, bindings, byDate, limit)),
                      sortedAndCut(limit))
                << testCase.name << ", limit " << limit;
    }
}

TEST_F(QualifierFetch, SourceListsAndAddresses)
{
    EXPECT_EQ(fetch("SourceList", "forEntityName = $entity", {{"entity", "Project"}}), QStringList{"Open jobs"});
    // The bare qualifier on GeoAddress must match exactly one address.
    EXPECT_EQ(fetch("GeoAddress", "labelID == 1").size(), 1);
    EXPECT_EQ(db.context().sourceListsForEntityNamed("Project").size(), 1);
    EXPECT_TRUE(db.context().sourceListsForEntityNamed("Task").isEmpty());
    // value(0) gives a null pointer when nothing is fetched, and the ASSERT below stops there
    // before list is used.
    const auto list = std::dynamic_pointer_cast<GWSourceList>(
        db.context().objectsForEntityNamed("SourceList", "name == 'Open jobs'").value(0));
    ASSERT_TRUE(list);
    // Runs the list's stored qualifier over its entity; of the projects only db.project passes
    // "statusCode == 0".
    const auto projects = list->objects();
    ASSERT_EQ(projects.size(), 1);
    EXPECT_EQ(projects.first(), db.project);
}

TEST_F(QualifierFetch, ProductsByImportKeys)
{
    EXPECT_EQ(fetch("ProductService", "idCode == $idCode", {{"idCode", "W-100"}}), QStringList{"Widget"});
    // Both keys must match; a correct idCode with the wrong name gives nothing.
    EXPECT_EQ(fetch("ProductService", "idCode == $idCode AND name == $name", {{"idCode", "W-100"}, {"name", "Gadget"}}),
              QStringList{});
}

TEST_F(QualifierFetch, UnsavedChangesAreJudgedByTheirCurrentValues)
{
    auto &c = db.context();
    // Three unsaved changes: billable work loses forTask, a new forTask category appears, and
    // appointmentsOnly is deleted. The fetch must reflect all three before anything is saved.
    db.billableCategory->setForTask(false);
    auto fresh = c.create<GWCategory>(QStringLiteral("Category"));
    fresh->setName(QStringLiteral("New today"));
    fresh->setForTask(true);
    c.deleteObject(appointmentsOnly);
    // "Billable work" still matches through its timeblock flag, "New today" through forTask, and
    // the deleted category is gone.
    EXPECT_EQ(fetch("Category", "active = 1 AND (forTimeblock = 1 OR forTask = 1)"),
              (QStringList{"Billable work", "New today"}));
    EXPECT_EQ(fetch("Category", "active = 1 AND forTask = 1"), QStringList{"New today"});
    ASSERT_TRUE(c.saveChanges());
    // After saving, SQL alone gives the same answer as the unsaved state did.
    EXPECT_EQ(fetch("Category", "active = 1 AND forTask = 1"), QStringList{"New today"});

    // A path through a record changed here sees the change.
    db.opportunity->setName(QStringLiteral("Bathroom refit"));
    // The renamed opportunity is unsaved, yet both line items are reached through it by the new
    // name and no longer by the old one.
    EXPECT_EQ(fetch("LineItem", "estimate.opportunity.name == 'Bathroom refit'"),
              (QStringList{"Widget", "Installation"}));
    EXPECT_TRUE(fetch("LineItem", "estimate.opportunity.name == 'Kitchen refit'").isEmpty());
}

TEST_F(QualifierFetch, BadQualifiersGiveNothingAndSayWhy)
{
    auto &c = db.context();
    // Malformed syntax, an unclosed parenthesis, a $name with no binding and an unknown entity.
    // Each must give an empty fetch, a non-empty lastError and a count of -1.
    const struct
    {
        const char *entity;
        const char *qualifier;
        QVariantMap bindings;
    } cases[] = {
        {"Category", "active = = 1", {}},
        {"Category", "(active = 1", {}},
        {"Category", "name == $name", {}},
        {"NoSuchEntity", "name == 'x'", {}},
    };
    for (const auto &bad : cases) {
        EXPECT_TRUE(c.objectsForEntityNamed(bad.entity, bad.qualifier, bad.bindings).isEmpty()) << bad.qualifier;
        EXPECT_FALSE(c.lastError().isEmpty()) << bad.qualifier;
        EXPECT_EQ(c.resultCountForEntityNamed(bad.entity, bad.qualifier, bad.bindings), -1) << bad.qualifier;
    }
    // Values are bound, never spliced into the SQL.
    EXPECT_TRUE(c.objectsForEntityNamed("Category", "name == $name", {{"name", "x' OR '1'='1"}}).isEmpty());
    // A successful call must leave lastError empty again after the failing calls above.
    EXPECT_TRUE(c.lastError().isEmpty());
    // The category table still holds its four rows after the quoted OR text was bound as a value.
    EXPECT_EQ(c.resultCountForEntityNamed("Category"), 4);
}
