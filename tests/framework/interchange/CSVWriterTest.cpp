#include "Decimal.h"
#include "FileSizeLimit.h"
#include "ZVBRCSVWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Takes `capacity` bytes, then fails every write, as a full disk would.
class FullDevice : public QIODevice
{
public:
    explicit FullDevice(qint64 capacity)
        : m_capacity(capacity)
    {
        open(QIODevice::WriteOnly);
    }
    QByteArray written;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (written.size() + size > m_capacity) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        written.append(data, size);
        return size;
    }

private:
    qint64 m_capacity;
};

QByteArray written(const std::function<void(ZVBRCSVWriter &)> &write,
                   const QByteArray &encoding = "UTF-8", char16_t delimiter = u',',
                   ZVBRCSVWriter::ByteOrderMark mark = ZVBRCSVWriter::ByteOrderMark::FromEncoding)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ZVBRCSVWriter writer(&buffer, encoding, delimiter, mark);
    write(writer);
    EXPECT_TRUE(writer.closeStream()) << writer.errorString().toStdString();
    return buffer.data();
}

} // namespace

TEST(CSVWriter, QuotesOnlyWhatMustBeQuoted)
{
    struct Case
    {
        const char *name;
        QVariantList fields;
        QByteArray expected;
    };
    const Case cases[] = {
        {"bare, delimiter, quotes and none",
         {"a", "b,c", "say \"hi\"", QVariant()},
         "a,\"b,c\",\"say \"\"hi\"\"\",\n"},
        {"every newline character is quoted",
         {"1\n", "2\r", QString::fromUtf16(u"3\u2028"), QString::fromUtf16(u"4\u0085")},
         "\"1\n\",\"2\r\",\"3\xE2\x80\xA8\",\"4\xC2\x85\"\n"},
        {"spaces, hash and equal sign are written as they are",
         {" a ", "#b", "=c"},
         " a ,#b,=c\n"},
        {"numbers are their text", {42, 2.5, QVariant::fromValue(Decimal::fromParts(1250, -2))},
         "42,2.5,12.5\n"},
        {"booleans are numbers too", {true, false}, "1,0\n"},
        {"a lone empty field is quoted, so the line is not blank", {""}, "\"\"\n"},
        {"an empty line for no fields", {}, "\n"},
        {"two empty fields", {"", ""}, ",\n"},
        {"a leading U+FEFF gets a mark in front, so readers keep it",
         {QString(QChar(0xFEFF)) + QStringLiteral("a")}, "\xEF\xBB\xBF\xEF\xBB\xBF" "a\n"},
    };
    for (const Case &c : cases) {
        const QByteArray out = written([&](ZVBRCSVWriter &w) { w.writeLineOfFields(c.fields); });
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(CSVWriter, WritesFieldByFieldAndComments)
{
    const QByteArray out = written([](ZVBRCSVWriter &w) {
        w.writeField(QStringLiteral("a"));
        w.writeField(QStringLiteral("b"));
        w.writeComment(QStringLiteral("two\nlines")); // ends the open line first
        w.writeComment(QString());
        w.writeComment(QStringLiteral("x\r\ny"));
        w.writeLineOfFields(QStringList({"c"}));
    });
    EXPECT_EQ(out, QByteArray("a,b\n#two\n#lines\n#\n#x\n#\n#y\nc\n"));
}

TEST(CSVWriter, WritesOneByteOrderMark)
{
    struct Case
    {
        const char *name;
        QByteArray encoding;
        ZVBRCSVWriter::ByteOrderMark mark;
        QByteArray expected;
    };
    const Case cases[] = {
        // ICU's "UTF-16" and "UTF-32" write the machine's byte order (little-endian here).
        {"UTF-16 marks once", "UTF-16", ZVBRCSVWriter::ByteOrderMark::FromEncoding,
         QByteArray("\xFF\xFE" "a\0;\0b\0\n\0", 10)},
        {"UTF-16LE has no mark", "UTF-16LE", ZVBRCSVWriter::ByteOrderMark::FromEncoding,
         QByteArray("a\0;\0b\0\n\0", 8)},
        {"UTF-8 has no mark", "UTF-8", ZVBRCSVWriter::ByteOrderMark::FromEncoding, "a;b\n"},
        {"UTF-8 with a mark asked for", "UTF-8", ZVBRCSVWriter::ByteOrderMark::Always,
         "\xEF\xBB\xBF" "a;b\n"},
        {"UTF-16LE with a mark asked for", "UTF-16LE", ZVBRCSVWriter::ByteOrderMark::Always,
         QByteArray("\xFF\xFE" "a\0;\0b\0\n\0", 10)},
        {"UTF-32 marks once", "UTF-32", ZVBRCSVWriter::ByteOrderMark::Always,
         QByteArray("\xFF\xFE\0\0" "a\0\0\0;\0\0\0b\0\0\0\n\0\0\0", 20)},
    };
    for (const Case &c : cases) {
        const QByteArray out = written(
            [](ZVBRCSVWriter &w) { w.writeLineOfFields(QStringList({"a", "b"})); }, c.encoding,
            u';', c.mark);
        EXPECT_EQ(out.toHex(' '), c.expected.toHex(' ')) << c.name;
    }
}

TEST(CSVWriter, ReportsFailedWrites)
{
    FullDevice full(5);
    ZVBRCSVWriter writer(&full, "UTF-8", u',');
    EXPECT_TRUE(writer.writeLineOfFields(QStringList({"ab", "c"})));
    EXPECT_FALSE(writer.writeLineOfFields(QStringList({"d"})));
    EXPECT_TRUE(writer.hasFailed());
    EXPECT_TRUE(writer.errorString().contains(QStringLiteral("No space left on device")));
    // Nothing more is written once a write failed.
    EXPECT_FALSE(writer.writeField(QStringLiteral("e")));
    EXPECT_FALSE(writer.closeStream());
    EXPECT_EQ(full.written, QByteArray("ab,c\n"));

    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    ZVBRCSVWriter closed(&readOnly, "UTF-8", u',');
    EXPECT_FALSE(closed.writeField(QStringLiteral("x")));
    EXPECT_TRUE(closed.hasFailed());

    QBuffer latin1;
    ZVBRCSVWriter narrow(&latin1, "ISO-8859-1", u',');
    EXPECT_TRUE(narrow.writeField(QStringLiteral("caf\u00e9")));
    EXPECT_FALSE(narrow.writeField(QString::fromUtf16(u"\u20AC"))) << "no euro in Latin-1";

    QBuffer unknown;
    ZVBRCSVWriter bogus(&unknown, "NO-SUCH-ENCODING", u',');
    EXPECT_TRUE(bogus.hasFailed());
    EXPECT_FALSE(bogus.writeField(QStringLiteral("x")));
}

TEST(CSVWriter, ReportsAFullDiskAtClose)
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    QFile file(QStringLiteral("/dev/full"));
    ZVBRCSVWriter writer(&file, "UTF-8", u',');
    writer.writeLineOfFields(QStringList({"a", "b"}));
    EXPECT_FALSE(writer.closeStream());
    EXPECT_TRUE(writer.hasFailed());
}

TEST(CSVWriter, ReplacesAFileOnlyWhenAllWasWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.csv"));
    {
        ZVBRCSVWriter writer(path);
        writer.writeLineOfFields(QStringList({"old"}));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("old\n"));
    file.close();

    {
        ZVBRCSVWriter writer(path);
        writer.writeLineOfFields(QStringList({"new"}));
        EXPECT_FALSE(writer.writeField(QString(QChar(0xD800)))) << "half a surrogate pair";
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("old\n"));
}

// An export whose last write failed (a full disk, a file-size limit) used to report success and
// leave the first 4 KiB in place of the old file: the save file's commit did not look at its
// last flush. Whether the file is written through the path or through a save file the caller
// hands over, the old file stays byte for byte and closing says why.
TEST(CSVWriter, AWriteFailingAtItsEndLeavesTheOldFile)
{
    const QByteArray old("Name,Price\nold,1\n");
    const struct
    {
        const char *how;
        int rows;
    } cases[] = {{"path", 300}, {"path", 600}, {"path", 3000}, {"save file", 300}, {"save file", 600}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.how) + ", " + std::to_string(c.rows) + " rows");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("export.csv"));
        ASSERT_TRUE(TestSupport::placeFile(path, old));
        bool closed = true;
        QString error;
        {
            FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.isActive());
            QSaveFile saveFile(path);
            std::unique_ptr<ZVBRCSVWriter> writer
                = QByteArray(c.how) == "path" ? std::make_unique<ZVBRCSVWriter>(path)
                                              : std::make_unique<ZVBRCSVWriter>(&saveFile, "UTF-8", u',');
            for (int row = 0; row < c.rows; ++row)
                writer->writeLineOfFields(QStringList {QStringLiteral("Product %1").arg(row), QStringLiteral("12.50")});
            closed = writer->closeStream();
            error = writer->errorString();
        }
        EXPECT_FALSE(closed);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(TestSupport::fileBytes(path), old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("export.csv")})
            << "no save file left behind";
    }
}
