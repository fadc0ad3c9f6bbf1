// Reading a column or two of every stored record of an entity, without its records.

#include "DLPObjectContext.h"
#include "GWProductService.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// The rows must come in the order of the fetched records: row i carries the primary key of record
// i and a one-element list holding its name.
TEST(StoredValues, KeysAndValuesByKeyAndNothingWhileTheEntityHasUnsavedChanges)
{
    TestDatabase db(TestDatabase::Contents::UserOnly);
    DLPObjectContext &context = db.context();
    const QString entity = QStringLiteral("ProductService");
    // A lower-case name and one with a non-ASCII first letter go in with a plain one, and the rows
    // must still follow the records' order.
    for (const char *name : {"Widget", "anvil", "Ölfass"})
        context.create<GWProductService>(entity)->setName(QString::fromUtf8(name));
    ASSERT_TRUE(context.saveChanges());
    const auto records = context.objects<GWProductService>(entity);
    ASSERT_EQ(records.size(), 3);

    // Each row holds a record's primary key and its values, one per attribute asked for, in the
    // order given.
    const auto stored = context.storedValuesForEntityNamed(entity, {QStringLiteral("name")});
    ASSERT_TRUE(stored) << context.lastError().toStdString();
    ASSERT_EQ(stored->size(), 3);
    for (qsizetype i = 0; i < records.size(); ++i) {
        EXPECT_EQ(stored->at(i).primaryKey, records.at(i)->primaryKey()) << i;
        EXPECT_EQ(stored->at(i).values, QVariantList {records.at(i)->name()}) << i;
    }

    // An unknown attribute or entity gives no result rather than an empty list, and the unknown
    // attribute leaves an error in the context.
    EXPECT_FALSE(context.storedValuesForEntityNamed(entity, {QStringLiteral("noSuchAttribute")}));
    EXPECT_FALSE(context.lastError().isEmpty());
    EXPECT_FALSE(context.storedValuesForEntityNamed(QStringLiteral("NoSuchEntity"), {}));

    // The stored rows would not show a change made here: the caller fetches the records.
    records.first()->setName(QStringLiteral("renamed"));
    // One unsaved change to any record of the entity is enough to refuse the read; reverting
    // clears it and the read answers again.
    EXPECT_FALSE(context.storedValuesForEntityNamed(entity, {QStringLiteral("name")}));
    context.revertChanges();
    EXPECT_TRUE(context.storedValuesForEntityNamed(entity, {QStringLiteral("name")}));
}

TEST(StoredValues, OnlyTheRecordsTheQualifierKeepsAndNothingWhereSqlCannotJudgeIt)
{
    TestDatabase db(TestDatabase::Contents::UserOnly);
    DLPObjectContext &context = db.context();
    const QString entity = QStringLiteral("ProductService");
    // % and _ are SQL LIKE wildcards, so a search for either, matched as a wildcard, would find
    // rows the qualifier fetch does not, and the counts below would differ.
    for (const char *name : {"Widget 100%", "anvil", "Widget_2", "Ölfass widget"})
        context.create<GWProductService>(entity)->setName(QString::fromUtf8(name));
    ASSERT_TRUE(context.saveChanges());
    const QStringList attributes {QStringLiteral("name")};
    struct Case
    {
        const char *qualifier;
        QVariantMap bindings;
    };
    const Case cases[] = {
        {"name CONTAINS $text", {{QStringLiteral("text"), QStringLiteral("Widget")}}},
        {"name CONTAINS $text", {{QStringLiteral("text"), QStringLiteral("%")}}},
        {"name CONTAINS $text", {{QStringLiteral("text"), QStringLiteral("_")}}},
        {"name == $name OR name BEGINSWITH $start",
         {{QStringLiteral("name"), QStringLiteral("anvil")}, {QStringLiteral("start"), QString::fromUtf8("Öl")}}},
        {"name CONTAINS $text", {{QStringLiteral("text"), QStringLiteral("nothing")}}},
    };
    for (const Case &c : cases) {
        const QString qualifier = QString::fromLatin1(c.qualifier);
        // The label serves only the failure messages; QVariantMap orders its bindings by key, so
        // with "name" and "start" the label ends in "anvil".
        const QString name = qualifier + QLatin1Char(' ') + c.bindings.values().first().toString();
        // The qualifier fetch of full records is the reference that the stored rows must match in
        // count, order, key and name.
        const auto records = context.objects<GWProductService>(entity, qualifier, c.bindings);
        const auto stored = context.storedValuesForEntityNamed(entity, attributes, qualifier, c.bindings);
        ASSERT_TRUE(stored) << qPrintable(name) << ": " << qPrintable(context.lastError());
        ASSERT_EQ(stored->size(), records.size()) << qPrintable(name);
        for (qsizetype i = 0; i < records.size(); ++i) {
            EXPECT_EQ(stored->at(i).primaryKey, records.at(i)->primaryKey()) << qPrintable(name) << ' ' << i;
            EXPECT_EQ(stored->at(i).values, QVariantList {records.at(i)->name()}) << qPrintable(name) << ' ' << i;
        }
    }

    const QVariantMap widget {{QStringLiteral("text"), QStringLiteral("Widget")}};
    // A qualifier that does not parse gives no result and leaves an error.
    EXPECT_FALSE(context.storedValuesForEntityNamed(entity, attributes, QStringLiteral("name CONTAINS"), widget));
    EXPECT_FALSE(context.lastError().isEmpty());
    // A change made here, or a record not saved yet, would not show in the stored rows.
    context.objects<GWProductService>(entity).first()->setName(QStringLiteral("anvil"));
    // An edit to a saved record and an unsaved new record each make the read give nothing; each is
    // reverted before the next check, so only one pending change is ever tested.
    EXPECT_FALSE(context.storedValuesForEntityNamed(entity, attributes, QStringLiteral("name CONTAINS $text"), widget));
    context.revertChanges();
    context.create<GWProductService>(entity)->setName(QStringLiteral("Widget 3"));
    EXPECT_FALSE(context.storedValuesForEntityNamed(entity, attributes, QStringLiteral("name CONTAINS $text"), widget));
    context.revertChanges();
    EXPECT_TRUE(context.storedValuesForEntityNamed(entity, attributes, QStringLiteral("name CONTAINS $text"), widget));
}

} // namespace
