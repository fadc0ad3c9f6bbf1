/*
 * Drives ZVBRCSVParser through the helpers in CSVTestSupport.h and checks what its delegate
 * receives. parseBytes takes input bytes, options, a delimiter and an encoding, and returns an
 * object whose recorder holds the event list, the rendered records, the comments, any error and
 * the end flag. Table-driven cases cover record and field splitting, quoting, trimming, escapes,
 * comments, the leading equal sign and error positions. Other tests build large inputs so that
 * fields, CR LF pairs and multi-byte characters span read blocks, and the last test checks that
 * reading the same bytes whole or a few at a time gives identical events.
 */
#include "CSVTestSupport.h"

#include <QBuffer>
#include <cstring>
#include <random>
#include <QUrl>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using O = ZVBRCSVParser;
// Short names for the option flags, combined with | in the case tables; None selects no option at
// all.
constexpr ZVBRCSVParser::Options None = {};
const ZVBRCSVParser::Options Sanitize = ZVBRCSVParser::SanitizesFields;
const ZVBRCSVParser::Options Trim = ZVBRCSVParser::TrimsWhitespace;
const ZVBRCSVParser::Options Escapes = ZVBRCSVParser::RecognizesBackslashesAsEscapes;
const ZVBRCSVParser::Options Comments = ZVBRCSVParser::RecognizesComments;
const ZVBRCSVParser::Options Equal = ZVBRCSVParser::RecognizesLeadingEqualSign;

// One row of the main table: bytes parsed with the given options and delimiter, and the records
// expected, each rendered as bracketed fields on its own line so that an empty field shows as [].
struct RecordCase
{
    const char *name;
    QByteArray input;
    ZVBRCSVParser::Options options;
    char16_t delimiter;
    QByteArray expected; // records as "[a][b]" lines
};

// Turns a UTF-16 literal into UTF-8 bytes, so inputs with non-ASCII characters or Unicode line
// separators can be written as escapes.
QByteArray utf8(const char16_t *text)
{
    return QString::fromUtf16(text).toUtf8();
}

} // namespace

TEST(CSVParser, RecordsAndFieldsFollowTheRules)
{
    // Each entry states one rule. A leading newline gives an empty record while blank lines
    // between records vanish, and the NUL and astral cases check that fields are not cut at a zero
    // byte or inside a surrogate pair.
    const RecordCase cases[] = {
        // Records, newlines and blank lines.
        {"blank lines between records vanish", "a,b\n\n\nc,d", None, u',', "[a][b]\n[c][d]"},
        {"a leading newline is a record of one empty field", "\na,b", None, u',', "[]\n[a][b]"},
        {"a trailing delimiter makes an empty last field", "a,b,", None, u',', "[a][b][]"},
        {"no final newline still ends the record", "a,b", None, u',', "[a][b]"},
        {"a final newline adds no record", "a,b\n", None, u',', "[a][b]"},
        {"CR LF ends a record", "a,b\r\nc\r\n", None, u',', "[a][b]\n[c]"},
        {"CR alone ends a record", "a\rb", None, u',', "[a]\n[b]"},
        {"vertical tab and form feed end records", "a\vb\fc", None, u',', "[a]\n[b]\n[c]"},
        {"NEL, LS and PS end records", utf8(u"a\u0085b\u2028c\u2029d"), None, u',',
         "[a]\n[b]\n[c]\n[d]"},
        {"empty fields", ",,", None, u',', "[][][]"},
        {"whitespace-only line is a record", "  \na", None, u',', "[  ]\n[a]"},
        {"NUL is an ordinary character", QByteArray("a\0b,c", 5), None, u',',
         QByteArray("[a\0b][c]", 8)},
        {"text outside the Basic Multilingual Plane", utf8(u"\U0001F600,\u00E9"), None, u',',
         "[\xF0\x9F\x98\x80][\xC3\xA9]"},

        // Quoted fields, raw and sanitised.
        {"raw quoted field keeps its quotes", "\"a,b\",c", None, u',', "[\"a,b\"][c]"},
        {"sanitised quoted field", "\"a,b\",c", Sanitize, u',', "[a,b][c]"},
        {"newlines belong to a quoted field", "\"a\r\nb\"\nc", Sanitize, u',', "[a\r\nb]\n[c]"},
        {"doubled quotes become one", "\"say \"\"hi\"\"\"", Sanitize, u',', "[say \"hi\"]"},
        {"quote inside an unquoted field is kept", "a\"b,c", Sanitize, u',', "[a\"b][c]"},
        {"empty quoted field", "\"\",x", Sanitize, u',', "[][x]"},
        {"quoted field raw", "  \"x\"\"y\"  ", None, u',', "[  \"x\"\"y\"  ]"},
        {"quoted field raw trimmed", "  \"x\"\"y\"  ", Trim, u',', "[\"x\"\"y\"]"},
        {"quoted field sanitised keeps outer spaces", "  \"x\"\"y\"  ", Sanitize, u',',
         "[  x\"y  ]"},
        {"quoted field sanitised and trimmed", "  \"x\"\"y\"  ", Sanitize | Trim, u',',
         "[x\"y]"},
        {"trimming leaves the inside of quotes", "\" x \"", Sanitize | Trim, u',', "[ x ]"},

        // Trimming of unquoted fields.
        {"unquoted field keeps spaces", "  a  ,b", None, u',', "[  a  ][b]"},
        {"unquoted field trimmed", "  a  ,b", Trim, u',', "[a][b]"},
        {"unquoted field sanitised and trimmed", utf8(u"\u3000a\u00A0, b"), Sanitize | Trim,
         u',', "[a][b]"},

        // Backslash escapes.
        {"backslash is plain without escapes", "a\\,b", None, u',', "[a\\][b]"},
        {"escaped delimiter, raw", "a\\,b,c", Escapes, u',', "[a\\,b][c]"},
        {"escaped delimiter, sanitised", "a\\,b,c", Escapes | Sanitize, u',', "[a,b][c]"},
        {"escaped newline, sanitised", "a\\\nb", Escapes | Sanitize, u',', "[a\nb]"},
        {"escaped quote inside quotes", "\"a\\\"b\",c", Escapes | Sanitize, u',',
         "[a\"b][c]"},
        {"backslash at the end of input", "a\\", Escapes | Sanitize, u',', "[a]"},

        // Leading equal sign.
        {"equal sign before quotes, recognised", "=\"007\",1", Equal | Sanitize, u',',
         "[007][1]"},
        {"equal sign before quotes, raw", "=\"007\",1", Equal, u',', "[=\"007\"][1]"},
        {"equal sign without the option", "=\"007\",1", Sanitize, u',', "[=\"007\"][1]"},
        {"equal sign without quotes", "=1+2,3", Equal | Sanitize, u',', "[=1+2][3]"},

        // Comments.
        {"comment line, comments on", "#note\na", Comments, u',', "[a]"},
        {"comment line, comments off", "#note,x\na", None, u',', "[#note][x]\n[a]"},
        {"hash inside a record is text", "a,#b", Comments, u',', "[a][#b]"},

        // Other delimiters.
        {"tab delimiter: tabs are not whitespace", "\ta\t\n b \tc", Trim, u'\t',
         "[][a][]\n[b][c]"},
        {"semicolon delimiter", "a;b,c;\"d;e\"", Sanitize, u';', "[a][b,c][d;e]"},
        {"space delimiter", "a b  c", None, u' ', "[a][b][][c]"},
        {"non-ASCII delimiter", utf8(u"a\u00A7b"), None, u'\u00A7', "[a][b]"},
        {"empty input gives no record", "", None, u',', ""},
    };
    // Every case must produce its records, reach the normal end and report no error; the case name
    // is streamed into each failure message.
    for (const RecordCase &c : cases) {
        // The encoding is named explicitly, so the non-ASCII inputs are decoded as UTF-8.
        const auto parse = parseBytes(c.input, c.options, c.delimiter, QByteArrayLiteral("UTF-8"));
        EXPECT_EQ(parse->recorder.rendered(), QString::fromUtf8(c.expected)) << c.name;
        EXPECT_TRUE(parse->recorder.ended) << c.name;
        EXPECT_FALSE(parse->recorder.error) << c.name;
    }
}

TEST(CSVParser, SendsEventsInOrder)
{
    // Comment events carry no line number: the two records are still numbered 1 and 2 although a
    // comment precedes each, and field indexes restart at 0 in every record.
    const auto parse = parseBytes("#c1\na,b\n#c2\nc", Comments);
    EXPECT_EQ(parse->recorder.events,
              QStringList({"begin", "comment [c1]", "line 1", "field 0 [a]", "field 1 [b]",
                           "endline 1", "comment [c2]", "line 2", "field 0 [c]", "endline 2",
                           "end"}));
}

TEST(CSVParser, CommentsKeepTheirText)
{
    struct Case
    {
        const char *name;
        QByteArray input;
        ZVBRCSVParser::Options options;
        QStringList comments;
        const char *records;
    };
    // With escapes on, a backslash before a newline continues the comment, and both characters
    // stay in its text.
    const Case cases[] = {
        {"comment at the end of input", "a\n#last", Comments, {"last"}, "[a]"},
        {"consecutive comments", "#one\n#two\r\n\nb", Comments, {"one", "two"}, "[b]"},
        {"escaped newline continues a comment", "#a\\\nb\nc", Comments | Escapes, {"a\\\nb"},
         "[c]"},
        {"empty comment", "#\nx", Comments, {""}, "[x]"},
    };
    for (const Case &c : cases) {
        const auto parse = parseBytes(c.input, c.options);
        EXPECT_EQ(parse->recorder.comments, c.comments) << c.name;
        EXPECT_EQ(parse->recorder.rendered(), QString::fromUtf8(c.records)) << c.name;
        EXPECT_TRUE(parse->recorder.ended) << c.name;
    }
}

TEST(CSVParser, ReportsErrorsWithTheirPosition)
{
    // Each case gives the expected code and message, the record, the zero-based field and the byte
    // offset where parsing stopped, and the records rendered before it.
    struct Case
    {
        const char *name;
        QByteArray input;
        ZVBRCSVParser::Options options;
        int code;
        const char *description;
        quint64 record;
        qint64 field;
        qint64 byte;
        const char *recordsBefore;
        // Line defaults to 1 and encoding to UTF-8; only the multi-line cases and the US-ASCII
        // cases override them.
        quint64 line = 1;
        const char *encoding = "UTF-8";
    };
    // Offsets count bytes from the start of input. In "a,b\n\"x\"y,z" the stray y is byte 7, and
    // for an unterminated quote the offset is that of the opening quote: byte 6 in
    // "a,b\nc,\"de\nf" and byte 0 in "\"a\\".
    const Case cases[] = {
        {"character after a closing quote", "a,b\n\"x\"y,z", Sanitize, 1,
         "Unexpected delimiter. Expected ',' (0x2C), but got 'y' (0x79)", 2, 0, 7, "[a][b]\n[x]",
         2},
        {"character after a quoted field and its spaces", "\"x\"  ;", None, 1,
         "Unexpected delimiter. Expected ',' (0x2C), but got ';' (0x3B)", 1, 0, 5, "[\"x\"  ]"},
        {"emoji after a quoted field", utf8(u"x,\"y\"\U0001F600"), None, 1,
         "Unexpected delimiter. Expected ',' (0x2C), but got '\U0001F600' (0x1F600)", 1, 1, 5,
         "[x][\"y\"]"},
        {"input ends inside quotes", "a,b\nc,\"de\nf", Sanitize, 3,
         "Unexpected end of input inside a quoted field", 2, 1, 6, "[a][b]\n[c]", 2},
        {"input ends after an escaping backslash", "\"a\\", Escapes, 3,
         "Unexpected end of input inside a quoted field", 1, 0, 0, ""},
        // UTF-8 replaces what it cannot read; a stricter encoding stops there.
        {"undecodable byte", "ab,c\nd\xFF", None, 4,
         "The bytes at offset 6, on line 2, cannot be read as US-ASCII", 2, 0, 6, "[ab][c]\n", 2,
         "US-ASCII"},
        {"bytes cut by the end of input", "ab,\xE2\x82", None, 4,
         "The bytes at offset 3, on line 1, cannot be read as US-ASCII", 1, 1, 3, "[ab]", 1,
         "US-ASCII"},
    };
    for (const Case &c : cases) {
        const auto parse = parseBytes(c.input, c.options, u',', QByteArray(c.encoding));
        const CSVRecorder &r = parse->recorder;
        // ASSERT ends this case here, because every later check dereferences the error.
        ASSERT_TRUE(r.error) << c.name;
        EXPECT_EQ(r.error->domain(), QString::fromLatin1(ZVBRCSVErrorDomain)) << c.name;
        EXPECT_EQ(r.error->code(), c.code) << c.name;
        EXPECT_EQ(r.error->localizedDescription(), QString::fromUtf8(c.description)) << c.name;
        EXPECT_EQ(r.error->recordNumber(), c.record) << c.name;
        EXPECT_EQ(r.error->fieldIndex(), c.field) << c.name;
        EXPECT_EQ(r.error->byteOffset(), c.byte) << c.name;
        EXPECT_EQ(r.error->lineNumber(), c.line) << c.name;
        EXPECT_EQ(r.rendered(), QString::fromUtf8(c.recordsBefore)) << c.name;
        // The record in which it happened ends; then the failure, and no normal end.
        EXPECT_EQ(r.events.mid(r.events.size() - 2),
                  QStringList({QStringLiteral("endline %1").arg(c.record),
                               QStringLiteral("fail %1").arg(c.code)}))
            << c.name;
        EXPECT_FALSE(r.ended) << c.name;
    }
}

TEST(CSVParser, CancelStopsEventsButEndsTheDocument)
{
    // The trailing arguments pass no encoding and ask parseBytes to cancel. The events stop after
    // record 1, so the unclosed quote in record 3 is never reported, and the delegate still gets
    // end rather than a failure.
    const auto parse = parseBytes("a\nb\n\"c", None, u',', QByteArray(), 1);
    EXPECT_EQ(parse->recorder.events,
              QStringList({"begin", "line 1", "field 0 [a]", "endline 1", "end"}));
}

TEST(CSVParser, RefusesBadDelimitersAndClashingOptions)
{
    // An unopened buffer is enough, because every construction below is expected to throw on its
    // delimiter.
    QBuffer buffer;
    struct Case
    {
        const char *name;
        char16_t delimiter;
        const char *message;
    };
    const Case cases[] = {
        {"zero", 0, "Invalid parameter not satisfying: delimiter"},
        {"line feed", u'\n', "The field delimiter may not be a newline"},
        {"line separator", u'\u2028', "The field delimiter may not be a newline"},
        {"double quote", u'"', "The field delimiter may not be a double quote"},
        {"high surrogate", 0xD83D, "The field delimiter may not be half of a surrogate pair"},
    };
    for (const Case &c : cases) {
        try {
            // Construction itself validates the delimiter; reaching the next line means the bad
            // delimiter was accepted.
            ZVBRCSVParser parser(&buffer, nullptr, c.delimiter);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), c.message) << c.name;
        }
    }
    // The cast selects the constructor that takes a device, which must reject a null stream.
    EXPECT_THROW(ZVBRCSVParser(static_cast<QIODevice *>(nullptr), nullptr, u','),
                 std::invalid_argument);

    // Each delimiter equals the character that one option gives meaning to, so turning that option
    // on throws and leaves it off.
    ZVBRCSVParser backslash(QStringLiteral("a"), u'\\');
    EXPECT_THROW(backslash.setRecognizesBackslashesAsEscapes(true), std::invalid_argument);
    EXPECT_FALSE(backslash.recognizesBackslashesAsEscapes());
    ZVBRCSVParser hash(QStringLiteral("a"), u'#');
    EXPECT_THROW(hash.setRecognizesComments(true), std::invalid_argument);
    EXPECT_FALSE(hash.recognizesComments());
    ZVBRCSVParser equal(QStringLiteral("a"), u'=');
    EXPECT_THROW(equal.setRecognizesLeadingEqualSign(true), std::invalid_argument);
    EXPECT_FALSE(equal.recognizesLeadingEqualSign());
}

TEST(CSVParser, HandlesFieldsLargerThanABlock)
{
    // Long fields cross many read blocks; doubled quotes and CR LF fall on block edges.
    QByteArray big;
    QString expected;
    // Each pass adds eight raw bytes and seven expected characters, since sanitising folds the
    // doubled quote. The 40,000 passes make a 320,000-byte quoted field that spans many read
    // blocks.
    for (int i = 0; i < 40000; ++i) {
        big += "ab\"\"cd\r\n";
        expected += QStringLiteral("ab\"cd\r\n");
    }
    // The big field sits between two short fields, and a second record follows, so the test can
    // check that parsing resumes correctly after it.
    const QByteArray input = "x,\"" + big + "\",y\nlast";
    const auto parse = parseBytes(input, Sanitize);
    ASSERT_FALSE(parse->recorder.error);
    ASSERT_EQ(parse->recorder.records.size(), 2);
    EXPECT_EQ(parse->recorder.records[0].size(), 3);
    // The comparison goes through EXPECT_TRUE, so a failure does not print two 280,000-character
    // strings.
    EXPECT_TRUE(parse->recorder.records[0][1] == expected);
    EXPECT_EQ(parse->recorder.records[0][2], QStringLiteral("y"));
    EXPECT_EQ(parse->recorder.records[1], QStringList({"last"}));
    // totalBytesRead equals the input size, so every byte was consumed once across all blocks.
    EXPECT_EQ(parse->totalBytesRead, quint64(input.size()));
}

TEST(CSVParser, ErrorOffsetsCountBytesAcrossBlocks)
{
    // Multi-byte characters before the fault, over several blocks.
    QByteArray input;
    // Each row is seven bytes holding two multi-byte characters, 210,000 bytes over 30,000
    // records, so the fault appended after them lies in record 30,001.
    for (int i = 0; i < 30000; ++i)
        input += "\xC3\xA9,\xE2\x82\xAC\n"; // é,€
    // The fault is the x after the closing quote of "ok", at index 4 of the appended text, so the
    // expected offset is the size before appending plus 4.
    const qint64 expectedOffset = input.size() + 4;
    input += "\"ok\"x";
    const auto parse = parseBytes(input, None, u',', QByteArrayLiteral("UTF-8"));
    ASSERT_TRUE(parse->recorder.error);
    EXPECT_EQ(parse->recorder.error->code(), 1);
    EXPECT_EQ(parse->recorder.error->recordNumber(), 30001u);
    EXPECT_EQ(parse->recorder.error->byteOffset(), expectedOffset);
}

TEST(CSVParser, ReportsAFileThatCannotBeOpened)
{
    ZVBRCSVParser parser(QUrl::fromLocalFile(QStringLiteral("/nonexistent/file.csv")));
    CSVRecorder recorder;
    parser.setDelegate(&recorder);
    parser.parse();
    ASSERT_TRUE(recorder.error);
    EXPECT_EQ(recorder.error->code(), ZVBRCSVErrorCodeStreamUnreadable);
    EXPECT_TRUE(recorder.error->localizedDescription().contains(QStringLiteral("file.csv")));
    EXPECT_EQ(recorder.events, QStringList({"begin", "fail 5"}));
}

TEST(CSVParser, ErrorLinesCountEveryKindOfLineBreak)
{
    // CR LF is one line break, a lone CR, LF or U+2028 one each, those inside quotes too. CR LF
    // pairs sit across the edges of the blocks the input is read in (512 bytes, then 64 KiB),
    // where text already parsed is dropped.
    const qint64 pairEnds[] = {511, 512 + 65536 - 1, 512 + 2 * 65536 - 1};
    QByteArray input;
    quint64 breaks = 0;
    int kind = 0;
    for (const qint64 target : pairEnds) {
        // The 16-byte margin exceeds the longest chunk, nine bytes, so the padding below never has
        // a negative length.
        while (input.size() + 16 < target) {
            // Kinds cycle in order, so a lone CR from kind 2 is followed by kind 3's quote or by
            // padding, never by an LF that would merge with it into one break.
            switch (kind++ % 5) {
            case 0:
                input += "a,b\r\n";
                break;
            case 1:
                input += "c\n";
                break;
            case 2:
                input += "d\r";
                break;
            case 3:
                input += "\"e\r\nf\",g\n";
                ++breaks; // the one inside the quotes
                break;
            default:
                input += "h\xE2\x80\xA8"; // U+2028
                break;
            }
            // Every chunk ends in exactly one line break of its own; kind 3's extra break inside
            // its quotes is counted above.
            ++breaks;
        }
        input += QByteArray(target - input.size(), 'x') + "\r\n";
        ++breaks;
    }
    // The unclosed field opens at the quote, two bytes into this 15-byte tail, hence the expected
    // offset input.size() - 13.
    input += "z,\"never closed";
    const auto parse = parseBytes(input, None, u',', QByteArrayLiteral("UTF-8"));
    ASSERT_TRUE(parse->recorder.error);
    EXPECT_EQ(parse->recorder.error->code(), ZVBRCSVErrorCodeUnterminatedQuotedField);
    // Line numbers start at 1, so the failing line is one past the number of breaks before it.
    EXPECT_EQ(parse->recorder.error->lineNumber(), breaks + 1);
    EXPECT_EQ(parse->recorder.error->byteOffset(), input.size() - 13);
}

TEST(CSVParser, FieldsReadTheSameWhateverTheBlocksTheyArriveIn)
{
    // Fields wholly in the text held take a short way, the others the general one; random
    // text under every option read whole and a few bytes at a time gives the same events.
    const char alphabet[] = {'a', 'b', ',', ';', '\t', ' ', '"', '"', '\n', '\r', '\\', '=', '#', 'x'};
    std::mt19937 random(101);
    for (int round = 0; round < 600; ++round) {
        QByteArray input;
        const int length = int(random() % 120);
        for (int i = 0; i < length; ++i) {
            // About one character in 29 is a two-byte é, so the trickled reads can also split a
            // multi-byte character.
            if (random() % 29 == 0)
                input += "\xC3\xA9";
            else
                input += alphabet[random() % sizeof alphabet];
        }
        // Random option bits are drawn, and UsesFirstLineAsKeys is cleared; it has no setter call
        // below, so both parses run with the same options.
        const auto options = ZVBRCSVParser::Options::fromInt(int(random() % 64) & ~ZVBRCSVParser::UsesFirstLineAsKeys);
        const char16_t delimiter = (round % 3 == 0) ? u'\t' : (round % 3 == 1 ? u';' : u',');
        const auto whole = parseBytes(input, options, delimiter, QByteArrayLiteral("UTF-8"));

        CSVRecorder trickled;
        TrickleDevice device(input);
        // Unbuffered keeps QIODevice from reading ahead into its own buffer, so the parser
        // receives the device's small reads as they come.
        device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        QByteArray encoding("UTF-8");
        // This constructor takes the encoding by pointer and the options only through setters, so
        // each flag is copied across one at a time.
        ZVBRCSVParser parser(&device, &encoding, delimiter);
        parser.setDelegate(&trickled);
        parser.setRecognizesBackslashesAsEscapes(options.testFlag(ZVBRCSVParser::RecognizesBackslashesAsEscapes));
        parser.setSanitizesFields(options.testFlag(ZVBRCSVParser::SanitizesFields));
        parser.setRecognizesComments(options.testFlag(ZVBRCSVParser::RecognizesComments));
        parser.setTrimsWhitespace(options.testFlag(ZVBRCSVParser::TrimsWhitespace));
        parser.setRecognizesLeadingEqualSign(options.testFlag(ZVBRCSVParser::RecognizesLeadingEqualSign));
        parser.parse();
        // ASSERT stops at the first mismatch and prints the input as hex with the option bits,
        // which is enough to replay the case.
        ASSERT_EQ(trickled.events, whole->recorder.events)
            << "input " << input.toHex(' ').toStdString() << " options " << options.toInt();
        // The events hold only the error code, so the position of a failure is compared
        // separately.
        if (whole->recorder.error) {
            EXPECT_EQ(trickled.error->byteOffset(), whole->recorder.error->byteOffset());
            EXPECT_EQ(trickled.error->lineNumber(), whole->recorder.error->lineNumber());
        }
    }
}
