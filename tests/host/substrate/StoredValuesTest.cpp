// Reading a column or two of every stored record of an entity, without its records.

#include "DLPObjectContext.h"
#include "GWProductService.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

namespace {

TEST(StoredValues, KeysAndValuesByKeyAndNothingWhileTheEntityHasUnsavedChanges)
{
    TestDatabase db(TestDatabase::Contents::UserOnly);
    DLPObjectContext &context = db.context();
    const QString entity = QStringLiteral("ProductService");
    for (const char *name : {"Widget", "anvil", "Ölfass"})
        context.create<GWProductService>(entity)->setName(QString::fromUtf8(name));
    ASSERT_TRUE(context.saveChanges());
    const auto records = context.objects<GWProductService>(entity);
    ASSERT_EQ(records.size(), 3);

    const auto stored = context.storedValuesForEntityNamed(entity, {QStringLiteral("name")});
    ASSERT_TRUE(stored) << context.lastError().toStdString();
    ASSERT_EQ(stored->size(), 3);
    for (qsizetype i = 0; i < records.size(); ++i) {
        EXPECT_EQ(stored->at(i).primaryKey, records.at(i)->primaryKey()) << i;
        EXPECT_EQ(stored->at(i).values, QVariantList {records.at(i)->name()}) << i;
    }

    EXPECT_FALSE(context.storedValuesForEntityNamed(entity, {QStringLiteral("noSuchAttribute")}));
    EXPECT_FALSE(context.lastError().isEmpty());
    EXPECT_FALSE(context.storedValuesForEntityNamed(QStringLiteral("NoSuchEntity"), {}));

    // The stored rows would not show a change made here: the caller fetches the records.
    records.first()->setName(QStringLiteral("renamed"));
    EXPECT_FALSE(context.storedValuesForEntityNamed(entity, {QStringLiteral("name")}));
    context.revertChanges();
    EXPECT_TRUE(context.storedValuesForEntityNamed(entity, {QStringLiteral("name")}));
}

} // namespace
