/*
 * Tests compilePredicateToSql with FixtureResolver's mapping of key paths to columns. Small
 * helpers parse text and compile it. Table tests pin the WHERE clause, its parameters and its
 * complete flag for each dialect. An incomplete clause may select too many rows and leaves the
 * exact filtering to an in-memory check, but it must never drop a matching row. A randomized test
 * generates thousands of predicates and compares PredicateFixture::fetch, which runs the SQL and
 * then re-checks, with evaluate, which filters the fixture records in memory alone.
 */
#include "Decimal.h"
#include "Predicate.h"
#include "PredicateFixture.h"
#include "PredicateSql.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// ADD_FAILURE does not stop the test, and a default Predicate is returned in place of the bad one,
// so the remaining table cases still run and report.
Predicate parsed(const char *text, const QVariantList &arguments = {})
{
    const PredicateParseResult result = Predicate::parse(QString::fromUtf8(text), arguments);
    if (!result.ok())
        ADD_FAILURE() << result.error.toStdString();
    return result.predicate.value_or(Predicate());
}

// A fresh resolver is built for each call and its recorded joins are discarded. A test that
// inspects joins builds its own resolver, as JoinsForToOneKeyPaths does.
SqlWhere compile(const char *text, SqlDialect dialect = SqlDialect::SQLite, const QVariantList &arguments = {},
                 const QVariantMap &bindings = {})
{
    FixtureResolver resolver;
    return compilePredicateToSql(parsed(text, arguments), bindings, resolver, dialect);
}

// Parts that do not map leave a wider filter, never a narrower one.
TEST(PredicateSql, UnmappedPartsWidenTheFilter)
{
    // When complete is true, the clause alone selects exactly the matching rows. When it is false,
    // parts were dropped and the clause only narrows. An AND keeps its mappable half. An OR or NOT
    // over an unmappable part falls back to no restriction at all.
    const struct
    {
        const char *text;
        const char *clause; // "" = no restriction
        // The clause "1 = 0" selects nothing yet is complete, as for an empty IN list or == 1.5 on
        // an integer column. An empty clause with complete true means every row matches; for !=
        // 1.5, no integer can equal 1.5.
        bool complete;
    } cases[] = {
        {"documentTypeCode == 2", "t0.\"documentTypeCode\" IS NOT NULL AND t0.\"documentTypeCode\" = ?", true},
        {"name CONTAINS[d] 'x' AND documentTypeCode == 2",
         "(t0.\"documentTypeCode\" IS NOT NULL AND t0.\"documentTypeCode\" = ?)", false},
        {"name CONTAINS[d] 'x' OR documentTypeCode == 2", "", false},
        {"NOT (name CONTAINS[d] 'x')", "", false},
        {"NOT (name CONTAINS[c] 'sx')", "", false}, // the pattern had to be widened
        {"NOT (name CONTAINS[c] 'ax')", "NOT (t0.\"name\" IS NOT NULL AND t0.\"name\" LIKE ? ESCAPE '\\')", true},
        {"unknownKey == 1", "", false},
        {"opportunity.unknown == 1", "", false},
        {"lineItems.@count > 0", "", false},
        {"SELF == 'x'", "", false},
        {"name == details", "", false},
        {"outstandingBalance > 0", "", false}, // decimals are kept as text
        {"outstandingBalance == 0", "", false},
        {"outstandingBalance == nil", "t0.\"outstandingBalance\" IS NULL", true},
        {"currencyCode MATCHES 'U.*'", "", false},
        {"rate > 1", "t0.\"rate\" IS NOT NULL AND t0.\"rate\" > ?", true},
        {"rate > 1.5", "", false}, // a double column is exact against integers only
        {"TRUEPREDICATE", "", true},
        {"FALSEPREDICATE", "1 = 0", true},
        {"documentTypeCode == 2 OR TRUEPREDICATE", "", true},
        {"NOT TRUEPREDICATE", "1 = 0", true},
        {"documentTypeCode IN {}", "1 = 0", true},
        {"documentTypeCode IN {'2', 1.5}", "1 = 0", true}, // never equal to an integer column
        {"documentTypeCode == 1.5", "1 = 0", true},
        {"documentTypeCode != 1.5", "", true},
        {"documentTypeCode < 1.5", "t0.\"documentTypeCode\" IS NOT NULL AND t0.\"documentTypeCode\" < ?", true},
        {"documentTypeCode == 'x'", "", false},
        {"isInvoice == 2", "1 = 0", true},
        {"documentTypeCode IN {2, nil}",
         "(t0.\"documentTypeCode\" IS NOT NULL AND t0.\"documentTypeCode\" IN (?)) OR t0.\"documentTypeCode\" IS NULL", true},
        {"2 < documentTypeCode", "t0.\"documentTypeCode\" IS NOT NULL AND t0.\"documentTypeCode\" > ?", true},
        {"documentTypeCode < nil", "1 = 0", true},
    };
    // ok() is asserted first so that a compile error fails the case instead of being compared as
    // an empty clause.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const SqlWhere where = compile(c.text);
        ASSERT_TRUE(where.ok()) << where.error.toStdString();
        EXPECT_EQ(where.clause.toStdString(), std::string(c.clause));
        EXPECT_EQ(where.complete, c.complete);
    }
}

// Only x is bound, so $y stays free. The compiler names it in the error and returns no clause at
// all, not a partial or widened one.
TEST(PredicateSql, UnboundVariableIsAnError)
{
    const SqlWhere where = compile("a == $x AND b == $y", SqlDialect::SQLite, {}, {{"x", 1}});
    EXPECT_FALSE(where.ok());
    EXPECT_TRUE(where.error.contains(QStringLiteral("Unbound variable $y"))) << where.error.toStdString();
    EXPECT_TRUE(where.clause.isEmpty());
}

// The dialects differ in string order, case-insensitive matching and pattern escaping.
TEST(PredicateSql, DialectTexts)
{
    const struct
    {
        const char *text;
        QVariantList arguments;
        SqlDialect dialect;
        const char *clause;
        QVariantList parameters;
        // With [c], SQLite's LIKE turns K, s, É and é into the one-character wildcard '_' and
        // marks the clause incomplete. PostgreSQL's ILIKE clause is marked incomplete as well. !=
        // adds "IS NULL OR" because a row with no value counts as different from "x".
        bool complete;
    } cases[] = {
        {"name < %@", {"b"}, SqlDialect::SQLite, "t0.\"name\" IS NOT NULL AND t0.\"name\" < ?", {"b"}, true},
        {"name < %@", {"b"}, SqlDialect::PostgreSQL, "t0.\"name\" IS NOT NULL AND t0.\"name\" COLLATE \"C\" < ?", {"b"}, true},
        {"name CONTAINS %@", {"50%_\\*?["}, SqlDialect::SQLite, "t0.\"name\" IS NOT NULL AND t0.\"name\" GLOB ?",
         {"*50%_\\[*][?][[]*"}, true},
        {"name CONTAINS %@", {"50%_\\*?["}, SqlDialect::PostgreSQL,
         "t0.\"name\" IS NOT NULL AND t0.\"name\" LIKE ? ESCAPE '\\'", {"%50\\%\\_\\\\*?[%"}, true},
        {"name LIKE %@", {"a*b?%"}, SqlDialect::SQLite, "t0.\"name\" IS NOT NULL AND t0.\"name\" GLOB ?", {"a*b?%"}, true},
        {"name LIKE %@", {"a*b?%"}, SqlDialect::PostgreSQL,
         "t0.\"name\" IS NOT NULL AND t0.\"name\" LIKE ? ESCAPE '\\'", {"a%b_\\%"}, true},
        {"name BEGINSWITH[c] %@", {"AB_"}, SqlDialect::SQLite,
         "t0.\"name\" IS NOT NULL AND t0.\"name\" LIKE ? ESCAPE '\\'", {"ab\\_%"}, true},
        {"name BEGINSWITH[c] %@", {"AB_"}, SqlDialect::PostgreSQL,
         "t0.\"name\" IS NOT NULL AND t0.\"name\" ILIKE ? ESCAPE '\\'", {"ab\\_%"}, false},
        {"name ENDSWITH[c] %@", {"Été"}, SqlDialect::SQLite,
         "t0.\"name\" IS NOT NULL AND t0.\"name\" LIKE ? ESCAPE '\\'", {"%_t_"}, false},
        {"name ==[c] %@", {"Kiss"}, SqlDialect::SQLite,
         "t0.\"name\" IS NOT NULL AND t0.\"name\" LIKE ? ESCAPE '\\'", {"_i__"}, false},
        {"name != %@", {"x"}, SqlDialect::PostgreSQL, "t0.\"name\" IS NULL OR t0.\"name\" <> ?", {"x"}, true},
        {"name !=[c] %@", {"x"}, SqlDialect::SQLite,
         "t0.\"name\" IS NULL OR NOT (t0.\"name\" LIKE ? ESCAPE '\\')", {"x"}, true},
        {"name !=[c] %@", {"x"}, SqlDialect::PostgreSQL, "", {}, false},
    };
    for (const auto &c : cases) {
        // The same text appears once per dialect, so the trace names the dialect to tell the two
        // apart.
        SCOPED_TRACE(std::string(c.text) + (c.dialect == SqlDialect::SQLite ? " (SQLite)" : " (PostgreSQL)"));
        const SqlWhere where = compile(c.text, c.dialect, c.arguments);
        EXPECT_EQ(where.clause.toStdString(), std::string(c.clause));
        EXPECT_EQ(where.parameters, c.parameters);
        EXPECT_EQ(where.complete, c.complete);
    }
}

// Both key paths go through to-one relationships. Each relationship must add its own LEFT JOIN
// while the clause stays complete. The joins are read only after compiling, because compiling is
// what asks the resolver for the key paths.
TEST(PredicateSql, JoinsForToOneKeyPaths)
{
    FixtureResolver resolver;
    const SqlWhere where = compilePredicateToSql(parsed("opportunity.name == 'x' AND primaryContact.name == 'y'"), {},
                                                 resolver, SqlDialect::SQLite);
    EXPECT_TRUE(where.complete);
    EXPECT_TRUE(resolver.joins().contains(QStringLiteral("LEFT JOIN opp")));
    EXPECT_TRUE(resolver.joins().contains(QStringLiteral("LEFT JOIN contact")));
}

// Random predicates over the fixture: SQL followed by the in-memory check where needed must
// keep exactly the rows evaluation keeps, and the SQL alone must never lose one.
TEST(PredicateSql, AgreesWithEvaluationOnRandomPredicates)
{
    PredicateFixture fixture;
    // A fixed seed makes every run generate the same predicates, so a failure reproduces.
    QRandomGenerator random(20240110);
    // The list includes unknown keys, to-one paths, SELF and a derived date attribute, so
    // unmappable parts are exercised alongside mappable ones.
    const QStringList keyPaths = {
        "name", "foreignID", "contactID", "active", "forTask", "categoryID", "createDate", "dueDate",
        "documentTypeCode", "opportunityID", "warehouseID", "isInvoice", "currencyCode", "statusString",
        "estimateNumber", "details", "idCode", "modelCode", "sku", "reservedQuantity", "outstandingBalance",
        "unallocatedAmount", "rate", "opportunity.name", "opportunity.opportunityID", "lineItem.estimateID",
        "primaryContact.name", "customRecordSetDefinition.name", "nothing", "opportunity.nothing",
        "createDate.timeIntervalSinceReferenceDate", "SELF"};
    // The values mix integers (one beyond 32 bits), booleans, doubles, decimals, texts with
    // pattern metacharacters and letters that change under case folding, empty text, dates and
    // nil. This makes type mismatches against each column common.
    const QVariantList values = {
        0, 1, 2, 4, 5, 10, 42, 100, 500, 900, -1, qint64(1) << 60, true, false, 1.5, 0.1, 2.0, -2.0,
        toVariant(*Decimal::fromString(u"1.5")), toVariant(*Decimal::fromString(u"0.01")),
        toVariant(*Decimal::fromString(u"10.5")), toVariant(*Decimal::fromString(u"-5")),
        "USD", "usd", "won", "Draft", "Alpha Window", "anna", "ANNA SMITH", "ete", "Été", "ÉTÉ", "win", "WIN_",
        "100%", "O'Brien\\", "[x*]", "x%y_z", "s", "K", "straſse", "ſ", "elvin", "kelvin", "", "a*", "?in*", "*",
        "*o*", "reports", "42", "Supplier Breakpoint Pricing", "M-1", "sku-2", "%", "_", "\\",
        PredicateFixture::day(5), PredicateFixture::day(10), PredicateFixture::day(12), PredicateFixture::day(20),
        QVariant(), PredicateFixture::referenceSeconds(PredicateFixture::day(12))};
    const QStringList operators = {"==", "!=", "<", "<=", ">", ">=", "CONTAINS", "BEGINSWITH", "ENDSWITH", "LIKE",
                                   "MATCHES", "IN"};
    // The empty option appears twice, so about two comparisons in five carry no option.
    const QStringList options = {"", "", "[c]", "[d]", "[cd]"};

    // Builds the predicate text recursively. Each comparison's value is appended to arguments in
    // the same left-to-right order as its %@, which is the order the parser consumes them. Below
    // depth 3 a pick of 3, 4 or 5 yields a comparison, so half the picks are leaves. At depth 3 a
    // comparison is forced, which bounds the tree.
    std::function<QString(int, QVariantList &)> generate = [&](int depth, QVariantList &arguments) -> QString {
        const int choice = depth > 2 ? 3 : int(random.bounded(6));
        if (choice == 0 || choice == 1) {
            const QString a = generate(depth + 1, arguments);
            const QString b = generate(depth + 1, arguments);
            return QStringLiteral("(%1) %2 (%3)").arg(a, choice == 0 ? "AND" : "OR", b);
        }
        if (choice == 2)
            return QStringLiteral("NOT (%1)").arg(generate(depth + 1, arguments));
        const QString keyPath = keyPaths.at(random.bounded(keyPaths.size()));
        const QString op = operators.at(random.bounded(operators.size()));
        const QString option = options.at(random.bounded(options.size()));
        if (op == QLatin1String("IN")) {
            QVariantList list;
            // n ranges from 0 to 3, so empty IN lists occur.
            const int n = int(random.bounded(4));
            for (int i = 0; i < n; ++i)
                list << values.at(random.bounded(values.size()));
            // The whole list is one argument, substituted for %@ as a list value.
            arguments << QVariant(list);
        } else {
            arguments << values.at(random.bounded(values.size()));
        }
        // One comparison in five, other than IN, puts the constant on the left. Such a comparison
        // must be reversed, as "2 < documentTypeCode" compiles to "> ?".
        if (random.bounded(5) == 0 && op != QLatin1String("IN"))
            return QStringLiteral("%@ %1%2 %3").arg(op, option, keyPath); // constant on the left
        return QStringLiteral("%1 %2%3 %@").arg(keyPath, op, option);
    };

    int checked = 0;
    int complete = 0;
    for (int i = 0; i < 3000; ++i) {
        QVariantList arguments;
        const QString text = generate(0, arguments);
        const PredicateParseResult result = Predicate::parse(text, arguments);
        if (!result.ok())
            continue; // e.g. a text that is not a valid regular expression
        const Predicate &predicate = *result.predicate;
        QString error;
        const std::optional<std::set<qint64>> expected = fixture.evaluate(predicate, {}, &error);
        if (!expected)
            continue; // MATCHES with something other than a text

        const PredicateFixture::SqlOutcome sql = fixture.fetch(predicate, {});
        ASSERT_TRUE(sql.error.isEmpty()) << predicate.toString().toStdString() << ": " << sql.error.toStdString();
        // The in-memory re-check can only remove fetched rows, never add one. A row missing here
        // therefore means the SQL itself was too narrow, and it is reported before the exact
        // comparison below.
        for (const qint64 id : *expected)
            ASSERT_TRUE(sql.fetched.count(id)) << "SQL lost row " << id << " of " << predicate.toString().toStdString()
                                               << "\n" << sql.where.clause.toStdString();
        ASSERT_EQ(sql.matched, *expected) << predicate.toString().toStdString() << "\n" << sql.where.clause.toStdString();
        ++checked;
        // Only complete clauses that are not empty are counted. An empty complete clause, as for
        // TRUEPREDICATE, shows nothing about mapping to SQL.
        complete += sql.where.complete && !sql.where.clause.isEmpty();
    }
    // Most of the 3000 predicates must survive the parse and evaluation skips, so the test cannot
    // pass by skipping.
    EXPECT_GT(checked, 2500);
    EXPECT_GT(complete, 300) << "most mappable predicates should compile completely";
}

} // namespace
