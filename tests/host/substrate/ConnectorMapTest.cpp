/*
 * Checks connector-map rows, which tie a record to an entity of another application by app name,
 * database, entity type and foreign ID. The tests run on a TestDatabase fixture and its
 * DLPObjectContext. Each test creates or links rows in the context and saves. It then reads the
 * rows back through a second context, or after closing and reopening a file database, so what it
 * compares is what the store holds and not the objects still in memory. The later tests size their
 * saves from SqlStore::rowsPerInsert so that one save fills a whole multi-row insert statement and
 * some partial ones. They check that every row shape survives this, and that one refused row
 * undoes the whole save.
 */
#include "DLPObjectContext.h"
#include "GWConnectorMap.h"
#include "GWContact.h"
#include "GWEstimate.h"
#include "GWLineItem.h"
#include "GWNote.h"
#include "GWOrganization.h"
#include "GWTask.h"
#include "SqlStore.h"
#include "TestDatabase.h"

#include <functional>
#include <gtest/gtest.h>

TEST(ConnectorMaps, RecordsOwnTheirRows)
{
    TestDatabase db;
    auto &context = db.context();
    // The sample estimate already owns one row, and the link reads the same from both ends.
    EXPECT_EQ(db.estimate->connectorMaps(), QList<GWConnectorMapPtr>{db.estimateData});
    EXPECT_EQ(db.estimateData->estimate(), db.estimate);

    auto line = db.lineItems.first();
    // Creating the row through the line item links it to that item at once. Being new, it gets its
    // key only from the save below.
    auto row = line->createAndAddToConnectorMaps();
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->connectorMapID().isValid()) << "no key before the save";
    row->setForeignAppName(QStringLiteral("ZVBR"));
    row->setForeignEntityType(QStringLiteral("LineItem"));
    // The foreign ID is text: a line with key 42 stores "42".
    row->setForeignID(QString::number(line->primaryKey()));
    EXPECT_EQ(line->connectorMaps(), QList<GWConnectorMapPtr>{row});
    ASSERT_TRUE(context.saveChanges());
    EXPECT_TRUE(row->connectorMapID().isValid());

    // A second context reads from the store, so finding the row there shows the save wrote it.
    auto other = db.openAnotherContext();
    auto storedLine = other->objectForEntityNamed(QStringLiteral("LineItem"), line->primaryKey());
    ASSERT_TRUE(storedLine);
    const auto rows = storedLine->connectorMaps();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first()->primaryKey(), row->primaryKey());
    EXPECT_EQ(rows.first()->foreignID(), QString::number(line->primaryKey()));

    // Removing the row from the relationship also marks it deleted, not just unlinked. The save
    // then removes it, so the other context finds nothing under its old key.
    line->removeFromConnectorMaps(row);
    EXPECT_TRUE(line->connectorMaps().isEmpty());
    EXPECT_TRUE(row->isDeleted());
    ASSERT_TRUE(context.saveChanges());
    EXPECT_EQ(other->objectForEntityNamed(QStringLiteral("ConnectorMap"), row->primaryKey()), nullptr);
}

TEST(ConnectorMaps, StandaloneRowsAndLinksToParties)
{
    TestDatabase db;
    auto &context = db.context();
    // Made directly in the context, the row has no owner. Its foreign ID holds JSON text, which
    // the store keeps as plain text.
    auto payment = context.create<GWConnectorMap>(QStringLiteral("ConnectorMap"));
    payment->setForeignAppName(QStringLiteral("ZVBR"));
    payment->setForeignDatabase(QStringLiteral("ZVBR"));
    payment->setForeignEntityType(QStringLiteral("ZVBRPayment"));
    payment->setForeignID(QStringLiteral("{\"amount\":100}"));
    ASSERT_TRUE(context.saveChanges());
    EXPECT_TRUE(db.organization->connectorMaps().isEmpty());

    // Linking a standalone row to a party puts it among the party's rows.
    payment->setOrganization(db.organization);
    EXPECT_EQ(db.organization->connectorMaps(), QList<GWConnectorMapPtr>{payment});
    ASSERT_TRUE(context.saveChanges());
    EXPECT_EQ(db.organization->connectorMaps(), QList<GWConnectorMapPtr>{payment});

    // A feature permission for all users keeps contact ID 0, which names no person.
    auto permission = context.create<GWConnectorMap>(QStringLiteral("ConnectorMap"));
    permission->setForeignEntityType(QStringLiteral("FeaturePermission"));
    permission->setContactID(qint64(0));
    // The save must accept 0 in contactID even though no contact has that key. The message shows
    // the store's error if it refuses.
    ASSERT_TRUE(context.saveChanges()) << context.lastError().toStdString();
    EXPECT_EQ(permission->contactID().toLongLong(), 0);
    EXPECT_EQ(permission->contact(), nullptr);
}

TEST(ConnectorMaps, RowsKeepTheirTextVerbatim)
{
    // File storage lets the test close and reopen the database, so the values compared come from
    // disk.
    TestDatabase db(TestDatabase::Contents::Sample, TestDatabase::Storage::File);
    auto &context = db.context();
    // Accented Latin, CJK, an emoji outside the Basic Multilingual Plane, escaped quotes and a
    // 25-digit number, more digits than a double holds, must all come back as the same characters,
    // unparsed.
    const QString json = QStringLiteral(
        "{\"name\":\"Café Zürich – Grüße\",\"notes\":\"日本語 🚀\",\"quote\":\"\\\"x\\\"\","
        "\"amount\":1234567890.123456789012345,\"nested\":{\"a\":[1,2,{}]}}");
    // Leading and trailing spaces, a tab and CRLF must be neither trimmed nor normalised.
    const QString spaced = QStringLiteral("  leading and trailing  \n\ttabs\r\n");
    auto row = context.create<GWConnectorMap>(QStringLiteral("ConnectorMap"));
    row->setForeignAppName(QStringLiteral("ZVBR"));
    row->setForeignDatabase(json);
    row->setForeignEntityType(QStringLiteral("Product"));
    row->setForeignID(spaced);
    ASSERT_TRUE(context.saveChanges());
    const qint64 key = row->primaryKey();
    db.close();
    db.reopen();
    auto stored = std::dynamic_pointer_cast<GWConnectorMap>(
        db.context().objectForEntityNamed(QStringLiteral("ConnectorMap"), key));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->foreignDatabase(), json);
    EXPECT_EQ(stored->foreignID(), spaced);
    EXPECT_EQ(stored->foreignAppName(), QStringLiteral("ZVBR"));
}

TEST(ConnectorMaps, FilteringRowsByTheirIdentity)
{
    // UserOnly contents leave the store with no connector maps of its own, so exactly the five
    // rows below exist, as the size check confirms.
    TestDatabase db(TestDatabase::Contents::UserOnly);
    auto &context = db.context();
    // The first and last entries are identical, so a match must return both duplicates. "{}"
    // stands as an ordinary database value.
    const struct
    {
        const char *app;
        const char *database;
        const char *type;
    } rows[] = {
        {"Vendamo", "Vendamo", "numberingConfig"},
        {"ZVBR", "ZVBR", "Estimate"},
        {"ZVBR", "{}", "Product"},
        {"ZVBR", "ZVBR", "numberingConfig"},
        {"Vendamo", "Vendamo", "numberingConfig"},
    };
    for (const auto &r : rows) {
        auto row = context.create<GWConnectorMap>(QStringLiteral("ConnectorMap"));
        row->setForeignAppName(QString::fromLatin1(r.app));
        row->setForeignDatabase(QString::fromLatin1(r.database));
        row->setForeignEntityType(QString::fromLatin1(r.type));
    }
    ASSERT_TRUE(context.saveChanges());
    const auto all = context.objectsForEntityNamed(QStringLiteral("ConnectorMap"));
    ASSERT_EQ(all.size(), 5);
    // Only rows matching all three given values are kept, here rows 0 and 4.
    const auto numbering = GWConnectorMap::getConnectorMapsFromArray(
        all, QStringLiteral("Vendamo"), QStringLiteral("Vendamo"), QStringLiteral("numberingConfig"));
    ASSERT_EQ(numbering.size(), 2);
    // This comparison also relies on objectsForEntityNamed returning the rows in the order they
    // were created.
    EXPECT_EQ(numbering.first(), all.at(0)) << "in the order given";
    EXPECT_EQ(numbering.last(), all.at(4));
    // An empty QString for database and type sets no condition on them, so all three ZVBR rows
    // match whatever their database or type.
    EXPECT_EQ(GWConnectorMap::getConnectorMapsFromArray(all, QStringLiteral("ZVBR"), QString(),
                                                        QString())
                  .size(),
              3);
    // "zvbr" matches none of the three "ZVBR" rows.
    EXPECT_TRUE(GWConnectorMap::getConnectorMapsFromArray(all, QStringLiteral("zvbr"), QString(), QString())
                    .isEmpty())
        << "case matters";
    // An empty input list yields an empty result.
    EXPECT_TRUE(GWConnectorMap::getConnectorMapsFromArray(QList<DLPObjectPtr>{}, QString(), QString(), QString())
                    .isEmpty());
}

TEST(ConnectorMaps, ExtraValuesOfActivitiesRoundTrip)
{
    TestDatabase db(TestDatabase::Contents::Sample, TestDatabase::Storage::File);
    // Extra values are typed: 5400 must come back as an integer and true as a bool after the
    // reopen.
    db.task->setCustomValueForKey(qint64(5400), QStringLiteral("iotbManHourSeconds"));
    db.task->setCustomValueForKey(true, QStringLiteral("iotbIsBillable"));
    ASSERT_TRUE(db.context().saveChanges());
    const qint64 key = db.task->primaryKey();
    db.close();
    db.reopen();
    auto task = db.context().objectForEntityNamed(QStringLiteral("Task"), key);
    ASSERT_TRUE(task);
    EXPECT_EQ(task->valueForKey(QStringLiteral("iotbManHourSeconds")).toLongLong(), 5400);
    EXPECT_EQ(task->valueForKey(QStringLiteral("iotbIsBillable")).toBool(), true);
    // A key that was never set reads as an invalid QVariant, not a default.
    EXPECT_FALSE(task->valueForKey(QStringLiteral("iotbCharge")).isValid());
    // An invalid QVariant removes the key instead of storing a null, as the last check shows.
    task->setCustomValueForKey(QVariant(), QStringLiteral("iotbIsBillable"));
    ASSERT_TRUE(db.context().saveChanges());
    EXPECT_FALSE(task->customValues().contains(QStringLiteral("iotbIsBillable")));
}

// A large save writes its rows many to a statement: every row, with its empty fields, links
// and extra values, comes back as it went in, whatever its place in a statement.
TEST(ConnectorMaps, ManyRowsInOneSaveComeBackAsTheyWent)
{
    TestDatabase db(TestDatabase::Contents::Sample, TestDatabase::Storage::File);
    auto &context = db.context();
    // A full statement and smaller ones (the rows fill about nine columns).
    const int perStatement = SqlStore::rowsPerInsert(9);
    // With a limit of 100 this gives 100 + 50 + 5 = 155 rows: one full statement, then smaller
    // ones.
    const int count = perStatement + perStatement / 2 + 4 + 1;
    QList<std::shared_ptr<GWConnectorMap>> rows;
    for (int i = 0; i < count; ++i) {
        auto row = context.create<GWConnectorMap>(QStringLiteral("ConnectorMap"));
        row->setForeignAppName(QStringLiteral("ZVBR"));
        // Every third row (0, 3, 6…) leaves the type unset and must read back as an empty QString.
        // The others carry a quote, a backslash and a percent sign that must survive the statement
        // text.
        if (i % 3 != 0)
            row->setForeignEntityType(QStringLiteral("Row %1 'quoted' \\ %").arg(i));
        row->setForeignID(QStringLiteral("{\"n\":%1}").arg(i));
        // Rows 0, 5, 10… link the contact. Every other row must leave contactID null in its own
        // slot of a shared statement.
        if (i % 5 == 0)
            row->setContact(db.person);
        // Rows 0, 7, 14… carry an extra value. Row 0 thus has a contact and an extra value but no
        // type.
        if (i % 7 == 0)
            row->setCustomValueForKey(qint64(i), QStringLiteral("position"));
        rows << row;
    }
    QString error;
    ASSERT_TRUE(context.saveChanges(&error)) << error.toStdString();

    auto other = db.openAnotherContext();
    ASSERT_TRUE(other);
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        auto stored = std::dynamic_pointer_cast<GWConnectorMap>(
            other->objectForEntityNamed(QStringLiteral("ConnectorMap"), rows.at(i)->primaryKey()));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->foreignID(), QStringLiteral("{\"n\":%1}").arg(i));
        EXPECT_EQ(stored->foreignEntityType(), i % 3 != 0 ? QStringLiteral("Row %1 'quoted' \\ %").arg(i) : QString());
        // storedValue reads the raw column, so this checks the null itself, not just a missing
        // relationship.
        EXPECT_EQ(stored->storedValue(QStringLiteral("contactID")).isNull(), i % 5 != 0);
        EXPECT_EQ(stored->customValueForKey(QStringLiteral("position")), i % 7 == 0 ? QVariant(qint64(i)) : QVariant());
    }
}

// A large save leaves out of its statements the columns no row of it fills: whichever
// columns the rows fill, in whatever rows (first, last, past the first statement or none),
// every row comes back as it went in.
TEST(ConnectorMaps, RowsOfEveryShapeComeBackAsTheyWent)
{
    // Each case gives a row count and three predicates on the row index that decide which optional
    // fields a row fills.
    struct Case
    {
        const char *name;
        int count;
        std::function<bool(int)> hasContact;
        std::function<bool(int)> hasCustomValue;
        std::function<bool(int)> hasType;
    };
    const auto none = [](int) { return false; };
    const auto every = [](int) { return true; };
    // As many rows as a statement takes when they fill few columns.
    const int n = SqlStore::rowsPerInsert(4);
    // only(k) builds a predicate that is true for row k alone.
    const auto only = [](int row) { return [row](int i) { return i == row; }; };
    const Case cases[] = {
        {"no row has a contact, an extra value or a type", n + 1, none, none, none},
        {"every row has all", n + 1, every, every, every},
        {"only the first row has them", n + n / 2, only(0), only(0), only(0)},
        {"only rows past the first statement have them", 2 * n + 3, only(n + 1), only(2 * n + 2), only(n)},
        {"a single row with nothing but its own fields", 1, none, none, none},
        {"a single row with all", 1, every, every, every},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh database per case keeps counts and keys from mixing between cases.
        TestDatabase db(TestDatabase::Contents::Sample, TestDatabase::Storage::File);
        auto &context = db.context();
        QList<GWConnectorMapPtr> rows;
        for (int i = 0; i < c.count; ++i) {
            auto row = context.create<GWConnectorMap>(QStringLiteral("ConnectorMap"));
            row->setForeignID(QStringLiteral("id %1").arg(i));
            if (c.hasType(i))
                row->setForeignEntityType(QStringLiteral("Type %1").arg(i));
            if (c.hasContact(i))
                row->setContact(db.person);
            if (c.hasCustomValue(i))
                row->setCustomValueForKey(qint64(i), QStringLiteral("position"));
            rows << row;
        }
        // Another entity in the same save has its own columns.
        auto note = context.create<GWNote>(QStringLiteral("Note"));
        ASSERT_TRUE(note->setValueForKey(QStringLiteral("Beside the rows"), QStringLiteral("name")));
        QString error;
        ASSERT_TRUE(context.saveChanges(&error)) << error.toStdString();

        auto other = db.openAnotherContext();
        ASSERT_TRUE(other);
        // Counting by the "id " prefix must give exactly c.count, so no row is lost or written
        // twice.
        EXPECT_EQ(other->resultCountForEntityNamed(QStringLiteral("ConnectorMap"), QStringLiteral("foreignID BEGINSWITH 'id '")),
                  c.count);
        for (int i = 0; i < c.count; ++i) {
            SCOPED_TRACE(i);
            auto stored = std::dynamic_pointer_cast<GWConnectorMap>(
                other->objectForEntityNamed(QStringLiteral("ConnectorMap"), rows.at(i)->primaryKey()));
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->foreignID(), QStringLiteral("id %1").arg(i));
            EXPECT_EQ(stored->foreignEntityType(), c.hasType(i) ? QStringLiteral("Type %1").arg(i) : QString());
            EXPECT_EQ(stored->storedValue(QStringLiteral("contactID")),
                      c.hasContact(i) ? QVariant(db.person->primaryKey()) : QVariant());
            EXPECT_EQ(stored->customValueForKey(QStringLiteral("position")),
                      c.hasCustomValue(i) ? QVariant(qint64(i)) : QVariant());
            // The save fills in createDate even though no row set one.
            EXPECT_TRUE(stored->storedValue(QStringLiteral("createDate")).isValid());
            // What the saving context holds is what was stored.
            EXPECT_EQ(rows.at(i)->storedValue(QStringLiteral("contactID")), stored->storedValue(QStringLiteral("contactID")));
            // The saving context must hold the modifyDate the store wrote, not a time of its own.
            EXPECT_EQ(rows.at(i)->storedValue(QStringLiteral("modifyDate")), stored->storedValue(QStringLiteral("modifyDate")));
        }
        auto storedNote = other->objectForEntityNamed(QStringLiteral("Note"), note->primaryKey());
        ASSERT_TRUE(storedNote);
        EXPECT_EQ(storedNote->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("Beside the rows"));
    }
}

// Inserts (many to a statement), updates and deletes go in one save, and one bad row among
// them, wherever it stands, takes the whole save back.
TEST(ConnectorMaps, ABadRowInALargeSaveTakesTheWholeSaveBack)
{
    // As many rows as a statement takes when they fill few columns (the key, the estimate,
    // the dates, the flags...).
    const int n = SqlStore::rowsPerInsert(8);
    // The bad row goes first, last of a full statement, first of the next, and last of all 2n + 3
    // rows.
    const int badRows[] = {0, n - 1, n, 2 * n + 2};
    for (int bad : badRows) {
        SCOPED_TRACE(bad);
        TestDatabase db(TestDatabase::Contents::Sample, TestDatabase::Storage::File);
        auto &context = db.context();
        // This count, taken before the save, is what the store must still hold after the save is
        // undone.
        const qint64 lineCount = context.resultCountForEntityNamed(QStringLiteral("LineItem"));
        QList<std::shared_ptr<GWLineItem>> added;
        for (int i = 0; i < 2 * n + 3; ++i) {
            auto line = context.create<GWLineItem>(QStringLiteral("LineItem"));
            if (i == bad) // an estimate that does not exist: the database refuses it
                ASSERT_TRUE(line->setValueForKey(qint64(987654), QStringLiteral("estimateID")));
            else
                line->setEstimate(db.estimate);
            added << line;
        }
        // An update and a delete wait in the same save as the inserts and must be undone with
        // them.
        db.person->setLastName(QStringLiteral("Hopper-Murray"));
        const qint64 deletedKey = db.task->primaryKey();
        context.deleteObject(db.task, true);

        QString error;
        EXPECT_FALSE(context.saveChanges(&error));
        EXPECT_FALSE(error.isEmpty());
        // New line items get keys only from a save that commits, so none may keep one.
        for (const auto &line : std::as_const(added))
            EXPECT_FALSE(line->hasPrimaryKey());
        auto other = db.openAnotherContext();
        ASSERT_TRUE(other);
        EXPECT_EQ(other->resultCountForEntityNamed(QStringLiteral("LineItem")), lineCount);
        // The contact still has its old name in the store, so the update was undone too.
        EXPECT_EQ(other->objectForEntityNamed(QStringLiteral("Contact"), db.person->primaryKey())
                      ->valueForKey(QStringLiteral("name"))
                      .toString(),
                  QStringLiteral("Grace Hopper"));
        // The deleted task is still stored.
        EXPECT_TRUE(other->objectForEntityNamed(QStringLiteral("Task"), deletedKey));

        // Mended, the same pending changes all go through.
        added.at(bad)->setEstimate(db.estimate);
        // The same pending changes, kept through the failure, are retried without being made
        // again.
        ASSERT_TRUE(context.saveChanges(&error)) << error.toStdString();
        auto after = db.openAnotherContext();
        EXPECT_EQ(after->resultCountForEntityNamed(QStringLiteral("LineItem")), lineCount + added.size());
        EXPECT_EQ(after->objectForEntityNamed(QStringLiteral("Contact"), db.person->primaryKey())
                      ->valueForKey(QStringLiteral("lastName"))
                      .toString(),
                  QStringLiteral("Hopper-Murray"));
        EXPECT_FALSE(after->objectForEntityNamed(QStringLiteral("Task"), deletedKey));
        // Every stored line item with the estimate's key must be one the estimate's own
        // relationship knows.
        EXPECT_EQ(after->objects<GWLineItem>(QStringLiteral("LineItem"), QStringLiteral("estimateID == $e"),
                                             {{QStringLiteral("e"), db.estimate->primaryKey()}})
                      .size(),
                  db.estimate->lineItems().size());
    }
}
