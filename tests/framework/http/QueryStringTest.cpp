/*
 * Checks how parameter trees become query strings: nested maps give bracketed field names, lists
 * append [] to the field, parameter sets repeat the bare key, and map keys sort case-insensitively
 * as text. A null value gives a bare field, and percent-escaping of keys and values differs only
 * in how brackets are treated. query defaults the encoding to UTF-8, and set wraps a list as a
 * ZVBRAFParameterSet.
 */
#include "ZVBRAFQueryStringPair.h"

#include "HttpTestSupport.h"

#include "Decimal.h"
#include "Json.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

QString query(const QVariant &parameters, const QByteArray &encoding = "UTF-8")
{
    return ZVBRAFQueryStringFromParametersWithEncoding(parameters, encoding);
}

// Wrapping the list makes the serialiser repeat the key without brackets, in the list's own order
// rather than sorted.
QVariant set(const QVariantList &members)
{
    return QVariant::fromValue(ZVBRAFParameterSet{members});
}

} // namespace

TEST(QueryString, SerialisesParameterTrees)
{
    // In the worked example, a sorts before b; inside a, x precedes y, x's space becomes %20, and
    // y's list gives a[y][] once per element, producing a[x]=s%20p&a[y][]=1&a[y][]=2&b=1. Numeric
    // keys compare as text, so "10" comes before "9" because '1' sorts before '9'.
    const struct
    {
        const char *name;
        QVariant parameters;
        QString expected;
    } cases[] = {
        {"worked example",
         QVariantMap{{"b", 1},
                     {"a", QVariantMap{{"y", QVariantList{1, 2}}, {"x", QStringLiteral("s p")}}}},
         "a[x]=s%20p&a[y][]=1&a[y][]=2&b=1"},
        {"keys sort without regard to case", QVariantMap{{"c", 1}, {"B", 2}, {"a", 3}}, "a=3&B=2&c=1"},
        {"numeric keys sort as text", QVariantMap{{"9", "x"}, {"10", "y"}}, "10=y&9=x"},
        {"null value gives the bare field", QVariantMap{{"flag", Json::null()}, {"n", 1}}, "flag&n=1"},
        {"empty dictionary", QVariantMap{}, ""},
        {"empty array", QVariantMap{{"ids", QVariantList{}}}, ""},
        {"empty set", QVariantMap{{"tags", set({})}}, ""},
        {"set repeats its key in its order",
         QVariantMap{{"tags", set({QStringLiteral("b"), QStringLiteral("a")})}}, "tags=b&tags=a"},
        {"brackets in a value are escaped", QVariantMap{{"v", QStringLiteral("[x]")}}, "v=%5Bx%5D"},
        {"brackets and dots in a key stay", QVariantMap{{"a.b[c]", 1}}, "a.b[c]=1"},
        {"reserved characters escaped", QVariantMap{{"k&=+#", QStringLiteral("v&=+#")}},
         "k%26%3D%2B%23=v%26%3D%2B%23"},
        {"sixteen extra characters",
         QVariantMap{{"v", QStringLiteral(":/?&=;+!@#$()',*")}},
         "v=%3A%2F%3F%26%3D%3B%2B%21%40%23%24%28%29%27%2C%2A"},
        {"space is %20, never a plus", QVariantMap{{"a b", QStringLiteral("c d")}}, "a%20b=c%20d"},
        {"unreserved characters stay", QVariantMap{{"v", QStringLiteral("aZ0-_.~")}}, "v=aZ0-_.~"},
        {"percent sign escaped", QVariantMap{{"v", QStringLiteral("100%")}}, "v=100%25"},
        {"non-ASCII as UTF-8 bytes", QVariantMap{{"v", QStringLiteral("Grüße")}}, "v=Gr%C3%BC%C3%9Fe"},
        {"booleans as 1 and 0", QVariantMap{{"t", true}, {"f", false}}, "f=0&t=1"},
        {"decimals as their digits", QVariantMap{{"d", QVariant::fromValue(*Decimal::fromString(u"3.50"))}}, "d=3.5"},
        {"doubles in shortest form", QVariantMap{{"d", 3.5}}, "d=3.5"},
        {"array of dictionaries", QVariantMap{{"u", QVariantList{QVariantMap{{"n", 1}}}}}, "u[][n]=1"},
    };
    // The case name is streamed with each failure so the failing entry can be told apart.
    for (const auto &c : cases)
        EXPECT_EQ(query(c.parameters), c.expected) << c.name;
}

TEST(QueryString, EscapesTheBytesOfTheChosenEncoding)
{
    // The same character escapes as one byte in ISO-8859-1 and as two bytes in UTF-8, so the
    // escaping works on the encoded bytes.
    EXPECT_EQ(query(QVariantMap{{"v", QStringLiteral("ü")}}, "ISO-8859-1"), "v=%FC");
    EXPECT_EQ(query(QVariantMap{{"v", QStringLiteral("ü")}}, "UTF-8"), "v=%C3%BC");
}

TEST(QueryString, KeyAndValueRulesDifferOnlyInBrackets)
{
    // The key keeps its brackets and dot while the value escapes its brackets; both escape the
    // space as %20.
    EXPECT_EQ(AFPercentEscapedQueryStringKeyFromStringWithEncoding("a[b].c d", "UTF-8"), "a[b].c%20d");
    EXPECT_EQ(AFPercentEscapedQueryStringValueFromStringWithEncoding("a[b].c d", "UTF-8"),
              "a%5Bb%5D.c%20d");
}

TEST(QueryString, PairsComeInFlatteningOrder)
{
    // z sorts after a, and its two-element list yields two z[] pairs, so index 2 holds z's second
    // value.
    const auto pairs = ZVBRAFQueryStringPairsFromDictionary(
        {{"z", QVariantList{QStringLiteral("1"), QStringLiteral("2")}}, {"a", QVariantMap{{"b", 3}}}});
    ASSERT_EQ(pairs.size(), 3);
    EXPECT_EQ(pairs[0].field(), "a[b]");
    EXPECT_EQ(pairs[1].field(), "z[]");
    EXPECT_EQ(pairs[2].value().toString(), "2");
}

TEST(QueryString, AwkwardTextsSplitBackIntoTheSamePairs)
{
    // Each text holds characters that, left unescaped, would add an & or = split or change its
    // meaning on decoding, such as a literal % or a ready-made %20.
    const QStringList texts{QStringLiteral("a&b=c"), QStringLiteral("1+1=2"), QStringLiteral("#x?y/z"),
                            QStringLiteral("50% off"), QStringLiteral("[]{}|\\^`\"<>"),
                            QStringLiteral("日本 🚚"), QStringLiteral("%20")};
    for (const QString &text : texts) {
        const QString encoded = query(QVariantMap{{text, text}});
        const QStringList pieces = encoded.split('&');
        ASSERT_EQ(pieces.size(), 1) << text.toStdString();
        const QStringList sides = pieces.first().split('=');
        ASSERT_EQ(sides.size(), 2) << text.toStdString();
        // toLatin1 would drop any non-ASCII character left unescaped, so decoding back to the same
        // text also shows that the output is pure ASCII.
        EXPECT_EQ(QUrl::fromPercentEncoding(sides[0].toLatin1()), text) << text.toStdString();
        EXPECT_EQ(QUrl::fromPercentEncoding(sides[1].toLatin1()), text) << text.toStdString();
    }
}
