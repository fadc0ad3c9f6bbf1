/*
 * Table-driven checks of the conversions between script values and stored values, both held in
 * QVariant. An invalid QVariant stands for undefined and a QVariant holding nullptr stands for
 * null. Each row gives a name, an input and an expected output. The loops check every row
 * independently and, on mismatch, print the row's name and describe() of the actual result.
 */
#include "Decimal.h"
#include "WebScriptObject.h"
#include "ZVBRScriptValueConversion.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <limits>

namespace {

const QVariant Undefined;
// The two compare unequal, which lets the tables tell undefined apart from null.
const QVariant Null = QVariant::fromValue(nullptr);

std::string describe(const QVariant &value)
{
    // Undefined is described without calling the converter; any other value becomes, for example,
    // "double: 12.5".
    if (!value.isValid())
        return "undefined";
    return (QString::fromLatin1(value.typeName()) + QStringLiteral(": ") + zvbrNSStringFromJSValueRef(value)).toStdString();
}

struct ConversionCase
{
    const char *name;
    QVariant script;
    QVariant expected;
};

TEST(ScriptValueConversion, ScriptValuesBecomeStoredObjects)
{
    // An undefined element turns the whole array undefined, while a dictionary drops undefined
    // values. The "nil" entry is dropped because its array converts to undefined. A map with a
    // positive numeric length is read as an array: 1.9 truncates to 1, so only key "0" is read.
    const ConversionCase cases[] = {
        {"undefined is nil", Undefined, Undefined},
        {"null stays null", Null, Null},
        {"true", true, true},
        {"false", false, false},
        {"number", 12.5, 12.5},
        {"string", QStringLiteral("text"), QStringLiteral("text")},
        {"empty array is an empty dictionary", QVariantList {}, QVariantMap {}},
        {"array", QVariantList {1.0, QStringLiteral("a"), true}, QVariantList {1.0, QStringLiteral("a"), true}},
        {"array holding undefined is nil", QVariantList {1.0, Undefined}, Undefined},
        {"array of arrays", QVariantList {QVariantList {1.0}, QVariantList {2.0, 3.0}},
         QVariantList {QVariantList {1.0}, QVariantList {2.0, 3.0}}},
        {"array-like object with length", QVariantMap {{"length", 2.0}, {"0", QStringLiteral("x")}, {"1", false}},
         QVariantList {QStringLiteral("x"), false}},
        {"array-like length truncated", QVariantMap {{"length", 1.9}, {"0", 7.0}}, QVariantList {7.0}},
        {"array-like missing an element is nil", QVariantMap {{"length", 2.0}, {"0", 7.0}}, Undefined},
        {"length 0 gives a dictionary", QVariantMap {{"length", 0.0}, {"a", 1.0}},
         QVariantMap {{"length", 0.0}, {"a", 1.0}}},
        {"text length gives a dictionary", QVariantMap {{"length", QStringLiteral("2")}},
         QVariantMap {{"length", QStringLiteral("2")}}},
        {"endless length has no form", QVariantMap {{"length", std::numeric_limits<double>::infinity()}}, Undefined},
        {"dictionary drops undefined values",
         QVariantMap {{"keep", 1.0}, {"drop", Undefined}, {"nil", QVariantList {Undefined}}},
         QVariantMap {{"keep", 1.0}}},
        {"dictionary keeps null", QVariantMap {{"n", Null}}, QVariantMap {{"n", Null}}},
        {"function has no form", QVariant::fromValue(WebScriptFunction {4}), Undefined},
    };
    for (const ConversionCase &c : cases) {
        const QVariant converted = zvbrObjectFromJSValue(c.script);
        EXPECT_EQ(converted, c.expected) << c.name << ": got " << describe(converted);
    }
}

TEST(ScriptValueConversion, StoredObjectsBecomeScriptValues)
{
    // UTC keeps the expected millisecond count independent of the machine's time zone.
    const QDateTime date(QDate(2024, 3, 1), QTime(12, 0), QTimeZone::utc());
    // Integers and decimals become doubles (42 becomes 42.0, and "12.50" becomes 12.5). A byte
    // array has no form: it makes a list undefined but is only dropped from a dictionary.
    const ConversionCase cases[] = {
        {"string", QStringLiteral("a"), QStringLiteral("a")},
        {"bool stays a boolean", true, true},
        {"integer is a number", qint64(42), 42.0},
        {"decimal is a number", QVariant::fromValue(*Decimal::fromString(QStringLiteral("12.50"))), 12.5},
        {"list", QVariantList {qint64(1), QStringLiteral("b")}, QVariantList {1.0, QStringLiteral("b")}},
        {"list with an element without a form is undefined", QVariantList {1.0, QVariant(QByteArray("x"))}, Undefined},
        {"dictionary", QVariantMap {{"a", qint64(1)}, {"b", QVariant(QByteArray("x"))}}, QVariantMap {{"a", 1.0}}},
        {"date is milliseconds since 1970", date, double(date.toMSecsSinceEpoch())},
        {"nil is undefined", Undefined, Undefined},
        {"null stays null", Null, Null},
        {"data has no form", QByteArray("raw"), Undefined},
    };
    for (const ConversionCase &c : cases) {
        // ok starts true, so each row expecting undefined shows that the converter sets it to
        // false.
        bool ok = true;
        const QVariant converted = zvbrJSValueRefFromObject(c.script, &ok);
        EXPECT_EQ(converted, c.expected) << c.name << ": got " << describe(converted);
        EXPECT_EQ(ok, c.expected.isValid()) << c.name;
    }
}

TEST(ScriptValueConversion, ArraysAndDictionariesFromObjects)
{
    const QVariantMap arrayLike {{"length", 3.0}, {"0", 1.0}, {"1", 2.0}, {"2", 3.0}};
    EXPECT_EQ(zvbrNSArrayFromJSObject(arrayLike), QVariant(QVariantList {1.0, 2.0, 3.0}));
    // An explicit count of 2 overrides the length of 3, so key "2" is not read.
    EXPECT_EQ(zvbrNSArrayFromJSObject(arrayLike, 2), QVariant(QVariantList {1.0, 2.0})) << "a count wins over length";
    // zvbrObjectFromJSValue, by contrast, turns an empty list into an empty dictionary.
    EXPECT_EQ(zvbrNSArrayFromJSObject(QVariantList {}), QVariant(QVariantList {})) << "empty array stays a list here";
    EXPECT_FALSE(zvbrNSArrayFromJSObject(QStringLiteral("text")).isValid());
    // List indices become string keys, and the undefined at index 1 is dropped.
    EXPECT_EQ(zvbrNSDictionaryFromJSObject(QVariantList {QStringLiteral("a"), Undefined}),
              (QVariantMap {{"0", QStringLiteral("a")}}));
    EXPECT_TRUE(zvbrNSDictionaryFromJSObject(5.0).isEmpty());
}

TEST(ScriptValueConversion, StringForms)
{
    // Expected forms follow script string conversion: -0 prints "0", 1e-7 prints in exponent form,
    // and null inside a list prints nothing between its commas.
    const struct
    {
        QVariant value;
        const char *expected;
    } cases[] = {
        {Undefined, "undefined"},
        {Null, "null"},
        {true, "true"},
        {3.0, "3"},
        {-0.0, "0"},
        {1.5, "1.5"},
        {1e-7, "1e-7"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {QVariantList {1.0, Null, QStringLiteral("x")}, "1,,x"},
        {QVariantMap {{"a", 1.0}}, "[object Object]"},
        {QStringLiteral("plain"), "plain"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(zvbrNSStringFromJSValueRef(c.value).toStdString(), c.expected);
    // A null QString becomes null, while an empty string stays a string.
    EXPECT_EQ(zvbrJSValueRefFromNSString(QString()), Null);
    EXPECT_EQ(zvbrJSValueRefFromNSString(QStringLiteral("")), QVariant(QStringLiteral("")));
}

} // namespace
