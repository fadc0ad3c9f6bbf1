/*
 * Checks the convenience readers and writer built on ZVBRCSVParser, and the ordered record type
 * they produce. Plain reads give one string list per record; with UsesFirstLineAsKeys the first
 * record becomes the keys and each later record a ZVBRCSVOrderedDictionary. The whole-or-nothing
 * readers return a value or nothing and can fill a ZVBRCSVError. zvbrReadContentsOfDelimitedURL
 * instead returns the records read before a break, the error, and the lines whose stray bytes were
 * replaced. File-based tests write their bytes through writeFile into a temporary directory, and
 * the last test checks how a file's encoding is chosen.
 */
#include "NSArray+CHCSVAdditions.h"
#include "NSString+CHCSVAdditions.h"
#include "ZVBRCSVOrderedDictionary.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Always writes data.csv with truncation, so each loop case replaces the previous file. The QFile
// closes as it goes out of scope, flushing the bytes before the URL is read.
QUrl writeFile(const QTemporaryDir &dir, const QByteArray &contents)
{
    const QString path = dir.filePath(QStringLiteral("data.csv"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
    return QUrl::fromLocalFile(path);
}

// QVariant::value yields a default-constructed dictionary when the entry holds another type, so a
// plain record passed here gives an empty one rather than failing.
ZVBRCSVOrderedDictionary recordAt(const QVariantList &lines, qsizetype i)
{
    return lines.at(i).value<ZVBRCSVOrderedDictionary>();
}

} // namespace

TEST(CSVReaders, EmptyInputGivesAnEmptyArrayInBothModes)
{
    struct Case
    {
        const char *name;
        QString input;
        ZVBRCSVParser::Options options;
    };
    // A header with no rows also gives an empty array, because the first record is consumed as
    // keys.
    const Case cases[] = {
        {"plain, empty", QString(), {}},
        {"keyed, empty", QString(), ZVBRCSVParser::UsesFirstLineAsKeys},
        {"keyed, header only", QStringLiteral("a,b\n"), ZVBRCSVParser::UsesFirstLineAsKeys},
    };
    for (const Case &c : cases) {
        const auto lines = zvbrCSVComponentsWithOptions(c.input, c.options);
        // has_value separates success from failure, so an empty list here means no records, not an
        // error.
        ASSERT_TRUE(lines.has_value()) << c.name;
        EXPECT_TRUE(lines->isEmpty()) << c.name;
    }
}

TEST(CSVReaders, PlainRecordsAreStringLists)
{
    const auto lines = zvbrComponentsSeparatedByDelimiter(QStringLiteral("a;\"b\"\nc;d"), u';',
                                                          ZVBRCSVParser::SanitizesFields);
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), 2);
    EXPECT_EQ(lines->at(0).toStringList(), QStringList({"a", "b"}));
    EXPECT_EQ(lines->at(1).toStringList(), QStringList({"c", "d"}));
    EXPECT_EQ(zvbrCSVComponents(QStringLiteral("x,y"))->at(0).toStringList(),
              QStringList({"x", "y"}));
}

TEST(CSVReaders, KeyedRecordsFollowTheHeader)
{
    QTemporaryDir dir;
    // The dictionaries returned show that this reader's default options key records by the header;
    // the first keys show that it does not sanitise.
    const QUrl url = writeFile(dir, "\"Name\",SKU,Price\nWidget,W-1,2.50\n\"Gadget\",G-2,3\n");
    const auto lines = zvbrArrayWithContentsOfCSVURL(url);
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), 2);
    const ZVBRCSVOrderedDictionary first = recordAt(*lines, 0);
    // Fields come as they stand: a quoted header keeps its quotes.
    EXPECT_EQ(first.allKeys(), QStringList({"\"Name\"", "SKU", "Price"}));
    EXPECT_EQ(first.objectAtIndex(0).toString(), QStringLiteral("Widget"));
    EXPECT_EQ(first.objectForKey(QStringLiteral("Price")).toString(), QStringLiteral("2.50"));
    EXPECT_EQ(recordAt(*lines, 1).objectAtIndex(0).toString(), QStringLiteral("\"Gadget\""));

    // Sanitised, the quotes go.
    const auto clean = zvbrArrayWithContentsOfCSVURL(
        url, ZVBRCSVParser::UsesFirstLineAsKeys | ZVBRCSVParser::SanitizesFields);
    ASSERT_TRUE(clean.has_value());
    EXPECT_EQ(recordAt(*clean, 1).objectForKey(QStringLiteral("Name")).toString(),
              QStringLiteral("Gadget"));
}

TEST(CSVReaders, AnyErrorGivesNone)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *name;
        QByteArray contents;
        ZVBRCSVParser::Options options;
        int code;
        quint64 record;
        qint64 field;
    };
    // Record numbers count the header as record 1. "4,5" is record 3 and its missing field is
    // index 2, while "1,2" under a one-column header fails at field 1, the extra one.
    const Case cases[] = {
        {"a row with a field fewer than the header", "a,b,c\n1,2,3\n4,5\n6,7,8\n",
         ZVBRCSVParser::UsesFirstLineAsKeys, ZVBRCSVErrorCodeIncorrectNumberOfFields, 3, 2},
        {"a row with a field more than the header", "a\n1,2\n", ZVBRCSVParser::UsesFirstLineAsKeys,
         ZVBRCSVErrorCodeIncorrectNumberOfFields, 2, 1},
        {"a stray character after quotes", "a\n\"1\"x\n", {},
         ZVBRCSVErrorCodeUnexpectedDelimiter, 2, 0},
        {"an unterminated quote", "a\n\"1\n", {}, ZVBRCSVErrorCodeUnterminatedQuotedField, 2, 0},
    };
    for (const Case &c : cases) {
        const QUrl url = writeFile(dir, c.contents);
        ZVBRCSVError error;
        EXPECT_FALSE(zvbrArrayWithContentsOfDelimitedURL(url, c.options, u',', &error))
            << c.name;
        EXPECT_EQ(error.code(), c.code) << c.name;
        EXPECT_EQ(error.recordNumber(), c.record) << c.name;
        EXPECT_EQ(error.fieldIndex(), c.field) << c.name;
        EXPECT_FALSE(error.localizedDescription().isEmpty()) << c.name;
        // Without an error pointer the reader still returns nothing for the same file.
        EXPECT_FALSE(zvbrArrayWithContentsOfDelimitedURL(url, c.options, u',')) << c.name;
    }

    ZVBRCSVError error;
    EXPECT_FALSE(zvbrArrayWithContentsOfDelimitedURL(
        QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing.csv"))), {}, u',', &error));
    EXPECT_EQ(error.code(), ZVBRCSVErrorCodeStreamUnreadable);
    // A non-file URL is reported with the same code as a missing file.
    EXPECT_FALSE(zvbrArrayWithContentsOfDelimitedURL(QUrl(QStringLiteral("https://example.org/a.csv")),
                                                     {}, u',', &error));
    EXPECT_EQ(error.code(), ZVBRCSVErrorCodeStreamUnreadable);
    // An empty URL is refused by an exception, not through the error out-parameter.
    EXPECT_THROW(zvbrArrayWithContentsOfDelimitedURL(QUrl(), {}, u',', nullptr),
                 std::invalid_argument);
}

TEST(CSVReaders, AReadKeepsTheWholeRecordsBeforeTheBreak)
{
    // The whole-or-nothing readers give none for these; a read for a caller that can go on
    // gives the records before the one where the text breaks, never that one, and the line.
    QTemporaryDir dir;
    // After the 9-byte header come forty rows of twelve or fourteen bytes, 549 bytes in all, so a
    // byte appended after them lies beyond the first 512; the é in each row is well-formed UTF-8.
    QByteArray padding = "sku,name\n";
    for (int i = 0; i < 40; ++i)
        padding += "P-" + QByteArray::number(i) + ",caf\xC3\xA9 " + QByteArray::number(i) + "\n";
    struct Case
    {
        const char *name;
        QByteArray contents;
        ZVBRCSVParser::Options options;
        int code; // 0: no error
        qsizetype records;
        quint64 line;
        QString lastValue; // the last field of the last record kept
        QList<quint64> strayLines = {}; // lines whose bytes that are not UTF-8 were replaced
    };
    const auto keyed = ZVBRCSVParser::UsesFirstLineAsKeys | ZVBRCSVParser::SanitizesFields;
    const Case cases[] = {
        {"whole file", "a,b\n1,2\n3,4\n", keyed, 0, 2, 0, "4"},
        {"quote left open", "a,b\n1,2\n3,\"x\n4,5\n", keyed,
         ZVBRCSVErrorCodeUnterminatedQuotedField, 1, 3, "2"},
        {"quote left open to the end of the file", "a,b\n1,2\n3,\"x", keyed,
         ZVBRCSVErrorCodeUnterminatedQuotedField, 1, 3, "2"},
        {"stray byte past the first 512 bytes, replaced",
         padding + "Z,caf\xE9\nY,y\n",
         keyed,
         0,
         42,
         0,
         "y",
         {42}},
        {"a row with a field fewer", "a,b\n1,2\n3\n4,5\n", keyed,
         ZVBRCSVErrorCodeIncorrectNumberOfFields, 1, 3, "2"},
        {"a character after quotes", "a,b\n1,2\n\"3\"x,4\n", keyed,
         ZVBRCSVErrorCodeUnexpectedDelimiter, 1, 3, "2"},
        {"plain records", "1,2\n3,\"4", {}, ZVBRCSVErrorCodeUnterminatedQuotedField, 1, 2, "2"},
    };
    for (const Case &c : cases) {
        const QUrl url = writeFile(dir, c.contents);
        const ZVBRCSVReadResult read = zvbrReadContentsOfDelimitedURL(url, c.options, u',');
        // Every case keeps at least one record, so last() below always has an element.
        ASSERT_EQ(read.records.size(), c.records) << c.name;
        const QVariant last = read.records.last();
        // Keyed reads give dictionaries and plain reads give string lists, so the last value is
        // fetched in the matching way.
        const QString lastValue = c.options.testFlag(ZVBRCSVParser::UsesFirstLineAsKeys)
            ? last.value<ZVBRCSVOrderedDictionary>().allValues().last().toString()
            : last.toStringList().last();
        EXPECT_EQ(lastValue, c.lastValue) << c.name;
        EXPECT_EQ(read.linesWithReplacedBytes, c.strayLines) << c.name;
        if (!c.code) {
            EXPECT_FALSE(read.error) << c.name;
            continue;
        }
        ASSERT_TRUE(read.error) << c.name;
        EXPECT_EQ(read.error->code(), c.code) << c.name;
        EXPECT_EQ(read.error->lineNumber(), c.line) << c.name;
        // Each broken file gives nothing from the whole-or-nothing reader, even though the partial
        // read above kept records.
        EXPECT_FALSE(zvbrArrayWithContentsOfDelimitedURL(url, c.options, u',')) << c.name;
    }
}

TEST(CSVReaders, ArrayToCSVTextSkipsWhatIsNotACollection)
{
    // The plain string is not a collection and produces no line. The null in the last row is
    // written as an empty field, and "b,c" is quoted because it holds the delimiter.
    const QVariantList rows = {QStringList({"a", "b,c"}), QStringLiteral("skipped"),
                               QVariantList({1, QVariant()})};
    EXPECT_EQ(zvbrCSVString(rows), QStringLiteral("a,\"b,c\"\n1,\n"));
    // No rows give an empty string, not a lone newline.
    EXPECT_EQ(zvbrCSVString({}), QString());
}

TEST(CSVOrderedDictionary, KeepsColumnOrder)
{
    // Values come first and keys second; keys keep the order given, not a sorted one.
    const ZVBRCSVOrderedDictionary record({1, 2, 3}, {"b", "a", "c"});
    EXPECT_EQ(record.allKeys(), QStringList({"b", "a", "c"}));
    EXPECT_EQ(record.allValues(), QVariantList({1, 2, 3}));
    EXPECT_EQ(record.count(), 3);
    EXPECT_EQ(record.objectAtIndex(0), QVariant(1));
    EXPECT_EQ(record[2], QVariant(3));
    EXPECT_EQ(record.objectForKey(QStringLiteral("a")), QVariant(2));
    EXPECT_FALSE(record.objectForKey(QStringLiteral("z")).isValid());
    // objectAtIndex checks its index, and with count 3 the index 3 throws.
    EXPECT_THROW(record.objectAtIndex(3), std::out_of_range);
    QStringList enumerated;
    for (const QString &key : record)
        enumerated << key;
    EXPECT_EQ(enumerated, record.allKeys());

    const ZVBRCSVOrderedDictionary same({1, 2, 3}, {"b", "a", "c"});
    const ZVBRCSVOrderedDictionary reordered({2, 1, 3}, {"a", "b", "c"});
    EXPECT_EQ(record, same);
    EXPECT_EQ(qHash(record), qHash(same));
    // dictionary() drops the column order, so these match even though the two records compare
    // unequal.
    EXPECT_EQ(record.dictionary(), reordered.dictionary());
    EXPECT_NE(record, reordered) << "column order counts";

    const QVariant values[] = {1, 2, 3};
    const QString keys[] = {"x", "y", "z"};
    // The array overload reads only the first count pairs, here two.
    EXPECT_EQ(ZVBRCSVOrderedDictionary(values, keys, 2).allKeys(), QStringList({"x", "y"}));
    // One value for two keys is rejected.
    EXPECT_THROW(ZVBRCSVOrderedDictionary({1}, {"a", "b"}), std::invalid_argument);
}

TEST(CSVOrderedDictionary, RepeatedKeysGiveOneValue)
{
    // A repeated key keeps its first value: count reports the two distinct keys, positions 0 and 1
    // both give "first", and allKeys still lists all three headers.
    const ZVBRCSVOrderedDictionary record({"first", "second", "other"}, {"k", "k", "o"});
    EXPECT_EQ(record.count(), 2);
    EXPECT_EQ(record.objectAtIndex(0), record.objectAtIndex(1));
    EXPECT_EQ(record.objectForKey(QStringLiteral("k")), QVariant(QStringLiteral("first")));
    EXPECT_EQ(record.allKeys().size(), 3);
}

TEST(CSVReaders, OneWellFormedUTF8CharacterAnywhereMarksTheFileUTF8)
{
    // Read as the product import reads a file: keyed by the first line, sanitised. A file with
    // one well-formed multi-byte character anywhere is UTF-8, its stray bytes replaced and
    // their lines told; one with none anywhere and bytes that are not UTF-8 is Mac OS Roman.
    QTemporaryDir dir;
    const QByteArray header = "Name,Price\n";
    QByteArray ascii; // plain rows, past the first 512 bytes and past a 64 KiB block
    // Rows are added until the text passes 70,000 bytes, and asciiRows counts them by their
    // newlines.
    for (int i = 0; ascii.size() < 70000; ++i)
        ascii += "\"Plain " + QByteArray::number(i) + "\"," + QByteArray::number(i % 10) + "\n";
    const qsizetype asciiRows = ascii.count('\n');
    // A three-byte character cut by the edge of the block read after the first 512 bytes.
    QByteArray straddling = header + "\"\xE9\",1\n";
    // The header and first row take 17 bytes. The x's fill up to two bytes short of 512 + 65536,
    // so the euro's first two bytes end that block and its last byte starts the next.
    straddling += QByteArray(512 + 64 * 1024 - straddling.size() - 2, 'x') + "\xE2\x82\xAC,2\n";
    const QString cafe = QString::fromUtf16(u"Caf\u00E9 au lait");
    // The name read from "\xE9t\xE9" once both stray bytes become U+FFFD.
    const QString strays = QString::fromUtf16(u"\uFFFDt\uFFFD");
    struct Case
    {
        const char *name;
        QByteArray contents;
        qsizetype records;
        QString firstName;
        QString lastName;
        QList<quint64> strayLines;
    };
    const Case cases[] = {
        {"one accent, then two Latin-1 bytes", header + "\"Caf\xC3\xA9 au lait\",4\n\"\xE9t\xE9\",5\n",
         2, cafe, strays, {3}},
        {"a stray byte first, accents after the first block",
         header + "\"\xE9t\xE9\",5\n" + ascii + "\"Caf\xC3\xA9 au lait\",4\n", asciiRows + 2, strays,
         cafe, {2}},
        {"the first accent after 70,000 bytes", header + ascii + "\"Caf\xC3\xA9 au lait\",4\n",
         asciiRows + 1, QStringLiteral("Plain 0"), cafe, {}},
        {"a character cut by a block edge", straddling, 2, QString(QChar(0xFFFD)),
         QString(straddling.size() - header.size() - 12, QLatin1Char('x')) + QChar(0x20AC), {2}},
        {"Latin-1 after 70,000 bytes and no UTF-8", header + ascii + "\"Caf\xE9 au lait\",4\n",
         asciiRows + 1, QStringLiteral("Plain 0"), QString::fromUtf16(u"Caf\u00C8 au lait"), {}},
    };
    const auto options = ZVBRCSVParser::UsesFirstLineAsKeys | ZVBRCSVParser::SanitizesFields;
    for (const Case &c : cases) {
        const QUrl url = writeFile(dir, c.contents);
        // The whole-or-nothing read must succeed even when bytes were replaced; the partial reader
        // is called afterwards only for its list of affected lines.
        const auto lines = zvbrArrayWithContentsOfDelimitedURL(url, options, u',');
        ASSERT_TRUE(lines) << c.name;
        ASSERT_EQ(lines->size(), c.records) << c.name;
        EXPECT_EQ(recordAt(*lines, 0).allValues().first().toString(), c.firstName) << c.name;
        EXPECT_EQ(recordAt(*lines, lines->size() - 1).allValues().first().toString(), c.lastName)
            << c.name;
        const ZVBRCSVReadResult read = zvbrReadContentsOfDelimitedURL(url, options, u',');
        EXPECT_EQ(read.linesWithReplacedBytes, c.strayLines) << c.name;
    }
}
