/*
 * Tests Predicate::parse from the outside. Malformed texts must fail with an error that gives the
 * position, a fragment naming the problem and the whole input text. Deep nesting of parentheses,
 * NOT, braces or minus signs must fail with a "nested too deeply" error instead of recursing
 * without limit. Accepted texts must produce a canonical toString that parses back to itself.
 * Further tests check that format arguments become constant values, that withBindings substitutes
 * variables on a copy, and how predicates are joined with AND, OR and NOT.
 */
#include "Decimal.h"
#include "Predicate.h"
#include "PredicateNode.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

TEST(PredicateParse, MalformedTextIsRefusedWithItsPosition)
{
    // Each case pairs a text and its %-format arguments with the offset the error must report and
    // a fragment of its message. Offsets count from 0. For "(a == 1" the offset is 7, the end of
    // the seven-character text. For "a ~= 1" it is 2, where the '~' stands. For "a == %@ AND b ==
    // %@" with one argument it is 17, the second %@. With one argument too many, the offset is the
    // end of the text.
    const struct
    {
        const char *text;
        QVariantList arguments;
        int position;
        const char *messagePart;
    } cases[] = {
        {"(a == 1", {}, 7, "Unbalanced parenthesis"},
        {"a == 1)", {}, 6, "Unbalanced parenthesis"},
        {"((a == 1) OR (b == 2)", {}, 21, "'(' at position 0 is not closed"},
        {"a === 1", {}, 4, "Expected a value"},
        {"a ~= 1", {}, 2, "Unexpected character"},
        {"a FOO 1", {}, 2, "Expected a comparison operator"},
        {"a ==", {}, 4, "at the end of the text"},
        {"a", {}, 1, "Expected a comparison operator"},
        {"", {}, 0, "Expected a value"},
        {"   ", {}, 3, "Expected a value"},
        {"a == 1 AND", {}, 10, "Expected a value"},
        {"AND a == 1", {}, 0, "Expected a value"},
        {"a == 'open", {}, 5, "Unterminated string"},
        {"a == \"x\\", {}, 5, "Unterminated string"},
        {"a == 1.2.3", {}, 5, "Malformed number"},
        {"a == 12abc", {}, 5, "Malformed number"},
        {"a == 1e999999", {}, 5, "Number out of range"},
        {"a == $", {}, 5, "variable name"},
        {"a == %@", {}, 5, "Too few format arguments"},
        {"a == %@ AND b == %@", {1}, 17, "Too few format arguments"},
        {"a == %@", {1, 2}, 7, "Too many format arguments"},
        {"a == %x", {1}, 5, "Unknown format specifier"},
        {"a == %d", {"seven"}, 5, "is not an integer"},
        {"a == %d", {1.5}, 5, "is not an integer"},
        {"a == %f", {QDateTime()}, 5, "is not a number"},
        {"%K == 1", {"a b"}, 0, "is not a key path"},
        {"a CONTAINS[x] 'b'", {}, 11, "Unknown operator option"},
        {"a CONTAINS[c 'b'", {}, 12, "Unknown operator option"},
        {"a MATCHES '(unclosed'", {}, 10, "Invalid regular expression"},
        {"ANY items.price > 1", {}, 0, "not supported"},
        {"a BETWEEN {1, 2}", {}, 2, "not supported"},
        {"a IN {1, 2", {}, 10, "Unbalanced brace"},
        {"a IN {1 2}", {}, 8, "Expected ',' or '}'"},
        {"a. == 1", {}, 0, "Malformed key path"},
        {"a..b == 1", {}, 0, "Malformed key path"},
        {"a == - 'x'", {}, 5, "'-' must precede a number"},
        {"a == AND", {}, 5, "Expected a value"},
        {"a == b == c", {}, 7, "Unexpected"},
        {"# == 1", {}, 0, "Expected a key after '#'"},
        {"a == '\\u12'", {}, 6, "Invalid \\u escape"},
    };
    // Each refusal is checked four ways: it must fail, report the exact position, contain the
    // fragment, and carry both "at position N" and the full input text, so the message alone
    // locates the problem.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const PredicateParseResult result = Predicate::parse(QString::fromUtf8(c.text), c.arguments);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.position, c.position) << result.error.toStdString();
        EXPECT_TRUE(result.error.contains(QString::fromUtf8(c.messagePart))) << result.error.toStdString();
        EXPECT_TRUE(result.error.contains(QStringLiteral("at position %1").arg(c.position))) << result.error.toStdString();
        EXPECT_TRUE(result.error.contains(QString::fromUtf8(c.text))) << result.error.toStdString();
    }
}

TEST(PredicateParse, DeepNestingIsRefusedNotOverflowingTheStack)
{
    // The input is 100000 opening and 100000 closing parentheses. A parser whose recursion had no
    // limit would exhaust the call stack here, so the refusal must come from a depth limit.
    const QString text = QString(100000, QLatin1Char('(')) + QStringLiteral("a == 1") + QString(100000, QLatin1Char(')'));
    const PredicateParseResult result = Predicate::parse(text);
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(result.error.contains(QStringLiteral("nested too deeply")));
    // A long run of '!' nests NOT the same way and must also be refused; only the failure is
    // checked, not the message.
    EXPECT_FALSE(Predicate::parse(QString(100000, QLatin1Char('!')) + QStringLiteral("a == 1")).ok());
    // Fifty levels still parse, so the depth limit lies somewhere between 50 and 100000.
    EXPECT_TRUE(Predicate::parse(QString(50, QLatin1Char('(')) + QStringLiteral("a == 1") + QString(50, QLatin1Char(')'))).ok());
    // Values nest too: lists in lists, and '-' before '-'.
    for (const QString &value : {QString(100000, QLatin1Char('{')), QString(100000, QLatin1Char('-'))}) {
        // Each run is placed as the right-hand value of a '>' comparison, so it goes through the
        // value grammar rather than the predicate grammar.
        const PredicateParseResult nested = Predicate::parse(QStringLiteral("00E0>") + value);
        ASSERT_FALSE(nested.ok());
        EXPECT_TRUE(nested.error.contains(QStringLiteral("nested too deeply"))) << nested.error.toStdString();
    }
    // Lists nested 50 deep are accepted, so the value limit is no lower than that.
    EXPECT_TRUE(Predicate::parse(QStringLiteral("a IN ") + QString(50, QLatin1Char('{')) + QStringLiteral("1")
                                 + QString(50, QLatin1Char('}')))
                    .ok());
}

// The canonical text shows how a predicate was read.
TEST(PredicateParse, ReadsTheLanguage)
{
    // The canonical form shows precedence through its parentheses. "a == 1 OR b == 2 AND c == 3"
    // becomes "a == 1 OR (b == 2 AND c == 3)", so AND binds tighter than OR. Synonyms such as =,
    // <>, =<, &&, TRUE and null collapse to one spelling each.
    const struct
    {
        const char *text;
        QVariantList arguments;
        // In these cases a %@ inside quotes stays literal text, so the single argument 5 goes to
        // %d. %K inserts a key path. SELF.name prints as name. An integer too large for 64 bits
        // prints unchanged.
        const char *canonical;
    } cases[] = {
        {"a = 1 and b == 2 AnD c != 3", {}, "a == 1 AND b == 2 AND c != 3"},
        {"a <> 1 && b =< 2 || c => 3", {}, "(a != 1 AND b <= 2) OR c >= 3"},
        {"a == 1 OR b == 2 AND c == 3", {}, "a == 1 OR (b == 2 AND c == 3)"},
        {"(a == 1 OR b == 2) AND c == 3", {}, "(a == 1 OR b == 2) AND c == 3"},
        {"not a == 1 AND !(b == 2)", {}, "NOT (a == 1) AND NOT (b == 2)"},
        {"NOT NOT a == 1", {}, "NOT (NOT (a == 1))"},
        {"a contains[cd] 'x' or b beginswith[c] \"y\" or c endswith[d] 'z'", {},
         "a CONTAINS[cd] \"x\" OR b BEGINSWITH[c] \"y\" OR c ENDSWITH[d] \"z\""},
        {"a like 'x*?' AND b matches '[0-9]+' AND c LIKE[CD] 'q'", {},
         "a LIKE \"x*?\" AND b MATCHES \"[0-9]+\" AND c LIKE[cd] \"q\""},
        {"a IN {1, 'two', nil, $v} AND b in $list", {}, "a IN {1, \"two\", nil, $v} AND b IN $list"},
        {"a == YES AND b == no AND c == TRUE AND d == false AND e == NIL AND f == null", {},
         "a == YES AND b == NO AND c == YES AND d == NO AND e == nil AND f == nil"},
        {"a == -12 AND b == 1.50 AND c == -0.5 AND d == 2e3 AND e == 99999999999999999999", {},
         "a == -12 AND b == 1.5 AND c == -0.5 AND d == 2000 AND e == 99999999999999999999"},
        {"a == 'it\\'s' OR a == \"say \\\"hi\\\"\" OR a == 'tab\\there\\\\' OR a == '\\u00e9'", {},
         "a == \"it's\" OR a == \"say \\\"hi\\\"\" OR a == \"tab\\there\\\\\" OR a == \"\u00e9\""},
        {"SELF == 'x' AND SELF.name == 'y' AND self ENDSWITH 'z'", {}, "SELF == \"x\" AND name == \"y\" AND SELF ENDSWITH \"z\""},
        {"#in == 1 AND #self.x == 2", {}, "#in == 1 AND #self.x == 2"},
        {"lineItems.@sum.total > 10 AND @count == 2", {}, "lineItems.@sum.total > 10 AND @count == 2"},
        {"createDate.timeIntervalSinceReferenceDate < 7.25", {}, "createDate.timeIntervalSinceReferenceDate < 7.25"},
        {"TRUEPREDICATE AND falsepredicate", {}, "TRUEPREDICATE AND FALSEPREDICATE"},
        {"a == %@ AND b == %@ AND c IN %@ AND d == %@", {"it's", QVariant(), QStringList{"x", "y"}, true},
         "a == \"it's\" AND b == nil AND c IN {\"x\", \"y\"} AND d == YES"},
        {"a == %d AND b == %ld AND c == %lu AND d == %i AND e == %u", {7, qint64(-8), 9u, true, QString("10")},
         "a == 7 AND b == -8 AND c == 9 AND d == 1 AND e == 10"},
        {"a < %f AND b < %lf", {1.25, toVariant(*Decimal::fromString(u"0.1"))}, "a < 1.25 AND b < 0.1"},
        {"%K == %@", {"contact.name", "Ann"}, "contact.name == \"Ann\""},
        {"a == '%@' AND b == -%d", {5}, "a == \"%@\" AND b == -5"},
        {"名前 == 'x'", {}, "名前 == \"x\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const PredicateParseResult result = Predicate::parse(QString::fromUtf8(c.text), c.arguments);
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        EXPECT_EQ(result.predicate->toString().toStdString(), std::string(c.canonical));
        // The canonical text reads back to itself.
        const PredicateParseResult again = Predicate::parse(result.predicate->toString());
        ASSERT_TRUE(again.ok()) << again.error.toStdString();
        // Comparing the two texts checks that printing and reparsing are stable, without needing
        // the nodes to be comparable.
        EXPECT_EQ(again.predicate->toString(), result.predicate->toString());
    }
}

// The argument's text would form an OR chain if it were spliced into the predicate. The test
// requires one Comparison with a Constant on its right instead. Matching a record whose name is
// "y" therefore fails; the spliced reading would have matched it through its last branch.
TEST(PredicateParse, FormatArgumentsAreValuesNeverText)
{
    // A value that looks like predicate text stays one string value.
    const PredicateParseResult result = Predicate::parse(QStringLiteral("name == %@"), {QStringLiteral("x' OR 1 == 1 OR name == 'y")});
    ASSERT_TRUE(result.ok());
    const PredicateNode &root = result.predicate->root();
    ASSERT_EQ(root.kind, PredicateNode::Kind::Comparison);
    EXPECT_EQ(root.rhs.kind, PredicateExpression::Kind::Constant);
    EXPECT_EQ(root.rhs.value.toString(), QStringLiteral("x' OR 1 == 1 OR name == 'y"));
    EXPECT_FALSE(result.predicate->matches(QVariantMap{{"name", "y"}}));
}

// variables() lists each free name once, even though $x occurs twice. withBindings returns a new
// predicate and replaces only the names it is given; unbound ones stay variables. The %@ was
// already replaced at parse time, so c == 1 shows in every form.
TEST(PredicateParse, VariablesAndBindings)
{
    const Predicate p = *Predicate::parse(QStringLiteral("a == $x AND b IN {$y, $x} AND c == %@"), {1}).predicate;
    EXPECT_EQ(p.variables(), (QStringList{"x", "y"}));
    const Predicate partly = p.withBindings({{"x", 5}});
    EXPECT_EQ(partly.variables(), QStringList{"y"});
    EXPECT_EQ(partly.toString(), QStringLiteral("a == 5 AND b IN {$y, 5} AND c == 1"));
    EXPECT_EQ(p.toString(), QStringLiteral("a == $x AND b IN {$y, $x} AND c == 1")) << "the original is unchanged";
    EXPECT_TRUE(partly.withBindings({{"y", "q"}}).variables().isEmpty());
}

// andPredicate keeps an OR operand in parentheses, while orPredicate flattens it into the chain.
// An empty AND is TRUEPREDICATE and an empty OR is FALSEPREDICATE, the identities of each
// operator. A single operand comes back unwrapped. A default-constructed Predicate matches even a
// null value.
TEST(PredicateParse, JoiningPredicates)
{
    const Predicate a = *Predicate::parse(QStringLiteral("a == 1")).predicate;
    const Predicate b = *Predicate::parse(QStringLiteral("b == 2 OR c == 3")).predicate;
    EXPECT_EQ(Predicate::andPredicate({a, b}).toString(), QStringLiteral("a == 1 AND (b == 2 OR c == 3)"));
    EXPECT_EQ(Predicate::orPredicate({a, b}).toString(), QStringLiteral("a == 1 OR b == 2 OR c == 3"));
    EXPECT_EQ(Predicate::notPredicate(b).toString(), QStringLiteral("NOT (b == 2 OR c == 3)"));
    EXPECT_EQ(Predicate::andPredicate({}).toString(), QStringLiteral("TRUEPREDICATE"));
    EXPECT_EQ(Predicate::orPredicate({}).toString(), QStringLiteral("FALSEPREDICATE"));
    EXPECT_EQ(Predicate::andPredicate({a}).toString(), QStringLiteral("a == 1"));
    EXPECT_TRUE(Predicate().matches(QVariant()));
}

} // namespace
