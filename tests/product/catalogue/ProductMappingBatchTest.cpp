#include "ProductFixture.h"

#include "DLPObjectContext.h"
#include "MCUserDefaults.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRProductService.h"
#include "ZVBRProductServiceContext.h"

namespace {

using Context = ZVBRProductServiceContext;

class ProductMappingBatchTest : public ProductFixture
{
protected:
    QVariantMap stored() const
    {
        return db->context().userDefaults().dictionaryForKey(QString::fromLatin1(ZVBRLocalHelper::ProductServiceDataKey));
    }
};

TEST_F(ProductMappingBatchTest, EntriesAreHeldUntilTheBatchEndsAndWrittenOnce)
{
    DLPObjectContext &context = db->context();
    ASSERT_TRUE(Context::setMappingEntry(context, QStringLiteral("900"), 9000));
    ASSERT_EQ(stored().value(QStringLiteral("900")).toLongLong(), 9000) << "without a batch: written at once";
    {
        Context::MappingBatch batch(context);
        ASSERT_TRUE(Context::setMappingEntry(context, QStringLiteral("901"), 9010));
        ASSERT_TRUE(Context::removeMappingEntry(context, QStringLiteral("900")));
        {
            Context::MappingBatch inner(context);
            ASSERT_TRUE(Context::setMappingEntry(context, QStringLiteral("902"), 9020));
        }
        EXPECT_FALSE(stored().contains(QStringLiteral("901"))) << "held while the outer batch lives";
        EXPECT_TRUE(stored().contains(QStringLiteral("900")));
        const QVariantMap seen = Context::mappingData(context);
        EXPECT_EQ(seen.value(QStringLiteral("901")).toLongLong(), 9010) << "readers see the held entries";
        EXPECT_EQ(seen.value(QStringLiteral("902")).toLongLong(), 9020);
        EXPECT_FALSE(seen.contains(QStringLiteral("900")));
        // One entry at a time answers the same as the whole map.
        for (const char *key : {"900", "901", "902", "903"})
            EXPECT_EQ(Context::mappingEntry(context, QString::fromLatin1(key)), seen.value(QString::fromLatin1(key)))
                << key;
    }
    const QVariantMap after = stored();
    EXPECT_EQ(after.value(QStringLiteral("901")).toLongLong(), 9010);
    EXPECT_EQ(after.value(QStringLiteral("902")).toLongLong(), 9020);
    EXPECT_FALSE(after.contains(QStringLiteral("900")));
    EXPECT_EQ(Context::mappingData(context), after);
}

TEST_F(ProductMappingBatchTest, FlushWritesWhatIsHeldAndKeepsEntriesOthersWroteMeanwhile)
{
    DLPObjectContext &context = db->context();
    Context::MappingBatch batch(context);
    ASSERT_TRUE(Context::setMappingEntry(context, QStringLiteral("911"), 9110));
    // Another user's entry arrives while ours are held.
    ASSERT_TRUE(context.userDefaults().updateObjectForKey(
        QString::fromLatin1(ZVBRLocalHelper::ProductServiceDataKey), [](const QVariant &current) {
            QVariantMap map = current.toMap();
            map.insert(QStringLiteral("912"), 9120);
            return QVariant(map);
        }));
    ASSERT_TRUE(batch.flush());
    const QVariantMap after = stored();
    EXPECT_EQ(after.value(QStringLiteral("911")).toLongLong(), 9110);
    EXPECT_EQ(after.value(QStringLiteral("912")).toLongLong(), 9120);
}

TEST_F(ProductMappingBatchTest, AMapReadAheadOnAWorkersContextIsTheOneStoredThenAndGivesWayToItsOwnWrites)
{
    ASSERT_TRUE(Context::setMappingEntry(db->context(), QStringLiteral("921"), 9210));
    auto worker = db->openAnotherContext();
    ASSERT_TRUE(worker);
    Context::readMappingAhead(*worker);
    // Another user's entry after the read: the worker's copy is the one read (a stale entry
    // only sends a wrap to the rows themselves).
    ASSERT_TRUE(Context::setMappingEntry(db->context(), QStringLiteral("922"), 9220));
    // The worker's own entry, written while the read-ahead copy may still be parsing, is
    // not undone by it; the write brings the other user's entry along.
    ASSERT_TRUE(Context::setMappingEntry(*worker, QStringLiteral("923"), 9230));
    const struct
    {
        const char *key;
        qint64 expected; // 0: no entry
    } cases[] = {{"921", 9210}, {"922", 9220}, {"923", 9230}, {"924", 0}};
    for (const auto &c : cases) {
        const QVariant entry = Context::mappingEntry(*worker, QString::fromLatin1(c.key));
        EXPECT_EQ(entry.isValid() ? entry.toLongLong() : 0, c.expected) << c.key;
    }

    // Read ahead without a write since: the entries as stored at the read.
    auto another = db->openAnotherContext();
    ASSERT_TRUE(another);
    Context::readMappingAhead(*another);
    ASSERT_TRUE(Context::setMappingEntry(db->context(), QStringLiteral("925"), 9250));
    EXPECT_EQ(Context::mappingEntry(*another, QStringLiteral("923")).toLongLong(), 9230);
    EXPECT_FALSE(Context::mappingEntry(*another, QStringLiteral("925")).isValid()) << "read before it was written";
    EXPECT_EQ(Context::mappingData(*another).value(QStringLiteral("921")).toLongLong(), 9210);
}

} // namespace

namespace {

TEST_F(ProductMappingBatchTest, AListReadingScopeWrapsEachProductOnceAndOnlyWhileHeld)
{
    auto made = makeProduct(QStringLiteral("Scoped"));
    ASSERT_TRUE(save());
    const auto record = made->productService();
    {
        const ZVBRProductService::ConnectorMapIndexScope scope(db->context());
        const auto first = ZVBRProductService::initWithProductService(record);
        ASSERT_TRUE(first);
        EXPECT_EQ(ZVBRProductService::initWithProductService(record), first) << "every line of it asks again";
        EXPECT_EQ(first->name(), QStringLiteral("Scoped"));
    }
    // Outside a reading each wrapper has its own copy of the data, as a screen that edits needs.
    const auto outside = ZVBRProductService::initWithProductService(record);
    EXPECT_NE(outside, ZVBRProductService::initWithProductService(record));
}

} // namespace
