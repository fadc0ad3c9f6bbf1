/*
 * Checks the helpers that keep a QVariantMap as JSON text in a connector-map row's foreignID or
 * foreignDatabase field, and an archived variant in foreignDatabase. Rows are made in a test
 * database. Reads are checked against which inputs give an empty map and which also log an error.
 * Writes are checked against the exact stored text and against what a second connection reads
 * after a save. Further cases cover decimals, numbers the decimal type cannot hold, values with no
 * JSON form, and unreadable archives.
 */
#include "GWConnectorMap+ZVKF.h"

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWConnectorMap.h"
#include "Json.h"
#include "TestSupport.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// Creates an unsaved ConnectorMap row. Tests save it only where a second connection must see it.
std::shared_ptr<GWConnectorMap> newRow(DLPObjectContext &context)
{
    return context.create<GWConnectorMap>(QStringLiteral("ConnectorMap"));
}

} // namespace

TEST(GWConnectorMapStorage, ReadingFollowsTheFailureRules)
{
    TestDatabase db(TestDatabase::Contents::UserOnly);
    const struct
    {
        const char *name;
        QString text;
        bool logged;
        QVariantMap expected;
    } cases[] = {
        {"empty field", QString(), false, {}},
        {"empty object", QStringLiteral("{}"), false, {}},
        {"JSON array", QStringLiteral("[1,2]"), false, {}},
        {"JSON string", QStringLiteral("\"text\""), false, {}},
        {"lone opening brace", QStringLiteral("{"), true, {}},
        {"not JSON", QStringLiteral("name=value"), true, {}},
        {"dictionary", QStringLiteral("{\"a\":1,\"b\":\"x\"}"), false, {{"a", qint64(1)}, {"b", QStringLiteral("x")}}},
    };
    for (const auto &c : cases) {
        TestSupport::CapturedLog log;
        auto row = newRow(db.context());
        row->setForeignID(c.text);
        row->setForeignDatabase(c.text);
        EXPECT_EQ(zvbrJSONDictionaryForForeignID(*row), c.expected) << c.name;
        EXPECT_EQ(zvbrJSONDictionaryForForeignDatabase(*row), c.expected) << c.name;
        // When logged there are two lines, one per read, because both fields hold the same text.
        EXPECT_EQ(log.lines.size(), c.logged ? 2 : 0) << c.name;
        for (const QString &line : log.lines)
            EXPECT_TRUE(line.contains(QStringLiteral("> error: "))) << c.name << ": " << line.toStdString();
        // A read must leave the stored text as it was, even when that text is unreadable.
        EXPECT_EQ(row->foreignID(), c.text) << c.name << ": reading never changes the field";
    }
}

TEST(GWConnectorMapStorage, WritingStoresCompactJsonAndNestedChangesPersist)
{
    // File storage lets openAnotherContext open a second connection to the saved data.
    TestDatabase db(TestDatabase::Contents::UserOnly, TestDatabase::Storage::File);
    auto row = newRow(db.context());
    ASSERT_TRUE(setZvbrJSONDictionaryForForeignID(*row, {}));
    // An empty map is stored as {} rather than as an empty field.
    EXPECT_EQ(row->foreignID(), QStringLiteral("{}"));

    // Covers non-ASCII text, a decimal with a trailing zero, and a nested map.
    QVariantMap data{{"name", QStringLiteral("Grüße – 東京 🚚")},
                     {"amount", QVariant::fromValue(*Decimal::fromString(u"12.50"))},
                     {"nested", QVariantMap{{"count", qint64(1)}}}};
    ASSERT_TRUE(setZvbrJSONDictionaryForForeignID(*row, data));
    row->setForeignAppName(QStringLiteral("ZVBR"));
    ASSERT_TRUE(db.context().saveChanges());

    // QVariantMap has value semantics, so editing the nested copy changes nothing stored until the
    // whole map is written back.
    QVariantMap read = zvbrJSONDictionaryForForeignID(*row);
    QVariantMap nested = read.value("nested").toMap();
    nested.insert("count", qint64(2));
    read.insert("nested", nested);
    ASSERT_TRUE(setZvbrJSONDictionaryForForeignID(*row, read));
    ASSERT_TRUE(db.context().saveChanges());

    // Another connection sees exactly what was written, non-ASCII text included.
    auto other = db.openAnotherContext();
    ASSERT_NE(other, nullptr);
    auto again = std::dynamic_pointer_cast<GWConnectorMap>(
        other->objectForEntityNamed(QStringLiteral("ConnectorMap"), row->connectorMapID()));
    ASSERT_NE(again, nullptr);
    const QVariantMap stored = zvbrJSONDictionaryForForeignID(*again);
    EXPECT_EQ(stored.value("name").toString(), data.value("name").toString());
    // 12.50 was written and 12.5 is expected. The check compares Decimal values, not their text.
    EXPECT_EQ(stored.value("amount").value<Decimal>(), *Decimal::fromString(u"12.5"));
    EXPECT_EQ(stored.value("nested").toMap().value("count").toLongLong(), 2);
}

TEST(GWConnectorMapStorage, ANumberBeyondTheDecimalKeepsEveryKeyThroughTheNextWrite)
{
    // Valid JSON whose number the decimal type cannot hold: the record reads whole, and the
    // next write of another key keeps the others, the number as close as it can.
    const struct
    {
        const char *name;
        const char *number;
        const char *written;
    } cases[] = {
        {"tiny", "1.5e-300", "1.5e-300"},
        {"largest double", "1.7976931348623157e308", "1.7976931348623157e+308"},
        {"beyond a double", "1.8e308", "\"1.8e308\""},
        {"too big to read as a number", "1e400", "\"1e400\""},
        {"negative, too big", "-1e400", "\"-1e400\""},
        {"capital exponent, too big", "1E+400", "\"1E+400\""},
        {"fraction, too big", "0.1e310", "\"0.1e310\""},
    };
    TestDatabase db(TestDatabase::Contents::UserOnly, TestDatabase::Storage::File);
    for (const auto &c : cases) {
        auto row = newRow(db.context());
        row->setForeignAppName(QStringLiteral("ZVBR"));
        // The number is spliced into raw JSON and saved without going through the writer, so the
        // reader meets it exactly as written.
        row->setForeignID(QStringLiteral(R"({"a":%1,"keep":"x"})").arg(QLatin1String(c.number)));
        ASSERT_TRUE(db.context().saveChanges()) << c.name;

        QVariantMap data = zvbrJSONDictionaryForForeignID(*row);
        // Both keys must survive the read even though the number does not fit the decimal type.
        EXPECT_EQ(data.size(), 2) << c.name;
        data.insert(QStringLiteral("added"), qint64(1));
        ASSERT_TRUE(setZvbrJSONDictionaryForForeignID(*row, data)) << c.name;
        ASSERT_TRUE(db.context().saveChanges()) << c.name;

        auto other = db.openAnotherContext();
        ASSERT_NE(other, nullptr);
        auto again = std::dynamic_pointer_cast<GWConnectorMap>(
            other->objectForEntityNamed(QStringLiteral("ConnectorMap"), row->connectorMapID()));
        ASSERT_NE(again, nullptr) << c.name;
        // Per the table, a value that fits a double is written back as a number, the largest in
        // exponent form with a plus sign. A value beyond a double is written back as its original
        // text in quotes.
        EXPECT_EQ(again->foreignID(), QStringLiteral(R"({"a":%1,"added":1,"keep":"x"})")
                                          .arg(QLatin1String(c.written)))
            << c.name;
        const QVariantMap stored = zvbrJSONDictionaryForForeignID(*again);
        EXPECT_EQ(stored.value(QStringLiteral("keep")).toString(), QStringLiteral("x")) << c.name;
        EXPECT_EQ(stored.value(QStringLiteral("added")).toLongLong(), 1) << c.name;
    }
}

TEST(GWConnectorMapStorage, LayoutBKeepsTheRecordIdInTheForeignId)
{
    TestDatabase db(TestDatabase::Contents::UserOnly);
    auto row = newRow(db.context());
    // The foreignDatabase writers leave foreignID alone, so 42 survives two writes.
    row->setForeignID(QStringLiteral("42"));
    ASSERT_TRUE(setZvbrJSONDictionaryForForeignDatabase(*row, {{"cost", qint64(3)}}));
    ASSERT_TRUE(setZvbrJSONDictionaryForForeignDatabase(*row, {{"cost", qint64(4)}}));
    EXPECT_EQ(row->foreignID(), QStringLiteral("42"));
    EXPECT_EQ(zvbrJSONDictionaryForForeignDatabase(*row).value("cost").toLongLong(), 4);
}

TEST(GWConnectorMapStorage, AFailedSerialisationKeepsTheOldTextAndSaysSo)
{
    TestDatabase db(TestDatabase::Contents::UserOnly);
    auto row = newRow(db.context());
    ASSERT_TRUE(setZvbrJSONDictionaryForForeignID(*row, {{"kept", true}}));
    // Capture starts after the first write, so only the refused write's line is counted.
    TestSupport::CapturedLog log;
    // A date has no JSON form: the write is refused, not silently emptied.
    EXPECT_FALSE(setZvbrJSONDictionaryForForeignID(*row, {{"when", QDateTime::currentDateTimeUtc()}}));
    // The previous JSON stays in the field, and the helper returns false.
    EXPECT_EQ(row->foreignID(), QStringLiteral("{\"kept\":true}"));
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines.first().contains(QStringLiteral("error: ")));
}

TEST(GWConnectorMapStorage, ArchiveVariantRoundTripsAndToleratesGarbage)
{
    TestDatabase db(TestDatabase::Contents::UserOnly);
    auto row = newRow(db.context());
    const QVariantMap value{{"list", QVariantList{qint64(1), QStringLiteral("two")}}};
    // A map holding a list of mixed types round-trips. Text that is not base64, and an empty
    // field, both read back as an invalid QVariant.
    ASSERT_TRUE(setZvbrNSCodingForeignDatabase(*row, value));
    EXPECT_EQ(zvbrNSCodingForeignDatabase(*row), QVariant(value));
    row->setForeignDatabase(QStringLiteral("%%% not base64"));
    EXPECT_FALSE(zvbrNSCodingForeignDatabase(*row).isValid());
    row->setForeignDatabase(QString());
    EXPECT_FALSE(zvbrNSCodingForeignDatabase(*row).isValid());
}
