#include "DLPObjectContext.h"
#include "GWProductService.h"
#include "RecordRegistry.h"
#include "TestDatabase.h"

#include <QSet>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Distinct addresses to register (the registry never reads through them).
DLPObject *record(std::vector<char> &storage, int i)
{
    return reinterpret_cast<DLPObject *>(storage.data() + i);
}

} // namespace

TEST(RecordRegistry, KeysOfEveryRangeFindTheirRecords)
{
    std::vector<char> storage(64);
    RecordRegistry registry;
    // Neighbours on one page, either side of page boundaries, far apart, and the extremes.
    const std::vector<qint64> keys {1, 2, 511, 512, 513, 1023, 1024, 100000, 4294967296LL, -1, -512,
                                    std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()};
    for (int i = 0; i < int(keys.size()); ++i)
        registry.insert(keys[std::size_t(i)], record(storage, i));
    EXPECT_EQ(registry.size(), qsizetype(keys.size()));
    for (int i = 0; i < int(keys.size()); ++i)
        EXPECT_EQ(registry.find(keys[std::size_t(i)]), record(storage, i)) << keys[std::size_t(i)];
    for (const qint64 absent : {qint64(0), qint64(3), qint64(514), qint64(100001), qint64(-2)})
        EXPECT_EQ(registry.find(absent), nullptr) << absent;

    QSet<DLPObject *> visited;
    registry.forEach([&](DLPObject *r) { visited.insert(r); });
    EXPECT_EQ(visited.size(), qsizetype(keys.size()));

    // Registering a key again replaces its record without counting it twice.
    registry.insert(512, record(storage, 40));
    EXPECT_EQ(registry.find(512), record(storage, 40));
    EXPECT_EQ(registry.size(), qsizetype(keys.size()));
}

TEST(RecordRegistry, RemovalOnlyTakesTheRecordRegisteredNow)
{
    std::vector<char> storage(8);
    RecordRegistry registry;
    registry.insert(7, record(storage, 1));
    registry.insert(8, record(storage, 2));
    // A record that was replaced under its key does not take its successor along.
    registry.remove(7, record(storage, 3));
    EXPECT_EQ(registry.find(7), record(storage, 1));
    registry.remove(7, record(storage, 1));
    EXPECT_EQ(registry.find(7), nullptr);
    EXPECT_EQ(registry.find(8), record(storage, 2));
    registry.remove(9); // never registered
    EXPECT_EQ(registry.size(), 1);
    // Emptying a page and using it again.
    registry.remove(8);
    EXPECT_TRUE(registry.isEmpty());
    EXPECT_EQ(registry.find(8), nullptr);
    registry.insert(8, record(storage, 4));
    EXPECT_EQ(registry.find(8), record(storage, 4));
    registry.clear();
    EXPECT_EQ(registry.find(8), nullptr);
    EXPECT_TRUE(registry.isEmpty());
}

// The context keeps one object per record over many pages of keys, and lets go of those
// nobody holds.
TEST(RecordRegistry, TheContextKeepsOneObjectPerRecordWhileHeld)
{
    TestDatabase db(TestDatabase::Contents::UserOnly);
    auto &context = db.context();
    constexpr int Count = 1500;
    for (int i = 0; i < Count; ++i)
        context.create<GWProductService>(QStringLiteral("ProductService"))->setName(QString::number(i));
    QString error;
    ASSERT_TRUE(context.saveChanges(&error)) << error.toStdString();

    QList<std::shared_ptr<GWProductService>> held;
    {
        const auto first = context.objects<GWProductService>(QStringLiteral("ProductService"));
        ASSERT_EQ(first.size(), Count);
        const auto again = context.objects<GWProductService>(QStringLiteral("ProductService"));
        ASSERT_EQ(again.size(), Count);
        for (int i = 0; i < Count; ++i)
            ASSERT_EQ(first.at(i), again.at(i)) << i;
        for (int i = 0; i < Count; i += 97)
            held << first.at(i);
    }
    // Unsaved changes of a held record win over its stored row.
    held.first()->setName(QStringLiteral("changed"));
    const auto later = context.objects<GWProductService>(QStringLiteral("ProductService"));
    ASSERT_EQ(later.size(), Count);
    for (const auto &h : held) {
        const auto it = std::find(later.cbegin(), later.cend(), h);
        EXPECT_NE(it, later.cend()) << h->primaryKey();
    }
    EXPECT_EQ(later.first()->name(), QStringLiteral("changed"));
    EXPECT_EQ(context.objectForEntityNamed(QStringLiteral("ProductService"), held.last()->primaryKey()),
              held.last());
}
