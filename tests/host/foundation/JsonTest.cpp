/*
 * Checks the Json reader and writer. parse reads UTF-8 bytes and parseText reads a QString, and
 * both map JSON onto QVariant types. Integers that fit become qint64, other numbers become Decimal
 * while in its range, then double, then their own text. Null is a distinct value, objects become
 * QVariantMap with the last repeated key winning, and arrays become QVariantList. Failures carry a
 * message and an offset, and parseText must match parse on the same text's UTF-8 exactly.
 * serialize writes compact UTF-8 with sorted keys and reports values that have no JSON form
 * through an error string.
 */
#include "Decimal.h"
#include "Json.h"

#include <QDateTime>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace {

// std::optional::value throws if the literal does not parse, so a bad helper argument cannot slip
// through silently.
QVariant dec(const char *text)
{
    return QVariant::fromValue(Decimal::fromString(QString::fromLatin1(text)).value());
}

// One reading row: a label for the trace, the input bytes, and the variant expected.
struct ReadCase
{
    const char *name;
    QByteArray text;
    QVariant expected;
};

// The table walks the number ladder: INT64_MIN stays qint64 and 2^63 becomes Decimal, 1e-67 is
// still a Decimal, 1e200 and 1.5e-300 become doubles, and 1.8e308 or 1e400 keep their text. 0e400
// is zero and so fits a Decimal whatever its exponent.
TEST(Json, ReadsEachKindAsItsOwnType)
{
    const QVariantMap nested{{QStringLiteral("a"), QVariantList{qint64(1), dec("2.5")}},
                             {QStringLiteral("b"), QVariantMap{{QStringLiteral("c"), Json::null()}}}};
    const ReadCase cases[] = {
        {"true", "true", true},
        {"false", " false ", false},
        {"null", "null", Json::null()},
        {"string with escapes", R"("h\u00e9\n\"q\"")", QStringLiteral("hé\n\"q\"")},
        {"UTF-8 string", "\"Gr\xC3\xBC\xC3\x9F\x65\"", QStringLiteral("Grüße")},
        {"surrogate pair", R"("\ud83d\ude00")", QString::fromUtf8("\xF0\x9F\x98\x80")},
        {"integer", "42", QVariant::fromValue(qint64(42))},
        {"negative zero", "-0", QVariant::fromValue(qint64(0))},
        {"smallest qint64", "-9223372036854775808", QVariant::fromValue(qint64(INT64_MIN))},
        {"beyond qint64", "9223372036854775808", dec("9223372036854775808")},
        {"fraction", "0.1", dec("0.1")},
        {"trailing zero", "12.50", dec("12.5")},
        {"exponent", "1e3", dec("1000")},
        {"negative exponent", "-25E-2", dec("-0.25")},
        {"empty array", "[]", QVariantList()},
        {"empty object", "{}", QVariantMap()},
        {"nested", R"({"b":{"c":null},"a":[1,2.5]})", nested},
        {"repeated key keeps the last", R"({"k":1,"k":2})",
         QVariantMap{{QStringLiteral("k"), QVariant::fromValue(qint64(2))}}},
        {"keys out of order, one repeated", R"({"b":1,"a":2,"c":4,"b":3})",
         QVariantMap{{QStringLiteral("a"), QVariant::fromValue(qint64(2))},
                     {QStringLiteral("b"), QVariant::fromValue(qint64(3))},
                     {QStringLiteral("c"), QVariant::fromValue(qint64(4))}}},
        {"number longer than 64 characters",
         "0.0000000000000000000000000000000000000000000000000000000000000000001", dec("1e-67")},
        {"byte-order mark", "\xEF\xBB\xBF[]", QVariantList()},
        {"exponent beyond any decimal, as a double", "1e200", 1e200},
        {"tiny beyond any decimal, as a double", "1.5e-300", 1.5e-300},
        {"largest double", "1.7976931348623157e308", 1.7976931348623157e308},
        {"beyond a double, as its text", "1.8e308", QStringLiteral("1.8e308")},
        {"underflowing a double, as its text", "-1e-400", QStringLiteral("-1e-400")},
        // The reader refuses these as too big; they are valid JSON all the same.
        {"exponent beyond any double, as its text", "1e400", QStringLiteral("1e400")},
        {"negative beyond any double, as its text", "-1e400", QStringLiteral("-1e400")},
        {"capital exponent with a sign, as its text", "1E+400", QStringLiteral("1E+400")},
        {"fraction with an exponent beyond, as its text", "0.1e310", QStringLiteral("0.1e310")},
        {"zero with a huge exponent", "0e400", dec("0")},
        {"too big among other keys", R"({"a":1e400,"keep":"x","n":[2,-1E+400]})",
         QVariantMap{{QStringLiteral("a"), QStringLiteral("1e400")},
                     {QStringLiteral("keep"), QStringLiteral("x")},
                     {QStringLiteral("n"), QVariantList{qint64(2), QStringLiteral("-1E+400")}}}},
        {"a string that looks too big stays a string", R"(["1e400",1e400])",
         QVariantList{QStringLiteral("1e400"), QStringLiteral("1e400")}},
        {"U+FEFF inside a string is kept", "{\"\xEF\xBB\xBF\xEF\xBB\xBFk\":\"\xEF\xBB\xBFv\"}",
         QVariantMap{{QStringLiteral("\uFEFF\uFEFFk"), QStringLiteral("\uFEFFv")}}},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Json::ParseResult result = Json::parse(c.text);
        // ASSERT stops the test at the first row that fails to parse; the trace names that row.
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        // The type is checked apart from the value, so a number read into the wrong type fails
        // even where the variants compare equal.
        EXPECT_EQ(result.value.metaType(), c.expected.metaType()) << result.value.metaType().name();
        EXPECT_EQ(result.value, c.expected);
        // A stored field's text, read in place, reads the same.
        if (!c.text.startsWith("\xEF\xBB\xBF")) {
            const Json::ParseResult stored = Json::parseText(QString::fromUtf8(c.text));
            ASSERT_TRUE(stored.ok()) << stored.error.toStdString();
            EXPECT_EQ(stored.value, c.expected);
        }
    }
}

// An integer of 330 digits is past a double too: it keeps its place in the record, stored
// fields (read in place) and files alike.
TEST(Json, AnIntegerOfManyDigitsKeepsTheRecord)
{
    // 10^329 is past the largest double (about 1.8e308), so it takes the path kept for numbers too
    // big for any numeric type.
    const QByteArray digits = "1" + QByteArray(329, '0');
    const QByteArray text = R"({"a":)" + digits + R"(,"keep":"x"})";
    // The same text is run through both entry points.
    for (const Json::ParseResult &result : {Json::parse(text), Json::parseText(QString::fromLatin1(text))}) {
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        const QVariantMap map = result.value.toMap();
        ASSERT_EQ(map.size(), 2);
        EXPECT_EQ(map.value(QStringLiteral("keep")), QStringLiteral("x"));
        const QVariant a = map.value(QStringLiteral("a"));
        // Only validity is required of the big value, but the next steps pin down that it survives
        // writing.
        EXPECT_TRUE(a.isValid());
        // Written again it reads back as the same value.
        const Json::ParseResult again = Json::parse(Json::serialize(result.value));
        ASSERT_TRUE(again.ok()) << again.error.toStdString();
        EXPECT_EQ(again.value.toMap().value(QStringLiteral("a")), a);
    }
}

// Keys met before are shared between texts: each text must still get its own keys, whatever
// others were read before it.
TEST(Json, KeysReadAsWrittenAcrossManyTexts)
{
    // Two rounds make the second pass reread every key already met in the first. The 70-character
    // key tests a long key alongside short ones.
    const QString longKey = QString(70, QLatin1Char('x'));
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 1000; ++i) {
            SCOPED_TRACE(i);
            const QString a = QStringLiteral("k%1").arg(i);
            // Zero-padded to four digits, so for example i = 7 gives "0007k".
            const QString b = QStringLiteral("%1k").arg(i, 4, 10, QLatin1Char('0'));
            // arg(a, b) fills %1 and %2. The next arg fills the lowest remaining marker, %3, with
            // i as the value, and the last fills %4 with the long key.
            const QByteArray text = QStringLiteral(R"({"%1":%3,"%2":"v","":1,"%4":2})")
                                        .arg(a, b)
                                        .arg(i)
                                        .arg(longKey)
                                        .toUtf8();
            // ok is not checked: a failed parse gives an invalid value whose empty map fails the
            // key check below.
            const QVariantMap map = Json::parse(text).value.toMap();
            // QVariantMap sorts its keys: the empty key first, then the digit-led b, then a, then
            // the run of x.
            ASSERT_EQ(map.keys(), (QStringList{QString(), b, a, longKey}));
            EXPECT_EQ(map.value(a), QVariant::fromValue(qint64(i)));
        }
    }
}

TEST(Json, NullIsDistinctFromMissing)
{
    // Json::null() is a valid variant, distinct both from an absent key (an invalid variant) and
    // from 0.
    const QVariantMap map = Json::parse(R"({"a":null})").value.toMap();
    EXPECT_TRUE(map.contains(QStringLiteral("a")));
    EXPECT_TRUE(map.value(QStringLiteral("a")).isValid());
    EXPECT_TRUE(Json::isNull(map.value(QStringLiteral("a"))));
    EXPECT_FALSE(Json::isNull(map.value(QStringLiteral("missing"))));
    EXPECT_FALSE(Json::isNull(QVariant(0)));
}

TEST(Json, DecimalsReadExactlyAndCompareByValue)
{
    const QVariant a = Json::parse("12.50").value;
    const QVariant b = Json::parse("12.5").value;
    EXPECT_EQ(a, b);
    // Decimal sums stay exact: 12.5 + 0.1 + 0.2 is 12.8.
    const Decimal sum = a.value<Decimal>() + Json::parse("0.1").value.value<Decimal>()
                        + Json::parse("0.2").value.value<Decimal>();
    EXPECT_EQ(sum.toString(), QStringLiteral("12.8"));
    // 33 significant digits fit within Decimal's 38, so nothing is lost.
    EXPECT_EQ(Json::parse("123456789012345678901234567890.123").value.value<Decimal>().toString(),
              QStringLiteral("123456789012345678901234567890.123"));
}

// offset is where the error is reported (-1 skips the check). messagePart is matched
// case-insensitively, and an empty part matches any message.
struct ErrorCase
{
    const char *name;
    QByteArray text;
    qint64 offset; // -1: any
    const char *messagePart;
};

TEST(Json, BadInputGivesMessageAndOffset)
{
    // One more nesting level than allowed. The error falls at offset MaxDepth, the zero-based
    // position of the bracket that goes too deep.
    const QByteArray deep = QByteArray(Json::MaxDepth + 1, '[') + QByteArray(Json::MaxDepth + 1, ']');
    // Offsets count bytes from the start. For "{\"a\":1,}", offset 7 is the closing brace after
    // the comma, and a too-big number does not shift the offsets of later errors.
    const ErrorCase cases[] = {
        {"empty", "", 0, "empty"},
        {"only spaces", "   ", 3, "empty"},
        {"unclosed array", "[1, 2", 5, ""},
        {"trailing comma", R"({"a":1,})", 7, ""},
        {"missing colon", R"({"a" 1})", 5, ""},
        {"second value", "[1] x", 4, "not be followed"},
        {"NUL byte then data", QByteArray("[1]\0x", 5), 3, "after the value"},
        {"invalid UTF-8", "\"a\xFF\"", 2, "encoding"},
        {"bare word", "nul", 3, ""},
        {"NaN", "NaN", 0, ""},
        {"unterminated string", "\"abc", 4, ""},
        {"control character in string", "\"a\tb\"", 2, ""},
        {"too deep", deep, Json::MaxDepth, "deeper"},
        {"too big a number with more after it", "1e400.5", -1, ""},
        {"too big a number then a missing brace", R"({"a":1e400,"b":2)", 16, ""},
        {"too big a number then a second value", "1e400 x", 6, "not be followed"},
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.name);
        const Json::ParseResult result = Json::parse(c.text);
        // A failure always comes with a message and no value.
        ASSERT_FALSE(result.ok());
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_FALSE(result.value.isValid());
        if (c.offset >= 0) {
            EXPECT_EQ(result.offset, c.offset) << result.error.toStdString();
        }
        EXPECT_TRUE(result.error.contains(QLatin1String(c.messagePart), Qt::CaseInsensitive))
            << result.error.toStdString();
    }
}

// A stored field's text is read in place, unchecked: it must read exactly as its UTF-8 would,
// good or bad, errors at the same offsets.
TEST(Json, TextOfAStringReadsAsItsUtf8)
{
    // Lone surrogates have no exact UTF-8 form, so parseText must behave as parse does on whatever
    // toUtf8 makes of them.
    const QString deep = QString(Json::MaxDepth + 1, u'[') + QString(Json::MaxDepth + 1, u']');
    const QString texts[] = {
        QStringLiteral(R"({"costOfGoods":310.76,"salesCurrencyCode":"AUD","taxID":0,"units":-2.5e1})"),
        QStringLiteral(R"({"a":{"b":[1,2,{"c":null}]},"d":true,"e":false})"),
        QStringLiteral(R"({"escaped":"line\nbreak \"quoted\" back\\slash \u00e9 \ud83d\ude00"})"),
        QStringLiteral(u"{\"name\":\"Crème brûlée \U0001F600\",\"clé\":1}"),
        QStringLiteral(R"(  [1, 2.50, "x"]  )"),
        QStringLiteral(R"({"a":1,"a":2})"),
        QStringLiteral(u"\uFEFF{\"bom\":1}"),
        QString(),
        QStringLiteral("   "),
        QStringLiteral(R"({"a":1,})"),
        QStringLiteral("[1] x"),
        QStringLiteral("\"a\tb\""),
        QStringLiteral("[1e200]"),
        QStringLiteral(R"({"unclosed":"abc)"),
        QString(reinterpret_cast<const QChar *>(u"[1]\0x"), 5),
        QString(reinterpret_cast<const QChar *>(u"{\"a\":\"b\0c\"}"), 11),
        QString(QChar(0xD800)) + QStringLiteral("{}"),
        QStringLiteral("[\"") + QChar(0xDC00) + QStringLiteral("\"]"),
        deep,
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.left(60).toStdString());
        // The byte reader's result is the reference. Because offsets must match too, parseText
        // reports positions in UTF-8 bytes even though it reads UTF-16.
        const Json::ParseResult expected = Json::parse(text.toUtf8());
        const Json::ParseResult result = Json::parseText(text);
        EXPECT_EQ(result.ok(), expected.ok());
        EXPECT_EQ(result.error, expected.error);
        EXPECT_EQ(result.offset, expected.offset);
        EXPECT_EQ(result.value, expected.value);
    }
}

// One writing row: a label for the trace, the variant to write, and the exact bytes expected.
struct WriteCase
{
    const char *name;
    QVariant value;
    QByteArray expected;
};

TEST(Json, WritesCompactUtf8)
{
    QVariantHash hash;
    hash.insert(QStringLiteral("z"), 1);
    hash.insert(QStringLiteral("a"), 2);
    const WriteCase cases[] = {
        {"sorted object", QVariantMap{{QStringLiteral("b"), 1}, {QStringLiteral("a"), QVariantList{true, Json::null(), QStringLiteral("x")}}},
         R"({"a":[true,null,"x"],"b":1})"},
        {"hash sorted too", hash, R"({"a":2,"z":1})"},
        {"decimal in shortest form", dec("112.50"), "112.5"},
        {"negative decimal", dec("-0.01"), "-0.01"},
        {"double through its shortest text", 0.1, "0.1"},
        {"large double without exponent", 1e20, "100000000000000000000"},
        {"double beyond any decimal, its shortest text", 1.5e-300, "1.5e-300"},
        {"largest double", 1.7976931348623157e308, "1.7976931348623157e+308"},
        {"qint64", QVariant::fromValue(qint64(INT64_MIN)), "-9223372036854775808"},
        {"quint64", QVariant::fromValue(quint64(UINT64_MAX)), "18446744073709551615"},
        {"escapes", QStringLiteral("a\"b\\c\n\x01"), R"("a\"b\\c\n\u0001")"},
        {"non-ASCII stays UTF-8", QStringLiteral("€"), "\"\xE2\x82\xAC\""},
        {"string list", QStringList{QStringLiteral("x"), QStringLiteral("y")}, R"(["x","y"])"},
        {"null", Json::null(), "null"},
        {"false", false, "false"},
    };
    for (const WriteCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Seeding the error with text checks that a successful write clears it.
        QString error = QStringLiteral("stale");
        EXPECT_EQ(Json::serialize(c.value, &error), c.expected);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
}

// On failure the output is empty and the message names the type, the empty value, or the key under
// which the bad value sits.
TEST(Json, WritingAValueWithoutJsonFormIsAnError)
{
    const struct
    {
        const char *name;
        QVariant value;
        const char *messagePart;
    } cases[] = {
        {"date", QDateTime::currentDateTimeUtc(), "QDateTime"},
        {"bytes", QByteArray("x"), "QByteArray"},
        {"empty variant", QVariant(), "empty value"},
        {"not a number", qQNaN(), "no JSON form"},
        {"infinity", qInf(), "no JSON form"},
        {"inside a dictionary", QVariantMap{{QStringLiteral("when"), QDateTime::currentDateTimeUtc()}}, "\"when\""},
        {"inside a list", QVariantList{1, QVariant()}, "empty value"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        // A nested bad value fails the whole write, with no partial output.
        EXPECT_TRUE(Json::serialize(c.value, &error).isEmpty());
        EXPECT_TRUE(error.contains(QLatin1String(c.messagePart))) << error.toStdString();
    }
}

// Covers every kind, including a value too big for a double. The second check shows that writing
// is stable: writing the reread value gives byte-identical text.
TEST(Json, RoundTripKeepsEveryValue)
{
    const QByteArray text = R"({"amount":12.5,"count":3,"flags":[true,false,null],)"
                            R"("name":"Caf\u00e9 \"Nord\"","nested":{"rate":0.0825,"ids":[-1,9223372036854775807]},)"
                            R"("tiny":1.5e-300,"huge":1.7976931348623157e308,"beyond":1.8e308})";
    const Json::ParseResult first = Json::parse(text);
    ASSERT_TRUE(first.ok()) << first.error.toStdString();
    const QByteArray written = Json::serialize(first.value);
    const Json::ParseResult second = Json::parse(written);
    ASSERT_TRUE(second.ok()) << second.error.toStdString();
    EXPECT_EQ(second.value, first.value);
    EXPECT_EQ(Json::serialize(second.value), written);
}

} // namespace
