#include "CSVTestSupport.h"
#include "Logging.h"
#include "ZVBRTextEncoding.h"

#include <gtest/gtest.h>

namespace {

QByteArray encoded(const QString &text, const char *encoding)
{
    const auto bytes = ZVBRTextEncoding::encode(text, QByteArray(encoding));
    EXPECT_TRUE(bytes.has_value()) << encoding;
    return bytes.value_or(QByteArray());
}

const QString Sample = QString::fromUtf16(u"a,\u00E9\n\U0001F600,b");
const QString SampleRendered = QString::fromUtf16(u"[a][\u00E9]\n[\U0001F600][b]");

} // namespace

TEST(CSVEncodings, SniffsByteOrderMarks)
{
    struct Case
    {
        const char *name;
        QByteArray mark;
        const char *encoding;
    };
    const Case cases[] = {
        {"UTF-8", "\xEF\xBB\xBF", "UTF-8"},
        {"UTF-16 little-endian", "\xFF\xFE", "UTF-16LE"},
        {"UTF-16 big-endian", "\xFE\xFF", "UTF-16BE"},
        {"UTF-32 little-endian", QByteArray("\xFF\xFE\0\0", 4), "UTF-32LE"},
        {"UTF-32 big-endian", QByteArray("\0\0\xFE\xFF", 4), "UTF-32BE"},
    };
    for (const Case &c : cases) {
        const QByteArray input = c.mark + encoded(Sample, c.encoding);
        const auto parse = parseBytes(input);
        EXPECT_EQ(parse->encoding, QByteArray(c.encoding)) << c.name;
        EXPECT_EQ(parse->recorder.rendered(), SampleRendered) << c.name;
        EXPECT_FALSE(parse->recorder.error) << c.name;
        EXPECT_EQ(parse->totalBytesRead, quint64(input.size())) << c.name;
    }
}

TEST(CSVEncodings, SniffsISO2022KR)
{
    const QString korean = QString::fromUtf16(u"\uAC00,\uB098\nx");
    const QByteArray input = encoded(korean, "ISO-2022-KR");
    ASSERT_TRUE(input.startsWith("\x1B$)C"));
    const auto parse = parseBytes(input);
    EXPECT_EQ(parse->encoding, QByteArray("ISO-2022-KR"));
    EXPECT_EQ(parse->recorder.rendered(), QString::fromUtf16(u"[\uAC00][\uB098]\n[x]"));
    EXPECT_FALSE(parse->recorder.error);
}

TEST(CSVEncodings, FallsBackToMacRomanWithALogLine)
{
    QStringList lines;
    Logging::setCaptureHook([&](const QString &line) { lines << line; });
    const auto parse = parseBytes("caf\x8E,\xA5\n"); // é and bullet in Mac OS Roman
    Logging::setCaptureHook({});
    EXPECT_EQ(parse->encoding, QByteArray("macintosh"));
    EXPECT_EQ(parse->recorder.rendered(), QString::fromUtf16(u"[caf\u00E9][\u2022]"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("unable to determine stream encoding; assuming MacOSRoman")))
        << lines[0].toStdString();
}

TEST(CSVEncodings, PlainTextWithoutMarkIsUTF8)
{
    struct Case
    {
        const char *name;
        QByteArray input;
        const char *rendered;
    };
    const Case cases[] = {
        {"ASCII", "a,b", "[a][b]"},
        {"UTF-8 text", "\xC3\xA9,\xE2\x82\xAC", "[\xC3\xA9][\xE2\x82\xAC]"},
        {"empty input", "", ""},
        {"only a byte-order mark", "\xEF\xBB\xBF", ""},
    };
    for (const Case &c : cases) {
        const auto parse = parseBytes(c.input);
        EXPECT_EQ(parse->encoding, QByteArray("UTF-8")) << c.name;
        EXPECT_EQ(parse->recorder.rendered(), QString::fromUtf8(c.rendered)) << c.name;
        EXPECT_TRUE(parse->recorder.ended) << c.name;
    }
}

TEST(CSVEncodings, GivenEncodingIsUsedAsIs)
{
    // No byte-order mark is looked for: a UTF-8 mark stays in the text.
    const auto marked = parseBytes("\xEF\xBB\xBF" "a", {}, u',', "UTF-8");
    EXPECT_EQ(marked->recorder.rendered(), QString::fromUtf16(u"[\uFEFFa]"));
    const auto latin1 = parseBytes("\xE9,b", {}, u',', "ISO-8859-1");
    EXPECT_EQ(latin1->recorder.rendered(), QString::fromUtf16(u"[\u00E9][b]"));
    const auto unknown = parseBytes("a", {}, u',', "NO-SUCH-ENCODING");
    ASSERT_TRUE(unknown->recorder.error);
    EXPECT_EQ(unknown->recorder.error->code(), ZVBRCSVErrorCodeUndecodableBytes);
}

TEST(CSVEncodings, DecodesCharactersCutByBlockEnds)
{
    // The encoding is told from the first 512 bytes, then reads come in 64 KiB blocks; a
    // character may straddle any block edge.
    constexpr qsizetype Sniffed = 512;
    constexpr qsizetype Block = 64 * 1024;
    struct Encoding
    {
        const char *name;
        QByteArray mark;
    };
    const Encoding encodings[] = {
        {"UTF-8", QByteArray()},
        {"UTF-16LE", "\xFF\xFE"},
        {"UTF-32BE", QByteArray("\0\0\xFE\xFF", 4)},
    };
    const QString characters[] = {QString::fromUtf16(u"\u00E9"), QString::fromUtf16(u"\u20AC"),
                                  QString::fromUtf16(u"\U0001F600")};
    for (const Encoding &encoding : encodings) {
        const qsizetype unit = encoded(QStringLiteral("x"), encoding.name).size();
        for (const QString &character : characters) {
            const QByteArray characterBytes = encoded(character, encoding.name);
            for (qsizetype boundary : {Sniffed, Sniffed + Block, Sniffed + 2 * Block}) {
                for (qsizetype before = 1; before < characterBytes.size(); ++before) {
                    // Fill with 'x' up to `before` bytes short of the edge; a filler that does
                    // not divide evenly is made up with the mark's bytes.
                    const qsizetype fillBytes = boundary - before - encoding.mark.size();
                    if (fillBytes % unit != 0)
                        continue;
                    const QString text = QString(fillBytes / unit, QLatin1Char('x')) + character
                        + QStringLiteral("y,z");
                    const QByteArray input = encoding.mark + encoded(text, encoding.name);
                    const auto parse = parseBytes(input);
                    const std::string name = std::string(encoding.name) + " "
                        + character.toStdString() + " cut " + std::to_string(before)
                        + " bytes before " + std::to_string(boundary);
                    EXPECT_EQ(parse->encoding, QByteArray(encoding.name)) << name;
                    ASSERT_EQ(parse->recorder.records.size(), 1) << name;
                    EXPECT_TRUE(parse->recorder.records[0]
                                == QStringList({text.chopped(2), QStringLiteral("z")}))
                        << name;
                    EXPECT_FALSE(parse->recorder.error) << name;
                }
            }
        }
    }
}

TEST(CSVEncodings, UndecodableBytesOfAnEncodingOtherThanUTF8AreErrorsAtTheirOffset)
{
    struct Case
    {
        const char *name;
        QByteArray input;
        const char *encoding;
        qint64 byte;
        quint64 record;
    };
    const Case cases[] = {
        {"unpaired surrogate in UTF-16",
         QByteArray("\xFF\xFE"
                    "a\0\0\xD8"
                    "b\0",
                    8),
         "UTF-16LE", 4, 1},
        {"UTF-32 beyond Unicode",
         QByteArray("\xFF\xFE\0\0"
                    "a\0\0\0\0\0\x11\0",
                    12),
         "UTF-32LE", 8, 1},
    };
    for (const Case &c : cases) {
        const auto parse = parseBytes(c.input);
        EXPECT_EQ(parse->encoding, QByteArray(c.encoding)) << c.name;
        ASSERT_TRUE(parse->recorder.error) << c.name;
        EXPECT_EQ(parse->recorder.error->code(), ZVBRCSVErrorCodeUndecodableBytes) << c.name;
        EXPECT_EQ(parse->recorder.error->byteOffset(), c.byte) << c.name;
        EXPECT_EQ(parse->recorder.error->recordNumber(), c.record) << c.name;
    }
}

TEST(CSVEncodings, AStrayByteInUTF8IsReplacedWhereverItStandsAndItsLineTold)
{
    // A UTF-8 file of accented names with one byte that is not UTF-8 (a Latin-1 e-acute):
    // at the very start, among the first 512 bytes the encoding is told from (a whole product
    // file is often shorter), or later. The file is read whole as UTF-8, the byte alone is
    // replaced, and its line is told; it never turns the whole file into Mac OS Roman.
    const QByteArray row = "Caf\xC3\xA9 au lait,cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e\n"; // 30 bytes
    const QString rowText = QString::fromUtf8(row).chopped(1);
    const QByteArray stray = "\xE9t\xE9,fin\n";
    const QString strayText = QString::fromUtf16(u"\uFFFDt\uFFFD,fin");
    for (const qint64 target : {qint64(0), qint64(30), qint64(60), qint64(600), qint64(70000)}) {
        QByteArray input;
        quint64 lines = 0;
        while (input.size() + row.size() <= target) {
            input += row;
            ++lines;
        }
        input += QByteArray(target - input.size(), 'x') + stray + row;
        const auto parse = parseBytes(input);
        const std::string name = "stray byte at " + std::to_string(target);
        EXPECT_EQ(parse->encoding, QByteArray("UTF-8")) << name;
        EXPECT_FALSE(parse->recorder.error) << name;
        ASSERT_EQ(parse->recorder.records.size(), qsizetype(lines + 2)) << name;
        for (quint64 i = 0; i < lines; ++i)
            EXPECT_EQ(parse->recorder.records[qsizetype(i)].join(QLatin1Char(',')), rowText) << name;
        EXPECT_EQ(parse->recorder.records[qsizetype(lines)].join(QLatin1Char(',')),
                  QString(target - lines * row.size(), QLatin1Char('x')) + strayText)
            << name;
        EXPECT_EQ(parse->recorder.records.last().join(QLatin1Char(',')), rowText) << name;
        EXPECT_EQ(parse->replacedByteCount, 2u) << name;
        EXPECT_EQ(parse->linesWithReplacedBytes, std::vector<quint64>({lines + 1})) << name;
    }
}

TEST(CSVEncodings, IllFormedUTF8IsReplacedPieceByPiece)
{
    // One U+FFFD for each piece that cannot begin a character (the longest start that could
    // still have been one), the lines told once each; a character cut by the end of the file
    // is one piece too.
    struct Case
    {
        const char *name;
        QByteArray input;
        const char16_t *rendered;
        quint64 replaced;
        std::vector<quint64> lines;
    };
    QByteArray late(100000, 'a');
    late += "\n\xC3\xA9\n\xC3\x28";
    const Case cases[] = {
        {"bad byte beyond the first block, after an accent there", late, nullptr, 1, {3}},
        {"encoded surrogate", "ok\xC3\xA9\n\xED\xA0\x80", u"[ok\u00E9]\n[\uFFFD\uFFFD\uFFFD]", 3, {2}},
        {"cut three-byte character",
         "\xC3\xA9,\xE2\x82,x\n\xE2\x82\xAC",
         u"[\u00E9][\uFFFD][x]\n[\u20AC]",
         1,
         {1}},
        {"cut at the end of the file", "\xC3\xA9\nx\xE2\x82", u"[\u00E9]\n[x\uFFFD]", 1, {2}},
        {"two lines, CR LF",
         "\xC3\xA9\xFF\r\n\xC3\xA9\r\n\xC3\xA9\xFF"
         "a",
         u"[\u00E9\uFFFD]\n[\u00E9]\n[\u00E9\uFFFDa]",
         2,
         {1, 3}},
    };
    for (const Case &c : cases) {
        const auto parse = parseBytes(c.input);
        EXPECT_EQ(parse->encoding, QByteArray("UTF-8")) << c.name;
        EXPECT_FALSE(parse->recorder.error) << c.name;
        if (c.rendered)
            EXPECT_EQ(parse->recorder.rendered(), QString::fromUtf16(c.rendered)) << c.name;
        else
            EXPECT_EQ(parse->recorder.records.last(), QStringList({QString::fromUtf16(u"\uFFFD(")}))
                << c.name;
        EXPECT_EQ(parse->replacedByteCount, c.replaced) << c.name;
        EXPECT_EQ(parse->linesWithReplacedBytes, c.lines) << c.name;
        // The same when the caller names the encoding.
        const auto given = parseBytes(c.input, {}, u',', "UTF-8");
        EXPECT_FALSE(given->recorder.error) << c.name;
        EXPECT_EQ(given->recorder.rendered(), parse->recorder.rendered()) << c.name;
        EXPECT_EQ(given->linesWithReplacedBytes, c.lines) << c.name;
    }
}

TEST(CSVEncodings, SingleByteFilesThatShowItEarlyAreReadWhole)
{
    // No mark, and bytes in the first 512 that are not UTF-8: the fallback, Mac OS Roman,
    // reads the whole file (every byte has a character there), with one log line.
    const QString name = QString::fromUtf16(u"Caf\u00E9 cr\u00E8me");
    const QByteArray macRoman = encoded(name, "macintosh");
    const QByteArray latin1 = encoded(name, "ISO-8859-1");
    ASSERT_EQ(macRoman, QByteArray("Caf\x8E cr\x8Fme"));
    ASSERT_EQ(latin1, QByteArray("Caf\xE9 cr\xE8me"));
    struct Case
    {
        const char *name;
        QByteArray row;
        QString expected; // each row's first field as read
    };
    const Case cases[] = {
        {"Mac OS Roman", macRoman + ",1\n", name},
        // Latin-1 bytes read as Mac OS Roman: the fallback has no way to tell the two apart.
        {"Latin-1", latin1 + ",1\n", QString::fromUtf16(u"Caf\u00C8 cr\u00CBme")},
    };
    for (const Case &c : cases) {
        QByteArray input;
        for (int i = 0; i < 5000; ++i)
            input += c.row; // well past the first block
        QStringList log;
        Logging::setCaptureHook([&](const QString &line) { log << line; });
        const auto parse = parseBytes(input);
        Logging::setCaptureHook({});
        EXPECT_EQ(parse->encoding, QByteArray("macintosh")) << c.name;
        EXPECT_FALSE(parse->recorder.error) << c.name;
        ASSERT_EQ(parse->recorder.records.size(), 5000) << c.name;
        EXPECT_EQ(parse->recorder.records.first().first(), c.expected) << c.name;
        EXPECT_EQ(parse->recorder.records.last().first(), c.expected) << c.name;
        EXPECT_EQ(log.size(), 1) << c.name;
    }
}

TEST(CSVEncodings, UTF16WithAMarkIsReadWholeWhateverItsBytesLookLike)
{
    // The mark decides before any look at the bytes: UTF-16 text is never taken for UTF-8
    // (its ASCII would pass) nor for Mac OS Roman, and reads past the first block.
    QString text;
    for (int i = 0; i < 4000; ++i)
        text += QString::fromUtf16(u"Caf\u00E9 \u20AC%1,\U0001F600\n").arg(i);
    for (const char *encoding : {"UTF-16LE", "UTF-16BE"}) {
        const QByteArray mark = QByteArray(encoding) == "UTF-16LE" ? QByteArray("\xFF\xFE")
                                                                   : QByteArray("\xFE\xFF");
        const auto parse = parseBytes(mark + encoded(text, encoding));
        EXPECT_EQ(parse->encoding, QByteArray(encoding));
        EXPECT_FALSE(parse->recorder.error) << encoding;
        ASSERT_EQ(parse->recorder.records.size(), 4000) << encoding;
        EXPECT_EQ(parse->recorder.records[3999],
                  QStringList({QString::fromUtf16(u"Caf\u00E9 \u20AC3999"),
                               QString::fromUtf16(u"\U0001F600")}))
            << encoding;
    }
}

TEST(CSVEncodings, UTF8OrMacOSRomanIsToldByWeighingTheBytesAbove0x7F)
{
    // One record of non-ASCII text, at the start, past the first 512 bytes, or past the first
    // 64 KiB block, read from memory and from a stream that cannot be read again. One
    // well-formed UTF-8 pair proves nothing by itself: Mac OS Roman makes one by accident
    // (a quote or guillemet before an accented letter), decoding to a lone letter of another
    // script; a UTF-8 file's characters are Latin letters and common signs, or letters of
    // another script side by side.
    struct Case
    {
        const char *name;
        QByteArray bytes;
        const char *encoding;
        const char16_t *rendered;
    };
    const Case cases[] = {
        {"Mac OS Roman whose accents make one UTF-8 pair",
         "\"Caf\x8E\",\"Cr\x8Fme\",\"Glace de l\xD5\x8Et\x8E\"", "macintosh",
         u"[\"Caf\u00E9\"][\"Cr\u00E8me\"][\"Glace de l\u2019\u00E9t\u00E9\"]"},
        {"Mac OS Roman, the pair and one stray", "Glace de l\xD5\x8Et\x8E", "macintosh",
         u"[Glace de l\u2019\u00E9t\u00E9]"},
        {"Mac OS Roman guillemets before an umlaut", "\xC8\x80pfel\xC7,K\x8Ase", "macintosh",
         u"[\u00BB\u00C4pfel\u00AB][K\u00E4se]"},
        {"single-byte accents, no pair", "\xE9t\xE9", "macintosh", u"[\u00C8t\u00C8]"},
        {"a UTF-8 accent, then two Latin-1 bytes", "Caf\xC3\xA9 au lait,\xE9t\xE9", "UTF-8",
         u"[Caf\u00E9 au lait][\uFFFDt\uFFFD]"},
        {"a UTF-8 word in Cyrillic and a stray byte", "\xD0\x9A\xD0\xBE\xD1\x84\xD0\xB5,\xE9",
         "UTF-8", u"[\u041A\u043E\u0444\u0435][\uFFFD]"},
        {"UTF-8 euro and quotes, a stray byte", "\xE2\x82\xAC 4,\xE2\x80\x9C" "bon\xE2\x80\x9D,\xE9",
         "UTF-8", u"[\u20AC 4][\u201Cbon\u201D][\uFFFD]"},
        {"UTF-8 emoji, a stray byte", "\xF0\x9F\x98\x80,\xE9", "UTF-8", u"[\U0001F600][\uFFFD]"},
        {"UTF-8 accents outnumbering the strays, with a lone Greek letter",
         "Caf\xC3\xA9,cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e,\xCE\xB1,\xE9", "UTF-8",
         u"[Caf\u00E9][cr\u00E8me br\u00FBl\u00E9e][\u03B1][\uFFFD]"},
        {"a lone Greek letter, all UTF-8", "\xCE\xB1-Version", "UTF-8", u"[\u03B1-Version]"},
        {"two lone unit signs and a stray byte", "Resistor 5k\xCE\xA9 10\xCE\xBC" "F,Caf\xE9 au lait",
         "UTF-8", u"[Resistor 5k\u03A9 10\u03BCF][Caf\uFFFD au lait]"},
        {"two lone ideographs and a stray byte", "Tea \xE8\x8C\xB6,Tea \xE8\x8C\xB6,Caf\xE9", "UTF-8",
         u"[Tea \u8336][Tea \u8336][Caf\uFFFD]"},
        {"plain ASCII", "plain", "UTF-8", u"[plain]"},
    };
    for (const qsizetype at : {qsizetype(0), qsizetype(600), qsizetype(70000)}) {
        QByteArray plain;
        while (plain.size() < at)
            plain += "plain,row\n";
        const qsizetype plainRows = plain.count('\n');
        for (const Case &c : cases) {
            const QByteArray input = plain + c.bytes + "\n";
            for (const bool trickled : {false, true}) {
                const std::string name = std::string(c.name) + " after "
                    + std::to_string(plain.size()) + " bytes"
                    + (trickled ? ", from a stream" : ", from memory");
                const auto parse = trickled ? parseTrickled(input) : parseBytes(input);
                EXPECT_EQ(parse->encoding, QByteArray(c.encoding)) << name;
                EXPECT_FALSE(parse->recorder.error) << name;
                EXPECT_EQ(parse->totalBytesRead, quint64(input.size())) << name;
                ASSERT_EQ(parse->recorder.records.size(), plainRows + 1) << name;
                CSVRecorder last;
                last.records = {parse->recorder.records.last()};
                EXPECT_EQ(last.rendered(), QString::fromUtf16(c.rendered)) << name;
            }
        }
    }
}

TEST(CSVEncodings, AStreamThatCannotBeReadAgainIsToldFromItsFirstBlock)
{
    // Stray bytes first and the first UTF-8 accent 70,000 bytes on. A file is looked through
    // and read again; a stream that cannot be is told from the block from its first byte above
    // 0x7F on, which holds only the strays here, and reads as Mac OS Roman.
    QByteArray strays = "\xE9t\xE9,1\n";
    QByteArray far = strays;
    while (far.size() < 70000)
        far += "plain,2\n";
    far += "Caf\xC3\xA9,3\n";
    const auto file = parseBytes(far);
    EXPECT_EQ(file->encoding, QByteArray("UTF-8"));
    ASSERT_FALSE(file->recorder.records.isEmpty());
    EXPECT_EQ(file->recorder.records.first().first(), QString::fromUtf16(u"\uFFFDt\uFFFD"));
    EXPECT_EQ(file->recorder.records.last().first(), QString::fromUtf16(u"Caf\u00E9"));
    const auto stream = parseTrickled(far);
    EXPECT_EQ(stream->encoding, QByteArray("macintosh"));
    EXPECT_EQ(stream->recorder.records.size(), file->recorder.records.size());
    EXPECT_EQ(stream->totalBytesRead, quint64(far.size()));
    ASSERT_FALSE(stream->recorder.records.isEmpty());
    EXPECT_EQ(stream->recorder.records.first().first(), QString::fromUtf16(u"\u00C8t\u00C8"));
    EXPECT_EQ(stream->recorder.records.last().first(), QString::fromUtf16(u"Caf\u221A\u00A9"));
    // Within that block the accent is seen, from a stream too.
    const auto near = parseTrickled(strays + "Caf\xC3\xA9,3\n");
    EXPECT_EQ(near->encoding, QByteArray("UTF-8"));
    ASSERT_EQ(near->recorder.records.size(), 2);
    EXPECT_EQ(near->recorder.records.last().first(), QString::fromUtf16(u"Caf\u00E9"));
}

TEST(CSVEncodings, CharactersOfAnotherScriptStandingAloneOutweighAFewStrayBytes)
{
    // 200 rows of UTF-8 whose only characters beyond ASCII stand alone among it (a unit sign,
    // a size code, one ideograph, an emoji) and one Latin-1 byte pasted in, in the first row or
    // the last: UTF-8, the stray byte alone replaced and its line told. The file starts with
    // them or has 70,000 bytes of ASCII first, and is read from memory or from a stream that
    // cannot be read again. A Mac OS Roman file whose quotes before accents make a UTF-8
    // character in every row stays Mac OS Roman: its accents after letters are strays.
    struct Script
    {
        const char *name;
        const char16_t *row; // %1: the row's number
        const char *encoding;
    };
    const Script scripts[] = {
        {"Greek unit signs", u"G%1-5,Resistor 5k\u03A9 10\u03BCF,2", "UTF-8"},
        {"a Cyrillic size code", u"T%1,Shirt,\u041C", "UTF-8"},
        {"one ideograph", u"C%1,Tea \u8336,4", "UTF-8"},
        {"an emoji", u"E%1,Cake \U0001F382,3", "UTF-8"},
    };
    const QByteArray stray = "X0,Caf\xE9,3";
    for (const qsizetype at : {qsizetype(0), qsizetype(70000)}) {
        QByteArray plain;
        while (plain.size() < at)
            plain += "plain,row,1\n";
        const qsizetype plainRows = plain.count('\n');
        for (const Script &script : scripts) {
            QStringList rows;
            for (int i = 1; i <= 200; ++i)
                rows << QString::fromUtf16(script.row).arg(i);
            for (const bool strayFirst : {true, false}) {
                const QByteArray body = rows.join(QLatin1Char('\n')).toUtf8();
                const QByteArray input
                    = plain + (strayFirst ? stray + '\n' + body : body + '\n' + stray) + '\n';
                const quint64 strayLine = quint64(plainRows) + (strayFirst ? 1 : 201);
                for (const bool trickled : {false, true}) {
                    const std::string name = std::string(script.name) + " after "
                        + std::to_string(plain.size()) + " bytes, the stray byte "
                        + (strayFirst ? "first" : "last")
                        + (trickled ? ", from a stream" : ", from memory");
                    const auto parse = trickled ? parseTrickled(input) : parseBytes(input);
                    EXPECT_EQ(parse->encoding, QByteArray(script.encoding)) << name;
                    EXPECT_FALSE(parse->recorder.error) << name;
                    ASSERT_EQ(parse->recorder.records.size(), plainRows + 201) << name;
                    const QList<QStringList> &records = parse->recorder.records;
                    const qsizetype firstRow = plainRows + (strayFirst ? 1 : 0);
                    EXPECT_EQ(records[firstRow].join(QLatin1Char(',')), rows.first()) << name;
                    EXPECT_EQ(records[firstRow + 199].join(QLatin1Char(',')), rows.last()) << name;
                    EXPECT_EQ(records[qsizetype(strayLine - 1)].join(QLatin1Char(',')),
                              QString::fromUtf16(u"X0,Caf\uFFFD,3"))
                        << name;
                    EXPECT_EQ(parse->replacedByteCount, 1u) << name;
                    EXPECT_EQ(parse->linesWithReplacedBytes, std::vector<quint64>({strayLine}))
                        << name;
                }
            }
        }
        // Mac OS Roman: "l’été" makes one character and one stray a row, "l’été d’Égypte"
        // two characters and one stray.
        const struct
        {
            const char *name;
            QByteArray row;
            const char16_t *read;
        } macRoman[] = {
            {"one quote before an accent a row", "Glace de l\xD5\x8Et\x8E",
             u"Glace de l\u2019\u00E9t\u00E9"},
            {"two quotes before accents a row", "l\xD5\x8Et\x8E d\xD5\x83gypte",
             u"l\u2019\u00E9t\u00E9 d\u2019\u00C9gypte"},
        };
        for (const auto &c : macRoman) {
            QByteArray input = plain;
            for (int i = 0; i < 200; ++i)
                input += c.row + ",1\n";
            for (const bool trickled : {false, true}) {
                const std::string name = std::string(c.name) + " after "
                    + std::to_string(plain.size()) + " bytes"
                    + (trickled ? ", from a stream" : ", from memory");
                const auto parse = trickled ? parseTrickled(input) : parseBytes(input);
                EXPECT_EQ(parse->encoding, QByteArray("macintosh")) << name;
                ASSERT_EQ(parse->recorder.records.size(), plainRows + 200) << name;
                EXPECT_EQ(parse->recorder.records.last().first(), QString::fromUtf16(c.read))
                    << name;
                EXPECT_EQ(parse->replacedByteCount, 0u) << name;
            }
        }
    }
}
