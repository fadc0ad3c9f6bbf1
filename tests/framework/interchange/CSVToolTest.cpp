#include "TestDeadline.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ToolRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

QString toolPath()
{
    const QString build = qEnvironmentVariable("VENDAMO_BUILD_DIR");
    return build.isEmpty() ? QString() : QDir(build).filePath(QStringLiteral("bin/vendamo-csv"));
}

ToolRun runTool(const QStringList &arguments, const QByteArray &input = QByteArray())
{
    QProcess process;
    process.start(toolPath(), arguments);
    EXPECT_TRUE(process.waitForStarted(TestDeadline::EventMs)) << toolPath().toStdString();
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(TestDeadline::ProcessMs));
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

class CSVTool : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (toolPath().isEmpty() || !QFile::exists(toolPath()))
            GTEST_SKIP() << "vendamo-csv is not built";
    }
    QString file(const QByteArray &contents)
    {
        const QString path = m_dir.filePath(QStringLiteral("in.csv"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(contents);
        return path;
    }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(CSVTool, ParsePrintsRecordsAsJSON)
{
    const QString path = file("a;\"b;\"\"c\"\"\"\n\xC3\xA9;\n");
    const ToolRun raw = runTool({"parse", path, "--delimiter", ";", "--json"});
    EXPECT_EQ(raw.exitCode, 0) << raw.err.constData();
    EXPECT_EQ(raw.out, QByteArray("[\"a\",\"\\\"b;\\\"\\\"c\\\"\\\"\\\"\"]\n[\"\xC3\xA9\",\"\"]\n"));
    const ToolRun clean = runTool({"parse", path, "--delimiter", ";", "--json", "--sanitize"});
    EXPECT_EQ(clean.out, QByteArray("[\"a\",\"b;\\\"c\\\"\"]\n[\"\xC3\xA9\",\"\"]\n"));
}

TEST_F(CSVTool, ParseCountsRecordsAndSpeed)
{
    const ToolRun run = runTool({"parse", file("# c\na,b\nc,d\n"), "--comments"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains("records: 2\n")) << run.out.constData();
    EXPECT_TRUE(run.out.contains("fields: 4\n"));
    EXPECT_TRUE(run.out.contains("bytes: 12\n"));
    EXPECT_TRUE(run.out.contains("MB/s: "));
}

TEST_F(CSVTool, ParseErrorsGoToStandardErrorWithTheirPosition)
{
    const ToolRun run = runTool({"parse", file("a,b\n\"c\"d\n")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(
        "Unexpected delimiter. Expected ',' (0x2C), but got 'd' (0x64) (line 2, record 2, field 0, byte 7)"))
        << run.err.constData();

    const ToolRun usage = runTool({"parse", file("a"), "--delimiter", "\""});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_TRUE(usage.err.contains("The field delimiter may not be a double quote"));
    EXPECT_EQ(runTool({"parse", file("a"), "--encoding", "NO-SUCH"}).exitCode, 2);
    EXPECT_EQ(runTool({"parse", m_dir.filePath(QStringLiteral("missing.csv"))}).exitCode, 1);
}

TEST_F(CSVTool, ParseReadsAStrayByteAsAReplacementAndSaysWhere)
{
    const QString path = file("caf\xC3\xA9,1\ncr\xE8me,2\n");
    const ToolRun run = runTool({"parse", path, "--json"});
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(run.out, QByteArray("[\"caf\xC3\xA9\",\"1\"]\n[\"cr\xEF\xBF\xBDme\",\"2\"]\n"));
    EXPECT_TRUE(run.err.contains("bytes that are not UTF-8 read as U+FFFD (1 in all), on lines 2"))
        << run.err.constData();
}

TEST_F(CSVTool, WriteTurnsJSONRowsIntoCSV)
{
    const ToolRun run = runTool({"write", "--bom"}, "[\"a\",\"b,c\"]\n\n[\"say \\\"hi\\\"\"]\n[\"\"]\n");
    EXPECT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(run.out, QByteArray("\xEF\xBB\xBF" "a,\"b,c\"\n\"say \"\"hi\"\"\"\n\"\"\n"));
    const ToolRun tab = runTool({"write", "--delimiter", "\\t"}, "[\"a\",\"b\"]\n");
    EXPECT_EQ(tab.out, QByteArray("a\tb\n"));

    const ToolRun bad = runTool({"write"}, "[\"a\"]\n[1,2]\n");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.err.contains("line 2")) << bad.err.constData();
}
