#include "Decimal.h"
#include "PredicateFixture.h"
#include "SortDescriptor.h"

#include <gtest/gtest.h>

namespace {

QList<qint64> ids(const QVariantList &objects)
{
    QList<qint64> out;
    for (const QVariant &o : objects)
        out << o.toMap().value(QStringLiteral("id")).toLongLong();
    return out;
}

QVariantList rows()
{
    return {
        QVariantMap{{"id", 1}, {"name", "beta"}, {"total", toVariant(*Decimal::fromString(u"10.5"))}, {"group", 1}},
        QVariantMap{{"id", 2}, {"name", "Alpha"}, {"total", 10}, {"group", 2}},
        QVariantMap{{"id", 3}, {"total", toVariant(*Decimal::fromString(u"9.99"))}, {"group", 1}},
        QVariantMap{{"id", 4}, {"name", "alpha"}, {"total", 10.25}, {"group", 2}},
        QVariantMap{{"id", 5}, {"name", "Beta"}, {"group", 1}},
    };
}

TEST(SortDescriptor, OrdersByKeyPaths)
{
    const struct
    {
        const char *label;
        QList<SortDescriptor> descriptors;
        QList<qint64> expected;
    } cases[] = {
        {"numbers of mixed kinds, exactly, missing first", {SortDescriptor("total")}, {5, 3, 2, 4, 1}},
        {"descending puts missing last", {SortDescriptor("total", false)}, {1, 4, 2, 3, 5}},
        {"strings by code point: capitals first", {SortDescriptor("name")}, {3, 2, 5, 4, 1}},
        {"case-insensitive keeps the original order of equals", {SortDescriptor("name", true, true)}, {3, 2, 4, 1, 5}},
        {"second key breaks ties", {SortDescriptor("group"), SortDescriptor("name", false)}, {1, 5, 3, 4, 2}},
        {"no descriptors keep the order", {}, {1, 2, 3, 4, 5}},
        {"unknown key keeps the order", {SortDescriptor("nothing")}, {1, 2, 3, 4, 5}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ids(SortDescriptor::sorted(rows(), c.descriptors)), c.expected);
    }
    EXPECT_EQ(SortDescriptor("total").reversed(), SortDescriptor("total", false));
}

TEST(SortDescriptor, SqlOrderMatchesTheInMemoryOrder)
{
    PredicateFixture fixture;
    const QList<QList<SortDescriptor>> orders = {
        {SortDescriptor("name")},
        {SortDescriptor("name", false)},
        {SortDescriptor("createDate")},
        {SortDescriptor("documentTypeCode", false), SortDescriptor("createDate")},
        {SortDescriptor("opportunity.name")},
        {SortDescriptor("isInvoice"), SortDescriptor("rate", false)},
    };
    for (const QList<SortDescriptor> &order : orders) {
        SCOPED_TRACE(order.front().keyPath().toStdString());
        const std::optional<QList<qint64>> bySql = fixture.fetchOrdered(order);
        ASSERT_TRUE(bySql.has_value());
        // Ties fall back to the id, as the fixture's query does.
        EXPECT_EQ(*bySql, ids(SortDescriptor::sorted(fixture.objects(), order)));
    }
    // What SQL cannot order the same way is left to memory.
    EXPECT_FALSE(fixture.fetchOrdered({SortDescriptor("name", true, true)}).has_value());
    EXPECT_FALSE(fixture.fetchOrdered({SortDescriptor("outstandingBalance")}).has_value());
    EXPECT_FALSE(fixture.fetchOrdered({SortDescriptor("nothing")}).has_value());
}

TEST(SortDescriptor, PostgreSqlOrderTerms)
{
    FixtureResolver resolver;
    EXPECT_EQ(SortDescriptor::sqlOrderBy({SortDescriptor("name"), SortDescriptor("createDate", false)}, resolver,
                                         SqlDialect::PostgreSQL),
              QStringLiteral("t0.\"name\" COLLATE \"C\" ASC NULLS FIRST, t0.\"createDate\" DESC NULLS LAST"));
    EXPECT_EQ(SortDescriptor::sqlOrderBy({SortDescriptor("name")}, resolver, SqlDialect::SQLite),
              QStringLiteral("t0.\"name\" ASC"));
}

} // namespace
