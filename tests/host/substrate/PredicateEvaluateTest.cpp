/*
 * Tests predicate evaluation over in-memory values. A table of cases pairs predicate text and its
 * positional arguments with an expected result. Each case is parsed once and evaluated against the
 * same sample data in two forms: a plain QVariantMap and a KeyValueCoding Record. Both forms must
 * give the same answer. Further tests cover unbound variables, bad regular expressions from
 * bindings, and the order kept by filtered().
 */
#include "Decimal.h"
#include "KeyValueCoding.h"
#include "Predicate.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// The literal must be valid decimal text, because the result of Decimal::fromString is
// dereferenced directly.
QVariant dec(const char16_t *text)
{
    return toVariant(*Decimal::fromString(QStringView(text)));
}

// A record answering key-value access, as host records and the system's wrappers do.
class Record : public KeyValueCoding
{
public:
    // Takes ownership of the values by move, so a fresh map can be passed in without a copy.
    explicit Record(QVariantMap values)
        : m_values(std::move(values))
    {}
    // An absent key yields an invalid QVariant, which the cases treat as a missing value (nil), as
    // the map form does.
    QVariant valueForKey(const QString &key) const override { return m_values.value(key); }

private:
    QVariantMap m_values;
};

// Keys such as "missing", "nothing" and the sub-key "contact.missing" are left out on purpose, so
// the nil cases read absent values rather than stored ones.
QVariantMap sampleObject()
{
    // Set to one day and 1.5 s after 2001-01-01 00:00 UTC: 86400 + 1 + 0.5 = 86401.5 seconds, the
    // value the timeIntervalSinceReferenceDate cases compare against.
    const QDateTime created(QDate(2001, 1, 2), QTime(0, 0, 1, 500), Qt::UTC);
    return QVariantMap{
        {"count", 3},
        {"big", qint64(9007199254740993)}, // 2^53 + 1: not exact as a double
        {"price", dec(u"19.90")},
        {"ratio", 0.1},
        {"flag", true},
        {"off", false},
        {"name", "Zoë Ångström"},
        {"code", "ab"},
        {"empty", ""},
        {"astral", QString::fromUtf8("\U0001F600")},  // above U+FFFF
        {"private", QString::fromUtf8("\uFF21")},     // FULLWIDTH A: below the astral one by code point
        {"created", created},
        {"numbersAsText", "10"},
        {"tags", QVariantList{"red", "green"}},
        {"contact", KVC::wrap(std::make_shared<Record>(QVariantMap{{"name", "Ann"}, {"age", 40}}))},
        {"lines", QVariantList{QVariantMap{{"total", dec(u"1.10")}}, QVariantMap{{"total", dec(u"2.20")}}}},
        {"regex", "a.c"},
    };
}

TEST(PredicateEvaluate, Semantics)
{
    // The text may hold %@ or %f placeholders, filled in order from arguments at parse time.
    // Expected is the result required on both data forms.
    const struct
    {
        const char *text;
        QVariantList arguments;
        bool expected;
    } cases[] = {
        // Numbers compare exactly across integers, Decimal, booleans and doubles.
        {"count == 3", {}, true},
        {"count == 3.0", {}, true},
        {"count == %@", {dec(u"3.000")}, true},
        {"count < 3.0000000000000000000000000001", {}, true},
        {"big == 9007199254740992", {}, false},
        {"big == 9007199254740993", {}, true},
        {"big > %@", {9007199254740992.0}, true},
        {"price == 19.9", {}, true},
        {"price > 19.89999999999999999999", {}, true},
        {"price == %@", {19.9}, true},
        {"ratio == 0.1", {}, true},
        {"ratio == %f", {0.1}, true},
        {"flag == 1 AND flag == YES AND off == 0 AND off == NO", {}, true},
        {"flag > 0", {}, true},
        // nil equals only a missing value.
        {"missing == nil", {}, true},
        {"missing != nil", {}, false},
        {"count == nil", {}, false},
        {"count != nil", {}, true},
        {"empty == nil", {}, false},
        {"missing == 0", {}, false},
        {"missing != 0", {}, true},
        {"missing < 1", {}, false},
        {"missing >= 0", {}, false},
        {"NOT missing < 1", {}, true},
        {"missing == ''", {}, false},
        {"contact.missing == nil AND nothing.at.all == nil", {}, true},
        // Kinds do not mix: text is not a number, a number is not text.
        {"numbersAsText == 10", {}, false},
        {"numbersAsText != 10", {}, true},
        {"numbersAsText > 5", {}, false},
        {"count == '3'", {}, false},
        // Strings by code point unless an option says otherwise.
        {"code == 'ab'", {}, true},
        {"code == 'AB'", {}, false},
        {"code ==[c] 'AB'", {}, true},
        {"code < 'b'", {}, true},
        {"code < 'B'", {}, false},
        {"code <[c] 'B'", {}, true},
        {"astral > private", {}, true},
        {"name == 'Zoë Ångström'", {}, true},
        {"name ==[d] 'Zoe Angstrom'", {}, true},
        {"name ==[c] 'zoë ångström'", {}, true},
        {"name ==[c] 'zoe angstrom'", {}, false},
        {"name ==[cd] 'ZOE ANGSTROM'", {}, true},
        {"name == %@", {QString::fromUtf8("Zoe\u0308 \u00C5ngstro\u0308m")}, false}, // decomposed text differs by code point
        {"name ==[d] %@", {QString::fromUtf8("Zoe\u0308 \u00C5ngstro\u0308m")}, true},
        {"name CONTAINS 'ë Å'", {}, true},
        {"name CONTAINS[c] 'Ë å'", {}, true},
        {"name CONTAINS[cd] 'e a'", {}, true},
        {"name BEGINSWITH 'Zo' AND name ENDSWITH 'öm'", {}, true},
        {"name BEGINSWITH[cd] 'ZOE'", {}, true},
        {"name ENDSWITH 'om'", {}, false},
        {"code CONTAINS ''", {}, true},
        {"missing CONTAINS ''", {}, false},
        {"count CONTAINS '3'", {}, false},
        // LIKE: '*' any run, '?' one character, over the whole string.
        {"name LIKE 'Z*m'", {}, true},
        {"name LIKE 'Zo? *'", {}, true},
        {"name LIKE 'Zo?'", {}, false},
        {"name LIKE '*'", {}, true},
        {"astral LIKE '?'", {}, true},
        {"name LIKE[cd] 'zoe*'", {}, true},
        {"code LIKE 'a%'", {}, false},
        {"code LIKE '*******b'", {}, true},
        // MATCHES: a regular expression over the whole string.
        {"code MATCHES '[a-z]+'", {}, true},
        {"code MATCHES 'a'", {}, false},
        {"code MATCHES[c] 'AB'", {}, true},
        {"name MATCHES[d] 'Zoe.*'", {}, true},
        {"regex MATCHES %@", {"a\\.c"}, true},
        {"'abc' MATCHES %@", {"a\\.c"}, false},
        {"'abc' MATCHES regex", {}, true},
        {"missing MATCHES '.*'", {}, false},
        // IN: a list, a bound list, or a substring of a text.
        {"count IN {1, 2, 3}", {}, true},
        {"count IN {1.5, '3'}", {}, false},
        {"count IN %@", {QVariantList{dec(u"3.0")}}, true},
        {"code IN {'AB'}", {}, false},
        {"code IN[c] {'AB'}", {}, true},
        {"missing IN {1, nil}", {}, true},
        {"missing IN {1}", {}, false},
        {"count IN {}", {}, false},
        {"'b' IN code", {}, true},
        {"'red' IN tags AND tags CONTAINS 'green'", {}, true},
        {"'blue' IN tags", {}, false},
        // Dates compare as instants; seconds since the 2001 reference date are exact.
        {"created == %@", {QDateTime(QDate(2001, 1, 2), QTime(1, 0, 1, 500), QTimeZone(3600))}, true},
        {"created > %@", {QDateTime(QDate(2001, 1, 2), QTime(0, 0, 1, 499), Qt::UTC)}, true},
        {"created.timeIntervalSinceReferenceDate == 86401.5", {}, true},
        {"created.timeIntervalSinceReferenceDate < %f", {86401.5}, false},
        {"created == 86401.5", {}, false},
        // Key paths through records and aggregates.
        {"contact.name == 'Ann' AND contact.age >= 40", {}, true},
        {"lines.@count == 2", {}, true},
        {"lines.@sum.total == 3.3", {}, true},
        {"lines.@max.total == 2.2 AND lines.@min.total == 1.1", {}, true},
        {"lines.@avg.total == 1.65", {}, true},
        // Constants on either side, SELF, and the constant predicates.
        {"3 == count AND 2 < count", {}, true},
        {"TRUEPREDICATE", {}, true},
        {"FALSEPREDICATE OR NOT TRUEPREDICATE", {}, false},
    };
    // Both values carry identical data, so any difference between the two results comes from key
    // lookup through the map or through KeyValueCoding.
    const QVariant object = sampleObject();
    const QVariant record = KVC::wrap(std::make_shared<Record>(sampleObject()));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // ASSERT stops the whole loop at the first case that fails to parse, and the error text
        // names the reason; SCOPED_TRACE names the case.
        const PredicateParseResult parsed = Predicate::parse(QString::fromUtf8(c.text), c.arguments);
        ASSERT_TRUE(parsed.ok()) << parsed.error.toStdString();
        // Only the map form checks ok(). The record form checks just the match flag.
        const PredicateEvaluation onMap = parsed.predicate->evaluate(object);
        ASSERT_TRUE(onMap.ok()) << onMap.error.toStdString();
        EXPECT_EQ(onMap.matches, c.expected) << "on a dictionary";
        EXPECT_EQ(parsed.predicate->evaluate(record).matches, c.expected) << "on a record";
    }
}

TEST(PredicateEvaluate, UnboundVariableIsAnError)
{
    // Dereferences the parse result directly, so this text must parse.
    const Predicate p = *Predicate::parse(QStringLiteral("a == 1 OR b == $missing")).predicate;
    // Reported even where a short circuit would not reach the variable.
    const PredicateEvaluation result = p.evaluate(QVariantMap{{"a", 1}}, {{"other", 1}});
    EXPECT_FALSE(result.ok());
    // A failed evaluation reports no match.
    EXPECT_FALSE(result.matches);
    EXPECT_TRUE(result.error.contains(QStringLiteral("Unbound variable $missing"))) << result.error.toStdString();
    // With $missing bound to 2, b == 2 holds and the OR is true.
    EXPECT_TRUE(p.evaluate(QVariantMap{{"b", 2}}, {{"missing", 2}}).matches);
    // A binding of nil is a binding.
    EXPECT_TRUE(p.evaluate(QVariantMap{}, {{"missing", QVariant()}}).matches);
    QString error;
    // With no bindings, filtered() returns nothing and fills the error out-parameter, instead of
    // returning the rows before the failure.
    EXPECT_TRUE(p.filtered({QVariantMap{{"a", 1}}}, {}, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(PredicateEvaluate, BadRegularExpressionFromABindingIsAnError)
{
    const Predicate p = *Predicate::parse(QStringLiteral("code MATCHES $re")).predicate;
    // "([" cannot compile as a pattern. The failure shows up at evaluation, because the pattern
    // only arrives through the binding.
    const PredicateEvaluation result = p.evaluate(QVariantMap{{"code", "x"}}, {{"re", "(["}});
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.error.contains(QStringLiteral("Invalid regular expression"))) << result.error.toStdString();
    // MATCHES covers the whole string, so "[x]" matches the one-character "x".
    EXPECT_TRUE(p.evaluate(QVariantMap{{"code", "x"}}, {{"re", "[x]"}}).matches);
}

TEST(PredicateEvaluate, FilteringKeepsOrder)
{
    const Predicate p = *Predicate::parse(QStringLiteral("billingStatus == 0")).predicate;
    // Expected outcome by id: 1 (0) is kept; 2 (1) is rejected; 3 (no key, and missing never
    // equals 0) is rejected; 4 (false, which compares equal to 0) is kept.
    const QVariantList activities{QVariantMap{{"id", 1}, {"billingStatus", 0}}, QVariantMap{{"id", 2}, {"billingStatus", 1}},
                                  QVariantMap{{"id", 3}}, QVariantMap{{"id", 4}, {"billingStatus", false}}};
    // Preset to a non-empty value to show that a successful filtered() clears the error.
    QString error = QStringLiteral("stale");
    const QVariantList kept = p.filtered(activities, {}, &error);
    EXPECT_TRUE(error.isEmpty());
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(kept[0].toMap().value("id"), 1);
    EXPECT_EQ(kept[1].toMap().value("id"), 4);
}

} // namespace
