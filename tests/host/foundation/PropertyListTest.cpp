/*
 * Checks how PropertyList reads and writes property lists as QVariant trees of strings, qint64
 * integers, Decimal reals, booleans, UTC date-times, byte arrays, lists and maps. The XML tests
 * read each kind and expect each error to carry the line where it occurs. They write and read back
 * in memory and through a file, and refuse values that have no property-list form. The binary
 * tests read a sample written elsewhere and build small binary lists by hand with binaryPlist.
 * Malformed or looping data must end in an error, not a crash or a hang.
 */
#include "Decimal.h"
#include "PropertyList.h"

#include <QDateTime>
#include <QSize>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Decimal-typed expectation, since reals are read as Decimal.
QVariant dec(const char *text)
{
    return QVariant::fromValue(Decimal::fromString(QString::fromLatin1(text)).value());
}

QByteArray plist(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n"
           + body + "\n</plist>\n";
}

TEST(PropertyList, ReadsEachValueKind)
{
    const struct
    {
        const char *name;
        // The data case also shows that base64 may be split over lines with indentation.
        QByteArray body;
        QVariant expected;
    } cases[] = {
        {"string", "<string>a &amp; b</string>", QStringLiteral("a & b")},
        {"empty string", "<string/>", QString()},
        {"integer", "<integer>-42</integer>", QVariant::fromValue(qint64(-42))},
        {"real", "<real>12.50</real>", dec("12.5")},
        {"real with exponent", "<real>1e-3</real>", dec("0.001")},
        {"true", "<true/>", true},
        {"false", "<false/>", false},
        {"date", "<date>2024-01-15T09:30:00Z</date>", QDateTime(QDate(2024, 1, 15), QTime(9, 30), Qt::UTC)},
        {"data over several lines", "<data>\n\tSGVsbG8s\n\tIHdvcmxk\n</data>", QByteArray("Hello, world")},
        {"empty array", "<array/>", QVariantList()},
        {"empty dict", "<dict/>", QVariantMap()},
        {"nested", "<dict><key>a</key><array><integer>1</integer><dict><key>b</key><true/></dict></array>"
                   "<key>c</key><string>x</string></dict>",
         QVariantMap{{QStringLiteral("a"), QVariantList{QVariant::fromValue(qint64(1)), QVariantMap{{QStringLiteral("b"), true}}}},
                     {QStringLiteral("c"), QStringLiteral("x")}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PropertyList::ReadResult result = PropertyList::read(plist(c.body));
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        // Metatypes are compared too, so an integer must come back as qint64 and a real as
        // Decimal, not as int or double; 12.50 and 1e-3 become 12.5 and 0.001.
        EXPECT_EQ(result.value.metaType(), c.expected.metaType()) << result.value.metaType().name();
        EXPECT_EQ(result.value, c.expected);
    }
    // A bare value without the <plist> element is accepted too.
    EXPECT_EQ(PropertyList::read("<string>x</string>").value, QStringLiteral("x"));
}

TEST(PropertyList, BadInputGivesErrorWithPosition)
{
    const struct
    {
        const char *name;
        QByteArray xml;
        qint64 line;
        const char *messagePart;
    } cases[] = {
        {"unknown tag", plist("<dict>\n<key>a</key>\n<float>1</float>\n</dict>"), 6, "unknown tag <float>"},
        {"value without key", plist("<dict>\n<string>a</string>\n</dict>"), 5, "expected <key>"},
        {"key without value", plist("<dict><key>a</key></dict>"), 4, "has no value"},
        {"bad integer", plist("<integer>12x</integer>"), 4, "invalid integer"},
        {"integer beyond 64 bits", plist("<integer>99999999999999999999</integer>"), 4, "invalid integer"},
        {"bad real", plist("<real>abc</real>"), 4, "invalid real"},
        {"bad date", plist("<date>yesterday</date>"), 4, "invalid date"},
        {"bad data", plist("<data>!!!</data>"), 4, "invalid base64"},
        {"element inside a string", plist("<string>a<b/></string>"), 4, ""},
        {"unclosed element", plist("<array>\n<string>a</string>\n"), 7, ""},
        {"not XML", "just text", 1, ""},
        {"empty", "", 1, ""},
        {"empty plist", plist(""), 5, "empty property list"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PropertyList::ReadResult result = PropertyList::read(c.xml);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.line, c.line) << result.error.toStdString();
        EXPECT_TRUE(result.error.contains(QLatin1String(c.messagePart))) << result.error.toStdString();
    }
}

TEST(PropertyList, DeepNestingIsAnErrorNotACrash)
{
    const int depth = 100000;
    // A hundred thousand nested, unclosed arrays must be refused without exhausting the stack.
    QByteArray xml = "<plist>";
    for (int i = 0; i < depth; ++i)
        xml += "<array>";
    const PropertyList::ReadResult result = PropertyList::read(xml);
    EXPECT_FALSE(result.ok());
}

TEST(PropertyList, WriteThenReadKeepsEveryValue)
{
    // The name needs escaping and non-ASCII encoding, and the bytes include zero and 0xFF.
    const QVariantMap value{
        {QStringLiteral("name"), QStringLiteral("Grüße <&> \"q\"")},
        {QStringLiteral("count"), QVariant::fromValue(qint64(7))},
        {QStringLiteral("rate"), dec("0.0825")},
        {QStringLiteral("on"), true},
        {QStringLiteral("off"), false},
        {QStringLiteral("when"), QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59), Qt::UTC)},
        {QStringLiteral("bytes"), QByteArray("\x00\x01\xFF", 3)},
        {QStringLiteral("list"), QVariantList{QStringLiteral("a"), QVariantMap(), QVariantList()}},
    };
    QString error;
    const QByteArray xml = PropertyList::write(value, &error);
    ASSERT_FALSE(xml.isEmpty()) << error.toStdString();
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE(xml.contains("<!DOCTYPE plist"));
    // QVariantMap keeps its keys sorted, so "bytes" is written first. Entries are tab-indented,
    // and the three bytes encode as AAH/.
    EXPECT_TRUE(xml.contains("<plist version=\"1.0\">\n<dict>\n\t<key>bytes</key>\n\t<data>AAH/</data>"));
    EXPECT_TRUE(xml.endsWith("</dict>\n</plist>\n"));
    EXPECT_TRUE(xml.contains("<date>2023-12-31T23:59:59Z</date>"));
    // Reading the written text must give back the same map.
    const PropertyList::ReadResult back = PropertyList::read(xml);
    ASSERT_TRUE(back.ok()) << back.error.toStdString();
    EXPECT_EQ(back.value, QVariant(value));

    // QTemporaryDir deletes itself and its files when the test ends.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Info.plist"));
    ASSERT_TRUE(PropertyList::writeFile(value, path, &error)) << error.toStdString();
    EXPECT_EQ(PropertyList::readFile(path).value, QVariant(value));
    // A missing file is an error, not an empty value.
    EXPECT_FALSE(PropertyList::readFile(dir.filePath(QStringLiteral("missing.plist"))).ok());
}

TEST(PropertyList, WritingAValueWithoutPlistFormIsAnError)
{
    const struct
    {
        const char *name;
        QVariant value;
    } cases[] = {
        {"empty variant", QVariant()},
        {"nested in a dictionary", QVariantMap{{QStringLiteral("a"), QVariant::fromValue(QSize(1, 2))}}},
        {"nested in a list", QVariantList{1, QVariant()}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        // A value that cannot be written anywhere in the tree makes write return empty bytes and
        // set the error.
        EXPECT_TRUE(PropertyList::write(c.value, &error).isEmpty());
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace

namespace {

// A binary property list as another program writes it (Python's plistlib): every kind of value.
const QByteArray BinarySample = QByteArray::fromHex(
    "62706c6973743030dd0102030405060708090a0b0c0d0e0f1011121a1b1c1d1e1f202154626c6f6255636f756e745565"
    "6d707479556c61726765556c696e6573546e616d65586e65676174697665546e6f6e6554706169645570726963655673"
    "63726970745473656e74547768656e430001ff102ad0130000010000000000a313141551611001a21617234002000000"
    "000000d118195464656570517853416e6e13fffffffffffffff9a0092340290000000000006b039103b803b703bd03ac"
    "002067714eac0020d83dde42083341c868a00c0000000823282e343a40454e53585e656a6f7375767f8385878a93969b"
    "9da1aaabacb5cccd00000000000001010000000000000022000000000000000000000000000000d6");

// A binary property list made of the objects given (each its marker and bytes), one-byte
// offsets and references, the object `top` at its root.
QByteArray binaryPlist(const QList<QByteArray> &objects, int top = 0)
{
    QByteArray data = "bplist00";
    // One byte per object offset, so every object must start within the first 256 bytes of the
    // data.
    QByteArray offsets;
    for (const QByteArray &object : objects) {
        offsets.append(char(data.size()));
        data += object;
    }
    // The offset table follows the last object.
    const qint64 tableOffset = data.size();
    data += offsets;
    // The 32-byte trailer holds the offset size and reference size at bytes 6 and 7. Then come
    // three big-endian 64-bit fields for the object count, the root index and the position of the
    // offset table. Only the last byte of each field is set, so all three values must stay below
    // 256.
    QByteArray trailer(32, '\0');
    trailer[6] = 1;
    trailer[7] = 1;
    trailer[15] = char(objects.size());
    trailer[23] = char(top);
    trailer[31] = char(tableOffset);
    return data + trailer;
}

} // namespace

TEST(PropertyList, ReadsTheBinaryForm)
{
    const PropertyList::ReadResult result = PropertyList::read(BinarySample);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_TRUE(result.binary);
    const QVariantMap map = result.value.toMap();
    EXPECT_EQ(map.value("name").toString(), "Ann");
    EXPECT_EQ(map.value("script").toString(), QString::fromUtf8("Αθηνά 東京 🙂"));
    EXPECT_EQ(map.value("count"), QVariant(qint64(42)));
    EXPECT_EQ(map.value("negative"), QVariant(qint64(-7)));
    EXPECT_EQ(map.value("large"), QVariant(qint64(1) << 40));
    EXPECT_EQ(map.value("price").value<Decimal>(), dec("12.5").value<Decimal>());
    EXPECT_EQ(map.value("paid"), QVariant(true));
    EXPECT_EQ(map.value("sent"), QVariant(false));
    EXPECT_EQ(map.value("when").toDateTime(), QDateTime(QDate(2026, 12, 15), QTime(9, 30), Qt::UTC));
    EXPECT_EQ(map.value("blob").toByteArray(), QByteArray("\x00\x01\xff", 3));
    const QVariantList lines = map.value("lines").toList();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines.at(0).toString(), "a");
    EXPECT_EQ(lines.at(2).toList().at(1).toMap().value("deep").toString(), "x");
    EXPECT_EQ(lines.at(2).toList().at(0).value<Decimal>(), dec("2.25").value<Decimal>());
    EXPECT_TRUE(map.value("empty").toMap().isEmpty());
    EXPECT_TRUE(map.value("none").toList().isEmpty());
    EXPECT_FALSE(PropertyList::read(plist("<string>x</string>")).binary);
}

// Binary data comes from other programs and servers: whatever it holds, reading it gives an
// error or a value, never a crash, a hang or a read outside the data.
TEST(PropertyList, HostileBinaryDataIsAnErrorNotACrash)
{
    // Each row breaks one rule the reader must check: references that form a cycle or point past
    // the objects, lengths past the data, a non-string key, an unknown marker, a value with no
    // decimal or date form, a root past the objects, a different version, or a missing trailer.
    const struct
    {
        const char *name;
        QByteArray data;
    } refused[] = {
        {"an array that contains itself", binaryPlist({QByteArray("\xa1\x00", 2)})},
        {"a dictionary that contains itself through an array",
         binaryPlist({QByteArray("\xd1\x01\x02", 3), "\x51k", QByteArray("\xa1\x00", 2)})},
        {"a reference past the last object", binaryPlist({QByteArray("\xa1\x05", 2)})},
        {"a string longer than the data", binaryPlist({QByteArray("\x5f\x13\x7f\xff\xff\xff\xff\xff\xff\xff", 10)})},
        {"a text of UTF-16 units past the data", binaryPlist({QByteArray("\x6f\x10\xff", 3)})},
        {"an array of more references than the data holds", binaryPlist({QByteArray("\xaf\x10\xf0", 3)})},
        {"a dictionary keyed by a number", binaryPlist({QByteArray("\xd1\x01\x01", 3), "\x10\x07"})},
        {"an unknown marker", binaryPlist({"\x70"})},
        {"a real with no decimal form", binaryPlist({QByteArray::fromHex("237ff8000000000000")})},
        {"a date out of range", binaryPlist({QByteArray::fromHex("337ff0000000000000")})},
        {"the root past the objects", binaryPlist({"\x09"}, 3)},
        {"another version", QByteArray("bplist01") + binaryPlist({"\x09"}).mid(8)},
        {"only the header", "bplist00"},
    };
    for (const auto &c : refused) {
        const PropertyList::ReadResult result = PropertyList::read(c.data);
        EXPECT_FALSE(result.ok()) << c.name;
    }
    EXPECT_TRUE(PropertyList::read(binaryPlist({"\x09"})).ok()) << "the smallest list, for contrast";

    // 60 levels of an array holding the level below twice: 2^60 values as a tree, read at once.
    QList<QByteArray> levels {"\x51x"};
    // Each level is an array holding two references to the level below. Prepending puts the root
    // at index 0 and the string at index 60. The data stays within one-byte offsets: 8 header
    // bytes, 60 × 3 array bytes and 2 string bytes end at 190. The read can finish only if a
    // repeated reference reuses the value already read.
    for (int level = 1; level <= 60; ++level)
        levels.prepend(QByteArray("\xa2") + char(61 - level) + char(61 - level));
    const PropertyList::ReadResult shared = PropertyList::read(binaryPlist(levels));
    ASSERT_TRUE(shared.ok()) << shared.error.toStdString();
    QVariant inner = shared.value;
    for (int level = 0; level < 60; ++level)
        inner = inner.toList().value(1);
    EXPECT_EQ(inner.toString(), "x");

    // Every cut and every byte turned over.
    for (qsizetype length = 0; length < BinarySample.size(); ++length)
        EXPECT_FALSE(PropertyList::read(BinarySample.left(length)).ok()) << length;
    for (qsizetype at = 8; at < BinarySample.size(); ++at) {
        QByteArray changed = BinarySample;
        changed[at] = char(~changed.at(at));
        // Only that reading returns is checked; each changed byte may give a value or an error.
        PropertyList::read(changed);
    }
}
