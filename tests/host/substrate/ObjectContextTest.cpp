/*
 * Tests for DLPObjectContext, each built on its own TestDatabase, which holds either user-only or
 * sample contents, in memory or in a file, and exposes the sample records as fields. The tests
 * check several behaviours: keys are handed out at save time, each stored row has exactly one
 * object, and pending changes show in the context's own fetches but not in other contexts. They
 * also cover deletes with their trash and cascades, failed saves that roll back whole, links,
 * value checks, and values that come back from the store exactly. Most tests follow one order:
 * change records, call saveChanges, then read through a second context opened on the same store,
 * which only sees what a save has written.
 */
#include "CalendarDay.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "EntityDescription.h"
#include "EntitySchema.h"
#include "DLPOptionsCache.h"
#include "GWCategory.h"
#include "GWConnectorMap.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWLargeData.h"
#include "GWLineItem.h"
#include "GWNote.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWProductService.h"
#include "GWProject.h"
#include "GWTask.h"
#include "GWTimeblock.h"
#include "GWUser.h"
#include "SqlStore.h"
#include "TestDatabase.h"

#include <QSqlQuery>
#include <algorithm>
#include <thread>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// Builds an exact Decimal from a literal so expectations compare decimals, not doubles. For
// example, dec("12.5") gives the decimal twelve and a half.
Decimal dec(const char *text)
{
    // The optional returned by fromString is dereferenced directly, so every caller here passes a
    // literal that parses.
    return *Decimal::fromString(QString::fromLatin1(text));
}

// Counts the saved rows of a table by asking the store directly, so pending objects in the context
// are not included. It answers -1 when the count query gives no result.
qint64 rowCount(DLPObjectContext &context, const QString &table)
{
    // The table name goes through SqlStore::quote because it is spliced into the SQL text rather
    // than bound.
    return context.store()
        .count(QStringLiteral("FROM ") + SqlStore::quote(table), {}, nullptr)
        .value_or(-1);
}

} // namespace

TEST(ObjectContext, SaveAssignsIncreasingKeysAndKeepsThemOnTheRecords)
{
    TestDatabase db(TestDatabase::Contents::UserOnly);
    auto &context = db.context();
    auto first = context.create<GWCategory>(QStringLiteral("Category"));
    auto second = context.create<GWCategory>(QStringLiteral("Category"));
    // Before the first save a new record has no key, its key attribute is unset, and it has no
    // string reference, since that reference is built from the key.
    EXPECT_FALSE(first->hasPrimaryKey());
    EXPECT_FALSE(first->valueForKey(QStringLiteral("categoryID")).isValid());
    EXPECT_TRUE(first->stringReferenceIdentifier().isEmpty());
    EXPECT_TRUE(first->isInserted());

    QString error;
    ASSERT_TRUE(context.saveChanges(&error)) << error.toStdString();
    EXPECT_TRUE(first->hasPrimaryKey());
    // Keys follow creation order: if the first category gets key 5, the second gets 6.
    EXPECT_EQ(second->primaryKey(), first->primaryKey() + 1);
    // The record's own ID attribute mirrors the key handed out at the save.
    EXPECT_EQ(first->categoryID().toLongLong(), first->primaryKey());
    EXPECT_FALSE(first->isInserted());
    EXPECT_FALSE(context.hasChanges());
}

TEST(ObjectContext, KeysAreNeverReusedAfterADelete)
{
    // File storage is needed so that closing and reopening reads the same database again.
    TestDatabase db(TestDatabase::Contents::UserOnly, TestDatabase::Storage::File);
    auto &context = db.context();
    auto category = context.create<GWCategory>(QStringLiteral("Category"));
    ASSERT_TRUE(context.saveChanges());
    const qint64 deletedKey = category->primaryKey();
    // The true argument skips the trash, so the row is removed outright and nothing holds its key
    // any more.
    context.deleteObject(category, true);
    ASSERT_TRUE(context.saveChanges());

    // Reopening drops every in-memory object, so the next key can only come from what the database
    // itself kept. The new key must still be above the deleted one.
    db.close();
    db.reopen();
    auto again = db.context().create<GWCategory>(QStringLiteral("Category"));
    ASSERT_TRUE(db.context().saveChanges());
    EXPECT_GT(again->primaryKey(), deletedKey);
}

TEST(ObjectContext, OneObjectPerRecord)
{
    TestDatabase db;
    auto &context = db.context();
    // The list, the lookup by key and the relationship getters must all yield the very same object
    // for a row.
    const auto all = context.objectsForEntityNamed(QStringLiteral("Opportunity"));
    ASSERT_EQ(all.size(), 1);
    // EXPECT_EQ on shared pointers compares identity, so equal contents in two separate objects
    // would fail here.
    EXPECT_EQ(all.first(), db.opportunity);
    EXPECT_EQ(context.objectForEntityNamed(QStringLiteral("Opportunity"), db.opportunity->primaryKey()),
              db.opportunity);
    EXPECT_EQ(db.project->opportunity(), db.opportunity);
    EXPECT_EQ(db.lineItems.first()->estimate(), db.estimate);
}

TEST(ObjectContext, ASecondContextSeesSavedRecordsButNotUnsavedOnes)
{
    TestDatabase db(TestDatabase::Contents::Sample, TestDatabase::Storage::File);
    auto &context = db.context();
    // The first context now holds an unsaved insert and an unsaved rename. Neither should reach
    // the second context until saveChanges runs.
    auto unsaved = context.create<GWOrganization>(QStringLiteral("Organization"));
    unsaved->setName(QStringLiteral("Not yet saved"));
    db.organization->setName(QStringLiteral("Renamed but not saved"));

    QString error;
    // This opens a second, independent context on the same store, with its own objects and its own
    // connection.
    auto other = DLPObjectContext::open(db.storeUrl(), &error);
    ASSERT_TRUE(other) << error.toStdString();
    const auto organizations = other->objects<GWOrganization>(QStringLiteral("Organization"));
    ASSERT_EQ(organizations.size(), 1);
    EXPECT_EQ(organizations.first()->name(), QStringLiteral("Hopper Widgets Ltd"));
    EXPECT_EQ(organizations.first()->primaryKey(), db.organization->primaryKey());
    // The estimate is fetched by key in the second context. Its two line items are then loaded
    // from the database, not taken from the first context.
    const auto estimate = other->objectForEntityNamed(QStringLiteral("Estimate"), db.estimate->primaryKey());
    ASSERT_TRUE(estimate);
    EXPECT_EQ(std::dynamic_pointer_cast<GWEstimate>(estimate)->lineItems().size(), 2);

    ASSERT_TRUE(context.saveChanges(&error)) << error.toStdString();
    // Asking again after the save reads the database afresh. The rename now shows, and the new
    // organization comes last because fetches answer in ascending key order.
    const auto afterSave = other->objects<GWOrganization>(QStringLiteral("Organization"));
    ASSERT_EQ(afterSave.size(), 2);
    EXPECT_EQ(afterSave.first()->name(), QStringLiteral("Renamed but not saved"));
    EXPECT_EQ(afterSave.last()->name(), QStringLiteral("Not yet saved"));
}

TEST(ObjectContext, FetchesSeeTheContextsOwnPendingChanges)
{
    TestDatabase db;
    auto &context = db.context();
    auto added = context.create<GWOrganization>(QStringLiteral("Organization"));
    added->setName(QStringLiteral("Added"));
    auto other = context.create<GWOrganization>(QStringLiteral("Organization"));
    other->setName(QStringLiteral("Dropped before saving"));
    // Deleting a record that was never saved just withdraws the insert, so the record never
    // appears in a fetch.
    context.deleteObject(other);
    auto names = [&] {
        QStringList list;
        for (const auto &o : context.objects<GWOrganization>(QStringLiteral("Organization")))
            list << o->name();
        return list;
    };
    // A fetch merges the saved rows with this context's pending inserts and leaves out its pending
    // deletes.
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Hopper Widgets Ltd"), QStringLiteral("Added")}));
    context.deleteObject(db.organization);
    EXPECT_EQ(names(), QStringList{QStringLiteral("Added")});
    // The count follows the same rule as the fetch: one pending insert, with the sample
    // organization pending deletion, gives 1.
    EXPECT_EQ(context.resultCountForEntityNamed(QStringLiteral("Organization")), 1);
    // Deleting a record clears the to-one relationships that point at it, without waiting for the
    // save.
    EXPECT_TRUE(db.person->organization() == nullptr) << "the person lets go of the deleted organisation";
}

TEST(ObjectContext, RelationshipsToUnsavedRecordsGetTheirKeysAtTheSave)
{
    TestDatabase db(TestDatabase::Contents::UserOnly);
    auto &context = db.context();
    auto estimate = context.create<GWEstimate>(QStringLiteral("Estimate"));
    auto line = context.create<GWLineItem>(QStringLiteral("LineItem"));
    // Adding to the to-many side sets the inverse to-one at once, so both sides agree before any
    // save.
    estimate->addToLineItems(line);
    EXPECT_EQ(line->estimate(), estimate);
    EXPECT_EQ(estimate->lineItems(), QList<GWLineItemPtr>{line});
    // The foreign-key attribute stays unset until the save, because the estimate has no key yet.
    EXPECT_FALSE(line->estimateID().isValid());

    ASSERT_TRUE(context.saveChanges());
    // At the save, the line's foreign key is filled with the key the estimate was just given.
    EXPECT_EQ(line->estimateID().toLongLong(), estimate->primaryKey());
    auto other = db.openAnotherContext();
    ASSERT_TRUE(other);
    auto stored = other->objectForEntityNamed(QStringLiteral("LineItem"), line->primaryKey());
    ASSERT_TRUE(stored);
    // Reading the raw attribute in another context shows that the key was written to the row
    // itself.
    EXPECT_EQ(stored->valueForKey(QStringLiteral("estimateID")).toLongLong(), estimate->primaryKey());
}

TEST(ObjectContext, StringReferencesRoundTrip)
{
    TestDatabase db;
    auto &context = db.context();
    const QList<DLPObjectPtr> records = {db.person, db.organization, db.opportunity, db.project,
                                         db.estimate, db.product, db.billableCategory, db.user};
    for (const DLPObjectPtr &record : records) {
        const QString reference = record->stringReferenceIdentifier();
        // A reference has the form "<entityName>-<key>", for example "Opportunity-3".
        EXPECT_EQ(reference, record->entityName() + "-" + QString::number(record->primaryKey()));
        EXPECT_EQ(context.objectForStringReferenceIdentifier(reference), record) << reference.toStdString();
    }
    // The billable category subclass still uses "Category" as its entity name in references.
    EXPECT_EQ(db.billableCategory->stringReferenceIdentifier(),
              QStringLiteral("Category-%1").arg(db.billableCategory->primaryKey()));

    // Each of these must resolve to nullptr: an empty string, no dash, an empty key, a key that is
    // not a number, key 0, a negative key, an unknown entity, an empty entity name, and a key with
    // no row.
    const QStringList bad = {QString(), QStringLiteral("Category"), QStringLiteral("Category-"),
                             QStringLiteral("Category-x"), QStringLiteral("Category-0"),
                             QStringLiteral("Category--3"), QStringLiteral("NoSuchEntity-1"),
                             QStringLiteral("-1"), QStringLiteral("Category-999999")};
    for (const QString &reference : bad)
        EXPECT_EQ(context.objectForStringReferenceIdentifier(reference), nullptr) << reference.toStdString();
}

TEST(ObjectContext, DeleteGoesToTheTrashUnlessSkipped)
{
    TestDatabase db;
    auto &context = db.context();
    const qint64 taskKey = db.task->primaryKey();
    const qint64 noteKey = db.expenseNote->primaryKey();
    // With true, the task skips the trash. The note uses the default, and the trash counts below
    // show that the default puts the row in the trash.
    context.deleteObject(db.task, true);
    context.deleteObject(db.expenseNote);
    ASSERT_TRUE(context.saveChanges());
    EXPECT_EQ(context.store().trashCount(QStringLiteral("Task"), taskKey), 0);
    EXPECT_EQ(context.store().trashCount(QStringLiteral("Note"), noteKey), 1);
    // After the save, neither record can be found by key in the context, whether or not it went to
    // the trash.
    EXPECT_EQ(context.objectForEntityNamed(QStringLiteral("Task"), taskKey), nullptr);
    EXPECT_EQ(context.objectForEntityNamed(QStringLiteral("Note"), noteKey), nullptr);
    // The opportunity's task list empties, because deleting a record removes it from its links.
    EXPECT_TRUE(db.opportunity->tasks().isEmpty()) << "its links went with it";
}

TEST(ObjectContext, DeletingAnEstimateTakesItsLinesAndDataRowsAlong)
{
    TestDatabase db;
    auto &context = db.context();
    auto line = db.lineItems.first();
    // A data row is added to the first line and saved, so it is included in mapsBefore and must go
    // when the estimate goes.
    auto lineData = line->createAndAddToConnectorMaps();
    lineData->setForeignEntityType(QStringLiteral("LineItem"));
    ASSERT_TRUE(context.saveChanges());
    const qint64 mapsBefore = rowCount(context, QStringLiteral("ConnectorMap"));

    context.deleteObject(db.estimate, true);
    // The cascade is applied when deleteObject is called: the estimate's lines and its data row
    // are marked deleted before any save.
    EXPECT_TRUE(line->isDeleted());
    EXPECT_TRUE(db.estimateData->isDeleted());
    ASSERT_TRUE(context.saveChanges());
    EXPECT_EQ(rowCount(context, QStringLiteral("LineItem")), 0);
    // Two connector map rows go: the one just made for the line and the estimate's own data row.
    EXPECT_EQ(rowCount(context, QStringLiteral("ConnectorMap")), mapsBefore - 2);
    EXPECT_TRUE(db.opportunity->estimates().isEmpty());
    // The product survives, but the deleted lines leave its lineItems list.
    EXPECT_EQ(db.product->lineItems().size(), 0);
}

TEST(ObjectContext, AFailedSaveReportsAndLosesNothing)
{
    TestDatabase db;
    auto &context = db.context();
    auto added = context.create<GWOrganization>(QStringLiteral("Organization"));
    added->setName(QStringLiteral("Pending"));
    // A date no save would stamp: the failed save must put it back.
    const QDateTime addedModified(QDate(2001, 2, 3), QTime(4, 5, 6), QTimeZone::utc());
    ASSERT_TRUE(added->setStoredValue(QStringLiteral("modifyDate"), addedModified));
    db.person->setLastName(QStringLiteral("Hopper-Murray"));
    // A line on an estimate that does not exist: the database refuses it.
    auto orphan = context.create<GWLineItem>(QStringLiteral("LineItem"));
    // This sets the raw foreign key with no related object, giving a key for which no estimate row
    // exists.
    ASSERT_TRUE(orphan->setValueForKey(qint64(987654), QStringLiteral("estimateID")));

    QString error;
    // The database refuses the orphan line, so the whole save returns false. The message is
    // written to error and also kept in lastError.
    EXPECT_FALSE(context.saveChanges(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(context.lastError(), error);
    // The save takes back the keys it handed out, so the insert goes back to having no key.
    EXPECT_FALSE(added->hasPrimaryKey()) << "keys handed out by the failed save are taken back";
    EXPECT_EQ(added->dateValue(QStringLiteral("modifyDate")), addedModified);
    EXPECT_EQ(added->name(), QStringLiteral("Pending"));
    // All three pending changes stay pending, ready for another attempt.
    EXPECT_TRUE(context.hasChanges());

    auto other = db.openAnotherContext();
    ASSERT_TRUE(other);
    // Another context sees none of the failed save's rows: still one organization and two lines.
    // No part of the save was written.
    EXPECT_EQ(other->resultCountForEntityNamed(QStringLiteral("Organization")), 1);
    auto storedPerson = other->objectForEntityNamed(QStringLiteral("Contact"), db.person->primaryKey());
    // The stored person still has the old name, so the pending last-name change did not reach the
    // database.
    EXPECT_EQ(storedPerson->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("Grace Hopper"));
    EXPECT_EQ(other->resultCountForEntityNamed(QStringLiteral("LineItem")), 2);

    // Mending the fault lets the same pending changes through.
    orphan->setEstimate(db.estimate);
    // With the line now pointing at a real estimate, the same pending changes save, and the
    // estimate gains a third line.
    ASSERT_TRUE(context.saveChanges(&error)) << error.toStdString();
    EXPECT_TRUE(added->hasPrimaryKey());
    EXPECT_EQ(db.estimate->lineItems().size(), 3);
}

TEST(ObjectContext, RevertDropsPendingChanges)
{
    TestDatabase db;
    auto &context = db.context();
    db.person->setLastName(QStringLiteral("Changed"));
    auto added = context.create<GWOrganization>(QStringLiteral("Organization"));
    context.deleteObject(db.task);
    // Reverting undoes the edit, withdraws the insert and cancels the pending delete.
    context.revertChanges();
    EXPECT_FALSE(context.hasChanges());
    EXPECT_EQ(db.person->name(), QStringLiteral("Grace Hopper"));
    EXPECT_FALSE(db.task->isDeleted());
    EXPECT_EQ(context.resultCountForEntityNamed(QStringLiteral("Organization")), 1);
    // A reverted insert is detached from the context altogether.
    EXPECT_EQ(added->objectContext(), nullptr);
}

TEST(ObjectContext, LinksBetweenRecords)
{
    TestDatabase db;
    auto &context = db.context();
    // These links come from the sample data, and each one reads the same from both ends.
    EXPECT_EQ(db.opportunity->contacts(), QList<GWContactPtr>{db.person});
    EXPECT_EQ(db.person->opportunities(), QList<GWOpportunityPtr>{db.opportunity});
    EXPECT_EQ(db.organization->contacts(), QList<GWContactPtr>{db.person});
    EXPECT_EQ(db.project->timeblocks(), QList<GWTimeblockPtr>{db.appointment});

    auto second = context.create<GWContact>(QStringLiteral("Contact"));
    second->setFirstName(QStringLiteral("Alan"));
    // linkObject accepts the pair in either order, as the later call with the arguments swapped
    // shows. The link shows at once, even though the contact has no key yet.
    EXPECT_TRUE(context.linkObject(db.opportunity, second));
    EXPECT_EQ(db.opportunity->contacts().size(), 2) << "a link to an unsaved record shows at once";
    // unlinkObject, too, takes the pair in either order.
    EXPECT_TRUE(context.unlinkObject(second, db.opportunity));
    EXPECT_EQ(db.opportunity->contacts().size(), 1);
    EXPECT_TRUE(context.linkObject(second, db.opportunity));
    ASSERT_TRUE(context.saveChanges());

    auto other = db.openAnotherContext();
    auto opportunity = std::dynamic_pointer_cast<GWOpportunity>(
        other->objectForEntityNamed(QStringLiteral("Opportunity"), db.opportunity->primaryKey()));
    ASSERT_TRUE(opportunity);
    // The link was written at the save, so another context sees two contacts on the opportunity.
    EXPECT_EQ(opportunity->contacts().size(), 2);

    // Pairs that cannot be linked.
    EXPECT_FALSE(context.linkObject(db.person, db.person));
    // Every refused pair returns false: a record with itself, an estimate with a person, a project
    // with its opportunity, a null record, and a record from another context.
    EXPECT_FALSE(context.linkObject(db.estimate, db.person));
    EXPECT_FALSE(context.linkObject(db.project, db.opportunity)) << "a project has its opportunity";
    EXPECT_FALSE(context.linkObject(db.person, nullptr));
    EXPECT_FALSE(context.linkObject(db.person, opportunity)) << "records of another context";
}

TEST(ObjectContext, LineItemDerivedValues)
{
    TestDatabase db;
    const auto widgets = db.lineItems.at(0);
    const auto installation = db.lineItems.at(1);
    // These values come from the sample line items. For the widgets, 37.5 / 12.5 gives 3 units.
    EXPECT_EQ(widgets->salePrice(), dec("12.5"));
    EXPECT_EQ(widgets->total(), dec("37.5"));
    EXPECT_EQ(installation->salePrice(), dec("60"));
    EXPECT_EQ(installation->discountInDollars(), dec("15"));
    EXPECT_EQ(installation->total(), dec("135"));
    // The estimate total is the sum of its line totals: 37.5 + 135 = 172.5.
    EXPECT_EQ(db.estimate->total(), dec("172.5"));
    // valueForKey exposes the derived sale price as a Decimal inside the QVariant.
    EXPECT_EQ(widgets->valueForKey(QStringLiteral("salePrice")).value<Decimal>(), dec("12.5"));

    widgets->setSalePrice(dec("15"));
    EXPECT_EQ(widgets->costOfGoods(), dec("10"));
    // Profit here follows sale price minus cost of goods: 15 − 10 = 5.
    EXPECT_EQ(widgets->profit(), dec("5"));
    // setValueForKey accepts decimal text for a Decimal key and parses it. Profit becomes 11.25 −
    // 10 = 1.25.
    EXPECT_TRUE(widgets->setValueForKey(QStringLiteral("11.25"), QStringLiteral("salePrice")));
    EXPECT_EQ(widgets->profit(), dec("1.25"));
}

TEST(ObjectContext, ValuesSurviveTheDatabaseExactly)
{
    TestDatabase db(TestDatabase::Contents::Sample, TestDatabase::Storage::File);
    // Twenty integer digits and nine fraction digits, beyond what a double holds exactly.
    const auto big = dec("12345678901234567890.123456789");
    db.product->setCostOfGoods(big);
    const QDateTime when(QDate(2031, 7, 9), QTime(13, 14, 15, 678), QTimeZone::utc());
    // A moment keeps its millisecond; Extra Date 1 is a day, and keeps the day.
    db.task->setCompleteDate(when);
    // extraDate1 is stored as a day, so on reading back it is compared with
    // CalendarDay::storedDate of the day of when, not with when itself.
    db.product->setExtraDate1(when);
    db.product->setExtra(3, QStringLiteral("Grüße – 日本"));
    ASSERT_TRUE(db.context().saveChanges());
    const qint64 key = db.product->primaryKey();
    db.close();
    // Reopening drops every cached object, so each check below reads what the database kept.
    db.reopen();
    auto product = std::dynamic_pointer_cast<GWProductService>(
        db.context().objectForEntityNamed(QStringLiteral("ProductService"), key));
    ASSERT_TRUE(product);
    EXPECT_EQ(product->costOfGoods(), big);
    EXPECT_EQ(product->extraDate1(), CalendarDay::storedDate(CalendarDay::dayOf(when)));
    auto task = std::dynamic_pointer_cast<GWTask>(
        db.context().objectForEntityNamed(QStringLiteral("Task"), db.task->primaryKey()));
    ASSERT_TRUE(task);
    // completeDate is a moment and must come back with its millisecond, 678.
    EXPECT_EQ(task->completeDate(), when);
    EXPECT_EQ(product->extra(3), QStringLiteral("Grüße – 日本"));
    EXPECT_TRUE(product->isProduct());
    auto note = std::dynamic_pointer_cast<GWNote>(
        db.context().objects<GWNote>(QStringLiteral("Note")).value(0));
    ASSERT_TRUE(note);
    // iotbExpense comes from the sample note. Its value is a map whose charge is a Decimal and
    // whose invoiceDate is a UTC datetime.
    const QVariantMap expense = note->valueForKey(QStringLiteral("iotbExpense")).toMap();
    EXPECT_EQ(expense.value(QStringLiteral("charge")).value<Decimal>(), dec("120.5"));
    EXPECT_EQ(expense.value(QStringLiteral("invoiceDate")).toDateTime(),
              QDateTime(QDate(2024, 3, 6), QTime(9, 0), QTimeZone::utc()));
}

TEST(ObjectContext, WrongValuesAreRefusedAndLeaveTheRecordAlone)
{
    TestDatabase db;
    // Each case pairs a key of a line item with a value of the wrong kind. The cases cover: text
    // for a number, a map for a decimal, text for a flag, a fraction for a code, text for a date,
    // a write to the primary key, an unknown key, a person for the estimate relationship, and a
    // list for a to-many relationship.
    const struct
    {
        const char *key;
        QVariant value;
    } cases[] = {
        {"units", QStringLiteral("three")},
        {"costOfGoods", QVariantMap()},
        {"useTax1", QStringLiteral("perhaps")},
        {"typeCode", 2.5},
        {"createDate", QStringLiteral("yesterday")},
        {"lineItemID", qint64(5)},
        {"noSuchKey", 1},
        {"estimate", KVC::wrap(db.person)},
        {"connectorMaps", QVariantList()},
    };
    const auto line = db.lineItems.first();
    for (const auto &c : cases) {
        const QVariant before = line->valueForKey(QString::fromLatin1(c.key));
        // Every case must be refused with false, not converted or partly applied.
        EXPECT_FALSE(line->setValueForKey(c.value, QString::fromLatin1(c.key))) << c.key;
        const QVariant after = line->valueForKey(QString::fromLatin1(c.key));
        // Comparing the value before and after covers keys that hold a value as well as keys that
        // are unset.
        EXPECT_EQ(after, before) << c.key;
    }
    // A refused set must not mark the record changed, so the context stays clean after all nine
    // cases.
    EXPECT_FALSE(db.context().hasChanges());
}

TEST(ObjectContext, AppointmentsKnowTheirAttendees)
{
    TestDatabase db;
    auto &context = db.context();
    auto other = context.create<GWUser>(QStringLiteral("User"));
    other->setName(QStringLiteral("Bob"));
    // The sample appointment already has db.user as an attendee. Adding a second user as Declined
    // makes two attendees.
    db.appointment->addMeetingAttendee(other, GWTimeblock::Declined);
    EXPECT_TRUE(db.appointment->isUserPendingOrAcceptedMeetingInvitee(db.user));
    // A declined attendee is neither pending nor accepted.
    EXPECT_FALSE(db.appointment->isUserPendingOrAcceptedMeetingInvitee(other));
    ASSERT_TRUE(context.saveChanges());
    EXPECT_EQ(db.appointment->meetingAttendees().size(), 2);
    // The sample appointment lasts 5400 seconds, which is 90 minutes.
    EXPECT_EQ(db.appointment->durationSeconds(), 5400);
    // Adding the same user again updates their status rather than adding a row, so the attendee
    // count stays at 2.
    db.appointment->addMeetingAttendee(other, GWTimeblock::Pending);
    EXPECT_TRUE(db.appointment->isUserPendingOrAcceptedMeetingInvitee(other));
    EXPECT_EQ(db.appointment->attendees().size(), 2);
}

TEST(ObjectContext, OptionsCacheListsActiveRecordsByName)
{
    TestDatabase db;
    auto &context = db.context();
    auto names = [&](const char *key) {
        QStringList list;
        // Each key names a list in the options cache. An unknown key gives an empty list rather
        // than failing.
        for (const auto &o : context.optionsCache().objectsForKey(QString::fromLatin1(key)))
            list << o->valueForKey(QStringLiteral("name")).toString();
        return list;
    };
    EXPECT_EQ(names("activeTaskCategories"), QStringList{QStringLiteral("Billable work")});
    EXPECT_EQ(names("activeTimeblockCategories"), QStringList{QStringLiteral("Billable work")});
    EXPECT_EQ(names("activeOrganizationCategories"), QStringList{QStringLiteral("Supplier")});
    EXPECT_TRUE(names("activeProjectCategories").isEmpty());
    EXPECT_EQ(names("activeUsers"), QStringList{QStringLiteral("Ada Admin")});
    EXPECT_TRUE(names("noSuchList").isEmpty());

    auto another = context.create<GWUser>(QStringLiteral("User"));
    another->setName(QStringLiteral("aaron"));
    // The cache is not refreshed by the insert alone, so the new user is missing until saveChanges
    // runs.
    EXPECT_EQ(names("activeUsers").size(), 1) << "cached until the next save";
    ASSERT_TRUE(context.saveChanges());
    // After the save, "aaron" sorts before "Ada Admin". That is a case-insensitive order; by code
    // points, "Ada" would come first.
    EXPECT_EQ(names("activeUsers"), (QStringList{QStringLiteral("aaron"), QStringLiteral("Ada Admin")}));
}

TEST(ObjectContext, ChildContextWorksOnItsOwnConnection)
{
    TestDatabase db(TestDatabase::Contents::Sample, TestDatabase::Storage::File);
    auto &context = db.context();
    QString error;
    // The child context is made from this context, with its own connection to the same file store.
    auto child = context.createChildContext(&error);
    ASSERT_TRUE(child) << error.toStdString();
    EXPECT_EQ(child->parentContext(), &context);
    ASSERT_TRUE(child->user());
    EXPECT_EQ(child->user()->primaryKey(), db.user->primaryKey());
    // The child has its own object for the same user row: the key is equal, but the pointer is
    // different.
    EXPECT_NE(child->user(), db.user);

    auto category = child->create<GWCategory>(QStringLiteral("Category"));
    category->setName(QStringLiteral("From the worker"));
    // Once the child saves, the parent finds the new row through its string reference.
    ASSERT_TRUE(child->subObjectContextSaveChanges(&error)) << error.toStdString();
    const auto seen = context.objectForStringReferenceIdentifier(category->stringReferenceIdentifier());
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("From the worker"));
}

TEST(ObjectContext, AFetchAskedAgainSeesWhatAnotherConnectionSavedMeanwhile)
{
    // Fetches keep their statements prepared; each asking still reads the database afresh.
    TestDatabase db(TestDatabase::Contents::Sample, TestDatabase::Storage::File);
    auto &context = db.context();
    QString error;
    auto other = context.createChildContext(&error);
    ASSERT_TRUE(other) << error.toStdString();
    // $prefix is bound from bindings at each fetch, and the same qualifier text is used every
    // time.
    const QString qualifier = QStringLiteral("name BEGINSWITH $prefix");
    const QVariantMap bindings {{QStringLiteral("prefix"), QStringLiteral("Shared ")}};
    auto names = [&] {
        QStringList list;
        for (const auto &c : context.objects<GWCategory>(QStringLiteral("Category"), qualifier, bindings))
            list << c->name();
        return list;
    };
    // No category starts with "Shared " yet, so the first fetch is empty.
    EXPECT_TRUE(names().isEmpty());

    auto category = other->create<GWCategory>(QStringLiteral("Category"));
    category->setName(QStringLiteral("Shared one"));
    ASSERT_TRUE(other->subObjectContextSaveChanges(&error)) << error.toStdString();
    // The insert was made by the child's connection, yet the parent's repeated fetch sees it.
    EXPECT_EQ(names(), QStringList {QStringLiteral("Shared one")}) << "inserted";

    category->setName(QStringLiteral("Shared two"));
    ASSERT_TRUE(other->subObjectContextSaveChanges(&error)) << error.toStdString();
    // A changed name is also seen, so the fetch does not answer from what it read before.
    EXPECT_EQ(names(), QStringList {QStringLiteral("Shared two")}) << "changed";
    const auto byKey = context.objectForEntityNamed(QStringLiteral("Category"), category->primaryKey());
    ASSERT_TRUE(byKey);
    // Two lookups by key return the same object, keeping one object per row.
    EXPECT_EQ(context.objectForEntityNamed(QStringLiteral("Category"), category->primaryKey()), byKey);

    other->deleteObject(category, true);
    ASSERT_TRUE(other->subObjectContextSaveChanges(&error)) << error.toStdString();
    EXPECT_TRUE(names().isEmpty()) << "deleted";
    // Once the deletion is saved, the lookup by key answers nothing.
    EXPECT_FALSE(context.objectForEntityNamed(QStringLiteral("Category"), category->primaryKey()));
}

TEST(ObjectContext, RecordsOutliveTheirContextSafely)
{
    GWOpportunityPtr opportunity;
    {
        TestDatabase db;
        // The database and its context are destroyed at the end of this block, while the
        // opportunity is still held here.
        opportunity = db.opportunity;
    }
    // A record that outlives its context is detached from it, but it keeps the values it had
    // loaded.
    EXPECT_EQ(opportunity->objectContext(), nullptr);
    EXPECT_EQ(opportunity->name(), QStringLiteral("Kitchen refit"));
    // With no context left, relationships read as empty and are not loaded.
    EXPECT_TRUE(opportunity->projects().isEmpty());
    // The setter must still work on the detached record, changing only its in-memory value.
    opportunity->setName(QStringLiteral("Still editable in memory"));
}

TEST(ObjectContext, NewRecordsGetTheHostsInitialValues)
{
    TestDatabase db(TestDatabase::Contents::UserOnly);
    auto &context = db.context();
    auto opportunity = context.create<GWOpportunity>(QStringLiteral("Opportunity"));
    // A new opportunity starts open, assigned to the context's user, with a creation date already
    // set.
    EXPECT_EQ(opportunity->opportunityStateType(), GWOpportunity::Open);
    EXPECT_EQ(opportunity->opportunityStateString(), QStringLiteral("Open"));
    EXPECT_EQ(opportunity->assignedTo(), db.user);
    EXPECT_TRUE(opportunity->createDate().isValid());
    auto project = context.create<GWProject>(QStringLiteral("Project"));
    EXPECT_EQ(project->statusString(), QStringLiteral("New"));
    EXPECT_TRUE(project->isActive());
    auto line = context.create<GWLineItem>(QStringLiteral("LineItem"));
    // A new line starts with 1 unit and no price, so its total is 0.
    EXPECT_EQ(line->units(), Decimal(1));
    EXPECT_EQ(line->total(), Decimal(0));
    auto product = context.create<GWProductService>(QStringLiteral("ProductService"));
    EXPECT_EQ(product->typeCode(), GWProductService::Product);
    auto category = context.create<GWCategory>(QStringLiteral("Category"));
    EXPECT_TRUE(category->active());
    // With false as the third argument, no initial values are applied: the category is not active
    // and has no creation date.
    auto bare = context.create<GWCategory>(QStringLiteral("Category"), true, false);
    EXPECT_FALSE(bare->active());
    EXPECT_FALSE(bare->valueForKey(QStringLiteral("createDate")).isValid());
    // An entity name that does not exist yields nullptr instead of a record.
    EXPECT_EQ(context.createObjectForEntityNamed(QStringLiteral("NoSuchEntity")), nullptr);
}

TEST(ObjectContext, ANewerDatabaseIsRefused)
{
    TestDatabase db(TestDatabase::Contents::UserOnly, TestDatabase::Storage::File);
    // This writes a schema version one above EntitySchema::Version into the stored schema info,
    // making the file look as if a newer program wrote it.
    ASSERT_TRUE(db.context().store().execute(
        QStringLiteral("UPDATE \"SchemaInfo\" SET \"value\" = ? WHERE \"name\" = ?"),
        {QString::number(EntitySchema::Version + 1), QStringLiteral("version")}, nullptr));
    db.close();
    QString error;
    // Opening refuses the file, returns nullptr, and says why in error.
    EXPECT_EQ(DLPObjectContext::open(db.storeUrl(), &error), nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("newer version"))) << error.toStdString();
}

TEST(ObjectContext, ChangingARecordAnotherConnectionDeletedFailsTheSave)
{
    TestDatabase db(TestDatabase::Contents::Sample, TestDatabase::Storage::File);
    auto other = db.openAnotherContext();
    ASSERT_TRUE(other);
    // The second context loads the task before the first context deletes it.
    auto task = other->objectForEntityNamed(QStringLiteral("Task"), db.task->primaryKey());
    ASSERT_TRUE(task);
    db.context().deleteObject(db.task, true);
    ASSERT_TRUE(db.context().saveChanges());

    task->setValueForKey(QStringLiteral("Renamed"), QStringLiteral("name"));
    QString error;
    // The second context's change targets a row that is gone, so its save fails with a message
    // saying so, and its changes stay pending.
    EXPECT_FALSE(other->saveChanges(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("no longer in the database"))) << error.toStdString();
    EXPECT_TRUE(other->hasChanges());
    other->revertChanges();
    // Reverting brings the task in line with the database: it is marked deleted and detached.
    EXPECT_TRUE(task->isDeleted());
    EXPECT_EQ(task->objectContext(), nullptr);
    // Nothing is pending after the revert, so the next save succeeds.
    EXPECT_TRUE(other->saveChanges());
}

TEST(ObjectContext, EverythingLinkedToARecord)
{
    TestDatabase db;
    QStringList names;
    // Each linked record is labelled "entity:name" and the labels are sorted, so the order in
    // which linkedObjects answers does not matter.
    for (const auto &o : db.project->linkedObjects())
        names << o->entityName() + ":" + o->valueForKey(QStringLiteral("name")).toString();
    names.sort();
    EXPECT_EQ(names, (QStringList{"Contact:Grace Hopper", "Note:Tiles", "Timeblock:Site visit"}));
    // The estimate has no links of this kind in the sample, so the list is empty.
    EXPECT_TRUE(db.estimate->linkedObjects().isEmpty());
}

TEST(ObjectContext, AChildContextWorksInAWorkerThread)
{
    TestDatabase db(TestDatabase::Contents::Sample, TestDatabase::Storage::File);
    const QString url = db.storeUrl();
    qint64 counted = -1;
    QString error;
    std::thread worker([&] {
        // The worker's own connection, made and dropped in the worker.
        auto context = DLPObjectContext::open(url, &error);
        // If opening fails, the worker leaves at once. error then holds the reason, which the main
        // thread reports after the join.
        if (!context)
            return;
        // The sample estimate's two lines, read through the worker's own connection.
        counted = context->resultCountForEntityNamed(QStringLiteral("LineItem"));
        auto category = context->create<GWCategory>(QStringLiteral("Category"));
        category->setName(QStringLiteral("Made by the worker"));
        EXPECT_TRUE(context->saveChanges(&error));
    });
    // join completes before counted and error are read, so the worker's writes to them are seen.
    worker.join();
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(counted, 2);
    // The main context finds the worker's category with a bound qualifier, so the row reached the
    // database.
    EXPECT_EQ(db.context().resultCountForEntityNamed(QStringLiteral("Category"), QStringLiteral("name == $n"),
                                                     {{QStringLiteral("n"), QStringLiteral("Made by the worker")}}),
              1);
}

TEST(ObjectContext, KeyPathsReadThroughRecords)
{
    TestDatabase db;
    const QVariant estimate = KVC::wrap(db.estimate);
    // "@sum.total" adds the line totals, 37.5 + 135 = 172.5, and "@count" counts the lines.
    EXPECT_EQ(KVC::valueForKeyPath(estimate, QStringLiteral("lineItems.@sum.total")).value<Decimal>(), dec("172.5"));
    EXPECT_EQ(KVC::valueForKeyPath(estimate, QStringLiteral("lineItems.@count")).toInt(), 2);
    // A to-many step followed by an attribute gives a list with one name per project.
    EXPECT_EQ(KVC::valueForKeyPath(estimate, QStringLiteral("opportunity.projects.name")).toList().value(0).toString(),
              QStringLiteral("Kitchen refit works"));
    // Key paths follow chained to-one relationships down to an attribute.
    EXPECT_EQ(KVC::valueForKeyPath(estimate, QStringLiteral("sendTo.defaultGeoAddress.city")).toString(),
              QStringLiteral("Bondi"));
    EXPECT_EQ(KVC::valueForKeyPath(KVC::wrap(db.user), QStringLiteral("contact.name")).toString(),
              QStringLiteral("Ada Admin"));
}

// A person's and an organisation's e-mail address, kept where their forms keep it, reads
// as their default e-mail address, through key paths as the documents and templates read it.
TEST(ObjectContext, PartiesGiveTheirDefaultEmailAddress)
{
    // The second contact is given no address, to cover the case where no default address exists.
    TestDatabase db(TestDatabase::Contents::UserOnly);
    auto &context = db.context();
    auto person = context.create<GWContact>(QStringLiteral("Contact"));
    person->setFirstName(QStringLiteral("Mia"));
    auto organization = context.create<GWOrganization>(QStringLiteral("Organization"));
    organization->setName(QStringLiteral("Harbour Street Bakery"));
    auto silent = context.create<GWContact>(QStringLiteral("Contact"));
    silent->setFirstName(QStringLiteral("Noah"));
    person->setCustomValueForKey(QStringLiteral("mia@harbourbakery.example"),
                                 QStringLiteral("emailAddress"));
    // The surrounding spaces are stored as given, and the case below expects them trimmed when
    // read back.
    organization->setCustomValueForKey(QStringLiteral(" orders@harbourbakery.example "),
                                       QStringLiteral("emailAddress"));
    ASSERT_TRUE(context.saveChanges());
    const struct
    {
        const char *name;
        std::shared_ptr<DLPObject> party;
        QString address;
    } cases[] = {
        {"person", person, QStringLiteral("mia@harbourbakery.example")},
        {"organisation", organization, QStringLiteral("orders@harbourbakery.example")},
        {"person without an address", silent, QString()},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(
            KVC::valueForKeyPath(KVC::wrap(c.party), QStringLiteral("defaultEmailAddress.url"))
                .toString(),
            c.address)
            << c.name;
        // With no address, valueForKey of defaultEmailAddress gives an invalid QVariant, not an
        // empty object.
        EXPECT_EQ(c.party->valueForKey(QStringLiteral("defaultEmailAddress")).isValid(),
                  !c.address.isEmpty())
            << c.name;
    }
}

// Saves of many records write them several rows a statement (or as one stream on
// PostgreSQL), and fetches read them back in bulk: every kind of value, the awkward texts,
// empty values and the custom values must come back as they were, record by record.
TEST(ObjectContext, ManyNewRecordsSurviveTheDatabaseExactly)
{
    TestDatabase db(TestDatabase::Contents::UserOnly, TestDatabase::Storage::File);
    auto &context = db.context();
    // These seven texts cycle over the records. They cover tabs, line breaks, backslashes,
    // non-ASCII text, a null string, an empty string, and quote characters.
    const QStringList texts {QStringLiteral("tab\there"), QStringLiteral("two\nlines\r\n"), QStringLiteral("back\\slash \\N"),
                             QStringLiteral("Grüße – 日本 😀"), QString(), QStringLiteral(""), QStringLiteral("'quoted\" ; --")};
    const QDateTime start(QDate(2031, 7, 9), QTime(13, 14, 15, 678), QTimeZone::utc());
    // 300 rows: more than one statement's worth, and a remainder of odd sizes.
    constexpr int Count = 300;
    // Each product varies in its own way: details cycle every 7 records, the type alternates,
    // every third product is active, every fourth has no extraDate1, every fifth has a custom
    // value, and every seventh has a comment.
    QList<std::shared_ptr<GWProductService>> products;
    QList<std::shared_ptr<GWLargeData>> comments;
    for (int i = 0; i < Count; ++i) {
        auto product = context.create<GWProductService>(QStringLiteral("ProductService"));
        product->setName(QStringLiteral("Product %1").arg(i));
        product->setDetails(texts.at(i % texts.size()));
        product->setTypeCode(i % 2 ? GWProductService::Service : GWProductService::Product);
        product->setCostOfGoods(dec("-12345678901234567890.123456789") + Decimal(i));
        product->setActive(i % 3 == 0);
        if (i % 4 != 0)
            product->setExtraDate1(start.addMSecs(qint64(i) * 1001));
        if (i % 5 == 0)
            product->setCustomValueForKey(QStringLiteral("tab\tand\nline %1").arg(i), QStringLiteral("note"));
        if (i % 7 == 0) {
            auto comment = context.create<GWLargeData>(QStringLiteral("LargeData"));
            QByteArray bytes;
            for (int b = 0; b < 256; ++b)
                bytes += char((b + i) % 256);
            // When i is a multiple of 14 (0, 14, 28, …), the comment holds an 8-byte text of
            // backslashes and control characters instead.
            comment->setRawData(i % 14 ? bytes : QByteArray("\\N\t\n\\x00", 8));
            product->setComment(comment);
            comments << comment;
        }
        products << product;
    }
    QString error;
    ASSERT_TRUE(context.saveChanges(&error)) << error.toStdString();

    auto other = db.openAnotherContext(&error);
    ASSERT_TRUE(other) << error.toStdString();
    const auto stored = other->objects<GWProductService>(QStringLiteral("ProductService"));
    ASSERT_EQ(stored.size(), Count);
    for (int i = 0; i < Count; ++i) {
        const auto &mine = products.at(i);
        // stored.at(i) pairs with products.at(i) because keys follow creation order and fetches
        // answer in ascending key order.
        const auto &theirs = stored.at(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(theirs->primaryKey(), mine->primaryKey());
        EXPECT_EQ(theirs->name(), mine->name());
        EXPECT_EQ(theirs->details(), mine->details());
        EXPECT_EQ(theirs->typeCode(), mine->typeCode());
        EXPECT_EQ(theirs->costOfGoods(), mine->costOfGoods());
        // Units were never set, so the new-record value of 1 must come back.
        EXPECT_EQ(theirs->units(), Decimal(1));
        EXPECT_EQ(theirs->active(), i % 3 == 0);
        EXPECT_EQ(theirs->extraDate1(), mine->extraDate1());
        EXPECT_EQ(theirs->dateValue(QStringLiteral("createDate")), mine->dateValue(QStringLiteral("createDate")));
        EXPECT_EQ(theirs->customValues(), mine->customValues());
        const auto comment = theirs->comment();
        // ASSERT stops this record's checks if a comment is missing or unexpected, before rawData
        // would be read from it.
        ASSERT_EQ(bool(comment), i % 7 == 0);
        if (comment) {
            EXPECT_EQ(comment->rawData(), mine->comment()->rawData());
        }
    }
    // A qualifier's bound values reach the bulk read too.
    EXPECT_EQ(other->objects<GWProductService>(QStringLiteral("ProductService"), QStringLiteral("details == $d"),
                                               {{QStringLiteral("d"), texts.at(1)}})
                  .size(),
              (Count + int(texts.size()) - 2) / int(texts.size()));
}

// Texts are read row after row, a short one that repeats sharing the text read before: each
// record must still read its own, whatever the row before held (same bytes, same length but
// other characters, non-ASCII text of the same byte length).
TEST(ObjectContext, TextsReadBackRowAfterRowAsStored)
{
    TestDatabase db(TestDatabase::Contents::UserOnly, TestDatabase::Storage::File);
    // Neighbouring names repeat, differ only in their last letter, switch between ASCII and
    // non-ASCII text, are null, or are long repeats.
    const QStringList names {QStringLiteral("ZVBR"), QStringLiteral("ZVBR"), QStringLiteral("ZVBS"),
                             QStringLiteral("é"), QStringLiteral("ab"), QStringLiteral("ab"),
                             QStringLiteral("Ã©"), QStringLiteral("é"), QString(), QStringLiteral("x"),
                             QString(40, QLatin1Char('y')), QString(40, QLatin1Char('y')), QStringLiteral("x")};
    for (const QString &name : names) {
        auto estimate = db.context().create<GWEstimate>(QStringLiteral("Estimate"));
        estimate->setName(name);
    }
    QString error;
    ASSERT_TRUE(db.context().saveChanges(&error)) << error.toStdString();

    auto other = db.openAnotherContext();
    ASSERT_TRUE(other);
    const auto read = other->objects<GWEstimate>(QStringLiteral("Estimate"));
    ASSERT_EQ(read.size(), names.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        EXPECT_EQ(read.at(i)->name(), names.at(i)) << i;
    read.at(0)->setName(QStringLiteral("Changed"));
    // Renaming the first record must not touch the second, even though both were read as the same
    // text.
    EXPECT_EQ(read.at(1)->name(), QStringLiteral("ZVBR")) << "a shared text is the record's own";
}

// Fetches answer stored records by ascending key even where the database finds them in
// another order (through an index on the owner, for lines of several documents).
TEST(ObjectContext, FetchesAnswerInKeyOrderWhateverOrderRowsAreFoundIn)
{
    TestDatabase db(TestDatabase::Contents::UserOnly, TestDatabase::Storage::File);
    DLPObjectContext &context = db.context();
    auto first = context.create<GWEstimate>(QStringLiteral("Estimate"));
    auto second = context.create<GWEstimate>(QStringLiteral("Estimate"));
    QString error;
    ASSERT_TRUE(context.saveChanges(&error)) << error.toStdString();
    // The lines alternate between the two estimates: even i goes to second and odd i to first.
    // This interleaves their keys across the owners.
    for (int i = 0; i < 6; ++i) {
        auto line = context.create<GWLineItem>(QStringLiteral("LineItem"));
        line->setEstimate(i % 2 ? first : second);
    }
    ASSERT_TRUE(context.saveChanges(&error)) << error.toStdString();

    auto other = db.openAnotherContext();
    ASSERT_TRUE(other);
    auto keysOf = [](const auto &records) {
        QList<qint64> keys;
        for (const auto &record : records)
            keys << record->primaryKey();
        return keys;
    };
    auto ascending = [](const QList<qint64> &keys) { return std::is_sorted(keys.cbegin(), keys.cend()); };
    // The ids are listed as second, then first, but the lines must still come back in ascending
    // key order.
    const auto lines = other->objectsForEntityNamed(
        QStringLiteral("LineItem"), QStringLiteral("estimateID IN $ids"),
        {{QStringLiteral("ids"), QVariantList {second->primaryKey(), first->primaryKey()}}});
    ASSERT_EQ(lines.size(), 6);
    EXPECT_TRUE(ascending(keysOf(lines))) << "by qualifier";

    // A ReadSnapshot on the other context stays held for the rest of the test, so the estimates
    // and their lines below are read under it.
    DLPObjectContext::ReadSnapshot snapshot(*other);
    const auto estimates = other->objects<GWEstimate>(QStringLiteral("Estimate"));
    ASSERT_EQ(estimates.size(), 2);
    for (const auto &estimate : estimates) {
        const auto own = keysOf(estimate->lineItems());
        // Each estimate owns three of the six lines, and its own list must also be in ascending
        // key order.
        EXPECT_EQ(own.size(), 3);
        EXPECT_TRUE(ascending(own)) << "read together with the other's";
    }
}

// A connection keeps the statements of its fetches prepared, up to a limit past which it lets
// them go and starts again: each fetch must still answer its own, before and after that.
TEST(ObjectContext, ManyDifferentFetchesEachAnswerTheirOwnRecords)
{
    TestDatabase db(TestDatabase::Contents::UserOnly);
    DLPObjectContext &context = db.context();
    constexpr int Count = 300;
    QVariantList names;
    for (int i = 0; i < Count; ++i) {
        names << QStringLiteral("Product %1").arg(i);
        // Names are created in order, so product i holds "Product i" and has the i-th smallest
        // key.
        context.create<GWProductService>(QStringLiteral("ProductService"))->setName(names.last().toString());
    }
    QString error;
    ASSERT_TRUE(context.saveChanges(&error)) << error.toStdString();

    auto other = db.openAnotherContext(&error);
    ASSERT_TRUE(other) << error.toStdString();
    // A list of n names is a statement of n marks: a text of its own each time.
    for (int round = 0; round < 2; ++round) {
        // The first round asks for every list size from 1 to 300. The second asks again at sizes
        // 1, 38, 75, …, reusing statement texts from the first round.
        for (int n = 1; n <= Count; n += round == 0 ? 1 : 37) {
            const auto found = other->objects<GWProductService>(QStringLiteral("ProductService"),
                                                                QStringLiteral("name IN $names"),
                                                                {{QStringLiteral("names"), names.mid(n - 1, n)}});
            // This is the same cut-off as a formula: min(200, 300 − 200 + 1) = 101.
            const int expected = std::min(n, Count - n + 1);
            ASSERT_EQ(found.size(), expected) << "round " << round << ", " << n << " names";
            // The first record found carries the first name asked for, because keys ascend in name
            // order.
            EXPECT_EQ(found.first()->name(), names.at(n - 1).toString()) << "round " << round << ", " << n << " names";
        }
    }
}
