#include "DLPObjectContext.h"
#include "GWEstimate.h"
#include "GWLineItem.h"
#include "MCUserDefaults.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

// A held snapshot answers repeated reads from memory; what this context changes shows at
// once, what another connection changes shows once the snapshot is let go.

TEST(ReadSnapshot, UserDefaultsReadOnceWhileHeld)
{
    TestDatabase db(TestDatabase::Contents::UserOnly, TestDatabase::Storage::File);
    auto other = db.openAnotherContext();
    ASSERT_TRUE(other);
    MCUserDefaults &defaults = db.context().userDefaults();
    defaults.setInt(1, QStringLiteral("Rate"));
    {
        MCUserDefaults::ReadSnapshot snapshot(defaults);
        EXPECT_EQ(defaults.intForKey(QStringLiteral("Rate")), 1);
        other->userDefaults().setInt(2, QStringLiteral("Rate"));
        EXPECT_EQ(defaults.intForKey(QStringLiteral("Rate")), 1) << "the snapshot's state";
        defaults.setInt(3, QStringLiteral("Rate"));
        EXPECT_EQ(defaults.intForKey(QStringLiteral("Rate")), 3) << "own writes show";
        other->userDefaults().setInt(4, QStringLiteral("Rate"));
        {
            MCUserDefaults::ReadSnapshot nested(defaults);
        }
        EXPECT_EQ(defaults.intForKey(QStringLiteral("Rate")), 3) << "a nested hold keeps the memory";
    }
    EXPECT_EQ(defaults.intForKey(QStringLiteral("Rate")), 4);
}

TEST(ReadSnapshot, RelationshipsReadOnceUntilSomethingChanges)
{
    TestDatabase db(TestDatabase::Contents::Sample, TestDatabase::Storage::File);
    auto other = db.openAnotherContext();
    ASSERT_TRUE(other);
    const int lines = int(db.estimate->lineItems().size());
    auto addLineElsewhere = [&] {
        auto estimate = std::dynamic_pointer_cast<GWEstimate>(
            other->objectForEntityNamed(QStringLiteral("Estimate"), db.estimate->primaryKeyValue()));
        auto line = other->create<GWLineItem>(QStringLiteral("LineItem"));
        line->setEstimate(estimate);
        QString error;
        ASSERT_TRUE(other->saveChanges(&error)) << error.toStdString();
    };
    {
        DLPObjectContext::ReadSnapshot snapshot(db.context());
        EXPECT_EQ(db.estimate->lineItems().size(), lines);
        addLineElsewhere();
        EXPECT_EQ(db.estimate->lineItems().size(), lines) << "the snapshot's state";
        // A change here lets the snapshot go at once.
        db.estimate->setName(QStringLiteral("Renamed"));
        EXPECT_EQ(db.estimate->lineItems().size(), lines + 1);
        addLineElsewhere();
        EXPECT_EQ(db.estimate->lineItems().size(), lines + 1);
    }
    EXPECT_EQ(db.estimate->lineItems().size(), lines + 2);
}
