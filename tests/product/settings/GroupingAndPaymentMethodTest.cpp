/*
 * Typed tests that run the same cases against three record kinds: product groupings, line-item
 * groupings and payment methods. Small trait structs map each kind's differently named static
 * calls onto one interface, so each TYPED_TEST body calls Kind::withID, Kind::all and the rest
 * without knowing which record it has. The cases read the raw store through the fixture's
 * stored(Key) to check what a save actually wrote. A second typed suite covers finding or creating
 * a grouping by name, which only the two grouping kinds offer.
 */
#include "MoneyFixture.h"

#include "ZVBRLineItemGrouping.h"
#include "ZVBRPaymentMethod.h"
#include "ZVBRProductGrouping.h"

// The three kinds that work on a copy share their behaviour; each gets the same cases.
namespace {

// Each trait gives its kind's lookups, listings and ID accessor one shared set of names; Key names
// the store dictionary that the tests inspect directly.
struct ProductGroupings
{
    using Record = ZVBRProductGrouping;
    static constexpr const char *Key = ZVBRProductGrouping::ProductGroupingDataKey;
    static auto withID(const QVariant &id) { return Record::productGroupingWithID(id); }
    static auto nextID() { return Record::nextProductGroupingID(); }
    static auto all() { return Record::allProductGroupings(); }
    static auto active() { return Record::activeProductGroupings(); }
    static auto id(const Record &r) { return r.groupingID(); }
};

struct LineItemGroupings
{
    using Record = ZVBRLineItemGrouping;
    static constexpr const char *Key = ZVBRLineItemGrouping::LineItemGroupingDataKey;
    static auto withID(const QVariant &id) { return Record::lineItemGroupingWithID(id); }
    static auto nextID() { return Record::nextLineItemGroupingID(); }
    static auto all() { return Record::allLineItemGroupings(); }
    static auto active() { return Record::activeLineItemGroupings(); }
    static auto id(const Record &r) { return r.groupingID(); }
};

struct PaymentMethods
{
    using Record = ZVBRPaymentMethod;
    static constexpr const char *Key = ZVBRPaymentMethod::PaymentMethodDataKey;
    static auto withID(const QVariant &id) { return Record::paymentMethodWithID(id); }
    static auto nextID() { return Record::nextPaymentMethodID(); }
    static auto all() { return Record::allPaymentMethods(); }
    static auto active() { return Record::activePaymentMethods(); }
    static auto id(const Record &r) { return r.paymentMethodID(); }
};

// Names come back in list order, so comparing against a QStringList also checks the sort order of
// all() and active().
template<class Kind> QStringList names(const QList<std::shared_ptr<typename Kind::Record>> &records)
{
    QStringList result;
    for (const auto &record : records)
        result << record->name();
    return result;
}

// A failed save is recorded by EXPECT_TRUE but the record is still returned, so the calling test
// runs on and may report further failures.
template<class Kind>
std::shared_ptr<typename Kind::Record> saved(const QString &name, qint64 order = 0)
{
    auto record = std::make_shared<typename Kind::Record>();
    record->setName(name);
    record->setDisplayOrder(order);
    EXPECT_TRUE(record->saveChanges());
    return record;
}

} // namespace

template<class Kind> class CopiedRecordKinds : public MoneyFixture
{
};

using Kinds = ::testing::Types<ProductGroupings, LineItemGroupings, PaymentMethods>;
TYPED_TEST_SUITE(CopiedRecordKinds, Kinds);

// On an empty store nextID is 0, and saves hand out 0 and then 1. Saving a second time keeps the
// ID, and the store keys are the IDs as text, "0" and "1", so nextID then reads 2.
TYPED_TEST(CopiedRecordKinds, IDsRunFromZero)
{
    using Kind = TypeParam;
    EXPECT_EQ(Kind::nextID(), 0);
    const auto first = saved<Kind>("First");
    const auto second = saved<Kind>("Second");
    EXPECT_EQ(Kind::id(*first), 0);
    EXPECT_EQ(Kind::id(*second), 1);
    first->setName("First, renamed");
    EXPECT_TRUE(first->saveChanges());
    EXPECT_EQ(Kind::id(*first), 0);
    EXPECT_EQ(this->stored(Kind::Key).keys(), QStringList({"0", "1"}));
    EXPECT_EQ(Kind::nextID(), 2);
}

// Unlike warehouses, locations and taxes, listing an empty store of these kinds seeds no record.
TYPED_TEST(CopiedRecordKinds, EmptyStoreListsNothingAndCreatesNothing)
{
    using Kind = TypeParam;
    EXPECT_TRUE(Kind::all().isEmpty());
    EXPECT_TRUE(Kind::active().isEmpty());
    EXPECT_TRUE(this->stored(Kind::Key).isEmpty());
}

TYPED_TEST(CopiedRecordKinds, UnsavedChangesStayOutOfTheStore)
{
    using Kind = TypeParam;
    saved<Kind>("Cash");
    // Listed records are copies, so unsaved edits to listed.first() leave a fresh all() showing
    // "Cash" and still active.
    const auto listed = Kind::all();
    listed.first()->setName("Changed");
    listed.first()->setActive(false);
    EXPECT_EQ(names<Kind>(Kind::all()), QStringList({"Cash"}));
    EXPECT_EQ(Kind::active().size(), 1);

    // Built over a caller's dictionary, the record changes only its own copy.
    const QVariantMap original {{"name", "Card"}};
    // A record built over a caller's QVariantMap works on its own copy, so the map still holds
    // "Card" after setName.
    typename Kind::Record copy(original);
    copy.setName("Cheque");
    EXPECT_EQ(original.value("name"), QStringLiteral("Card"));
}

TYPED_TEST(CopiedRecordKinds, RetiredRecordsResolveByIDAndLeaveTheActiveList)
{
    using Kind = TypeParam;
    // Display orders 2, 1 and 3 make all() sort as Card, Cash, Cheque. Retiring Cash keeps it in
    // all() and withID but drops it from active().
    const auto cash = saved<Kind>("Cash", 2);
    const auto card = saved<Kind>("Card", 1);
    saved<Kind>("Cheque", 3);
    cash->setActive(false);
    EXPECT_TRUE(cash->saveChanges());
    EXPECT_EQ(names<Kind>(Kind::all()), QStringList({"Card", "Cash", "Cheque"}));
    EXPECT_EQ(names<Kind>(Kind::active()), QStringList({"Card", "Cheque"}));
    EXPECT_EQ(Kind::withID(*Kind::id(*cash))->name(), QStringLiteral("Cash"));
    // withID takes the ID either as a number or as its text form.
    EXPECT_EQ(Kind::withID(QString::number(*Kind::id(*card)))->name(), QStringLiteral("Card"));

    // An unknown ID still yields a record, with a null name, no ID and active() true. A null
    // QVariant yields a record whose objectData is empty.
    const auto missing = Kind::withID(99);
    EXPECT_TRUE(missing->name().isNull());
    EXPECT_FALSE(Kind::id(*missing).has_value());
    EXPECT_TRUE(missing->active());
    EXPECT_TRUE(Kind::withID(QVariant())->objectData().isEmpty());
}

namespace {

// Name-lookup traits: find(name, create) is the find-or-create call that each kind's tests use.
struct ProductNames
{
    static auto find(const QString &name, bool create)
    {
        return ZVBRProductGrouping::productGroupingWithName(name, create);
    }
    static auto all() { return ZVBRProductGrouping::allProductGroupings(); }
};

struct LineItemNames
{
    static auto find(const QString &name, bool create)
    {
        return ZVBRLineItemGrouping::lineItemGroupingWithName(name, create);
    }
    static auto all() { return ZVBRLineItemGrouping::allLineItemGroupings(); }
};

} // namespace

template<class Kind> class GroupingNames : public MoneyFixture
{
};

using NameKinds = ::testing::Types<ProductNames, LineItemNames>;
TYPED_TEST_SUITE(GroupingNames, NameKinds);

// An empty name returns null even with create, and an unknown name returns null without it.
TYPED_TEST(GroupingNames, FindOrCreateByExactName)
{
    using Kind = TypeParam;
    EXPECT_EQ(Kind::find(QString(), true), nullptr);
    EXPECT_EQ(Kind::find("Hardware", false), nullptr);
    EXPECT_TRUE(Kind::all().isEmpty());

    // Names full of bracket, dot and regex-style characters must find the same grouping again,
    // with or without create.
    for (const char *name : {"Doors (2.1) [oak]", "a.b*c?", "^$|\\"}) {
        SCOPED_TRACE(name);
        const auto created = Kind::find(name, true);
        ASSERT_NE(created, nullptr);
        const auto again = Kind::find(name, true);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->groupingID(), created->groupingID());
        EXPECT_EQ(Kind::find(name, false)->groupingID(), created->groupingID());
    }
    EXPECT_EQ(Kind::all().size(), 3);

    // Matching is case-sensitive: the lower-case name makes a fourth grouping, which takes ID 3
    // after 0, 1 and 2.
    const auto lower = Kind::find("doors (2.1) [oak]", true); // another grouping
    EXPECT_EQ(Kind::all().size(), 4);
    EXPECT_EQ(lower->groupingID(), 3);
}

// A retired grouping is invisible to a plain lookup. With create it is reactivated under its old
// ID rather than a new record being added, so all() still holds one active grouping.
TYPED_TEST(GroupingNames, InactiveGroupingIsRevivedOnlyWhenCreating)
{
    using Kind = TypeParam;
    auto grouping = Kind::find("Timber", true);
    grouping->setActive(false);
    EXPECT_TRUE(grouping->saveChanges());
    EXPECT_EQ(Kind::find("Timber", false), nullptr);
    const auto revived = Kind::find("Timber", true);
    ASSERT_NE(revived, nullptr);
    EXPECT_TRUE(revived->active());
    EXPECT_EQ(revived->groupingID(), grouping->groupingID());
    EXPECT_EQ(Kind::all().size(), 1);
    EXPECT_TRUE(Kind::all().first()->active());
}

// Two groupings share a name with display orders 5 and 1; lookup returns the order-5 one, the last
// in display order.
TYPED_TEST(GroupingNames, TheLastInDisplayOrderWinsAmongEqualNames)
{
    using Kind = TypeParam;
    auto first = Kind::find("Same", true);
    first->setDisplayOrder(5);
    EXPECT_TRUE(first->saveChanges());
    using Record = typename decltype(first)::element_type;
    Record second;
    second.setName("Same");
    second.setDisplayOrder(1);
    EXPECT_TRUE(second.saveChanges());
    EXPECT_EQ(Kind::find("Same", false)->groupingID(), first->groupingID());
}
