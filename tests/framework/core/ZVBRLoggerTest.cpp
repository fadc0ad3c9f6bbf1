/*
 * Tests of a logger that appends time-stamped lines to a file named after it in a Logs folder
 * under the user's state directory, and can also echo them to the system log. The fixture points
 * XDG_STATE_HOME at a temporary folder before each test and restores it afterwards. A fake clock
 * fixes the time stamps, so expected lines can be built with the same format. Further tests cover
 * the printf-like formatter, the conversion of method signatures into formats, the process-wide
 * default logger, and what happens when a write hits a file-size limit or a full disk.
 */
#include "ChildProcess.h"
#include "Decimal.h"
#include "FakeClock.h"
#include "FullDisk.h"
#include "SafeSave.h"
#include "TestSupport.h"
#include "ZVBRLogger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

// Log files of the test go to a private folder: the state home points into it.
class LoggerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Both the value and whether the variable was set at all are kept, so TearDown can tell an
        // empty variable from an absent one.
        m_previous = qgetenv("XDG_STATE_HOME");
        m_hadPrevious = qEnvironmentVariableIsSet("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", m_dir.path().toUtf8());
    }
    void TearDown() override
    {
        if (m_hadPrevious)
            qputenv("XDG_STATE_HOME", m_previous);
        else
            qunsetenv("XDG_STATE_HOME");
    }
    QString stateHome() const { return m_dir.path(); }
    // Returns no lines when the file cannot be opened, so a missing log reads as empty; blank
    // lines are dropped.
    static QStringList linesOf(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    static QString stamp(const QDateTime &time)
    {
        // Gives 23 characters including milliseconds, in local time, matching the stamp the logger
        // writes.
        return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    }

    // Controls what the logger sees as the current time; each test advances it by hand.
    FakeClock clock;

private:
    // Removed with the fixture, together with every log file a test wrote into it.
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

} // namespace

TEST_F(LoggerTest, WritesTimestampedLinesToTheNamedFileInTheLogsFolder)
{
    ZVBRLogger logger(QStringLiteral("Job"));
    EXPECT_EQ(logger.fileName(), QStringLiteral("Job"));
    EXPECT_TRUE(logger.logFile().startsWith(stateHome()));
    EXPECT_TRUE(logger.logFile().endsWith(QStringLiteral("/Logs/Job.log"))) << logger.logFile().toStdString();

    const QDateTime first = clock.now();
    logger.logString(QStringLiteral("started"));
    clock.advance(250);
    logger.logString(QStringLiteral("grüße, done"));

    const QStringList lines = linesOf(logger.logFile());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0), stamp(first) + QStringLiteral(" started"));
    EXPECT_EQ(lines.at(1), stamp(first.addMSecs(250)) + QStringLiteral(" grüße, done"));
    // The first 23 characters are the whole stamp, so two stamps 250 ms apart differ even within
    // one second.
    EXPECT_NE(lines.at(0).left(23), lines.at(1).left(23)) << "same second, distinct milliseconds";
}

TEST_F(LoggerTest, FileNameAndCreationDate)
{
    ZVBRLogger named(QStringLiteral("Job"), QStringLiteral("nightly"));
    EXPECT_TRUE(named.logFile().endsWith(QStringLiteral("/Logs/nightly.log")));

    ZVBRLogger dated(QStringLiteral("Job"), QString(), true);
    // The file name is the logger name followed by its creation time, with hyphens rather than
    // colons in the time part.
    const QString expected = QStringLiteral("Job") + clock.now().toLocalTime().toString(QStringLiteral("_yyyy-MM-dd_HH-mm-ss"));
    EXPECT_EQ(dated.fileName(), expected);
    EXPECT_TRUE(dated.logFile().endsWith(QStringLiteral("/Logs/") + expected + QStringLiteral(".log")));
}

TEST_F(LoggerTest, AppendsToAnExistingFileAndClearEmptiesIt)
{
    {
        ZVBRLogger earlier(QStringLiteral("Job"));
        earlier.logString(QStringLiteral("from an earlier run"));
    }
    ZVBRLogger logger(QStringLiteral("Job"));
    logger.logString(QStringLiteral("second"));
    ASSERT_EQ(linesOf(logger.logFile()).size(), 2);

    logger.clear();
    EXPECT_TRUE(linesOf(logger.logFile()).isEmpty());
    logger.logString(QStringLiteral("fresh"));
    const QStringList lines = linesOf(logger.logFile());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.at(0).endsWith(QStringLiteral(" fresh")));
}

TEST_F(LoggerTest, EchoesToTheSystemLogWithTheLoggerName)
{
    ZVBRLogger logger(QStringLiteral("Job"));
    TestSupport::CapturedLog log;
    logger.logString(QStringLiteral("quiet"));
    // Without the echo flag, nothing reaches the system log.
    EXPECT_TRUE(log.lines.isEmpty());
    logger.setAlsoLogToStdOut(true);
    logger.logString(QStringLiteral("loud"));
    ASSERT_EQ(log.lines.size(), 1);
    // The echoed line ends with the logger name and the message after a '> ' marker.
    EXPECT_TRUE(log.lines.at(0).endsWith(QStringLiteral("> Job: loud"))) << log.lines.at(0).toStdString();
}

TEST_F(LoggerTest, AFolderThatCannotBeMadeDisablesTheFileQuietly)
{
    QFile blocker(QDir(stateHome()).filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A plain file stands where the state home should be a folder, so no Logs folder can be made
    // under it.
    qputenv("XDG_STATE_HOME", blocker.fileName().toUtf8());

    ZVBRLogger logger(QStringLiteral("Job"));
    TestSupport::CapturedLog log;
    logger.logString(QStringLiteral("nowhere"));
    logger.clear();
    EXPECT_FALSE(QFile::exists(logger.logFile()));
    // Neither logging nor clearing creates the file or writes to the system log.
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(LoggerTest, FormatsAndFunctionCalls)
{
    ZVBRLogger logger(QStringLiteral("Job"));
    // %@ takes the string, %d takes 7, %.2f gives 12.50 and %% gives a single percent sign.
    logger.logFormat(QStringLiteral("%@ of %d at %.2f%%"), {QStringLiteral("3 items"), 7, 12.5});
    logger.logUTF8String("caf\xc3\xa9");
    // Each colon-ended part of the signature is followed by the next argument, so 3 lands after
    // runWithCount: and x after name:.
    logger.logFunc("-[ZVBRJob runWithCount:name:]", {3, QStringLiteral("x")});
    const QStringList lines = linesOf(logger.logFile());
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.at(0).endsWith(QStringLiteral(" 3 items of 7 at 12.50%")));
    EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral(" café")));
    EXPECT_TRUE(lines.at(2).endsWith(QStringLiteral(" -[ZVBRJob runWithCount:3 name:x]")));
}

TEST(ZVBRLoggerFormat, FunctionSignatures)
{
    const struct
    {
        const char *signature;
        const char *format;
    } cases[] = {
        {"-[ZVBRJob runWithCount:name:]", "-[ZVBRJob runWithCount:%@ name:%@]"},
        {"+[ZVBRJob jobWithName:]", "+[ZVBRJob jobWithName:%@]"},
        {"-[ZVBRJob run]", "-[ZVBRJob run]"},          // no argument: nothing removed
        {"-[ZVBRJob rate%:]", "-[ZVBRJob rate%%:%@]"}, // a percent sign stays text
        {"setName:", "setName:%@"},                    // no closing bracket
    };
    // Each argument slot becomes a %@ after its colon, and a percent sign already in the name is
    // doubled so the format prints it as text.
    for (const auto &c : cases)
        EXPECT_EQ(ZVBRLogger::formatForFunctionSignature(QString::fromLatin1(c.signature)),
                  QString::fromLatin1(c.format))
            << c.signature;
}

TEST(ZVBRLoggerFormat, Conversions)
{
    const struct
    {
        const char *format;
        QVariantList arguments;
        const char *expected;
    } cases[] = {
        {"%@ and %@", {QStringLiteral("a"), 5}, "a and 5"},
        {"%@", {QVariant::fromValue(Decimal::fromString(QStringLiteral("12.25")).value())}, "12.25"},
        {"%@", {QVariant()}, "(null)"},
        {"%ld/%lld/%i/%u", {1, -2, 3, 4}, "1/-2/3/4"},
        {"%5d|%-3d|%03d", {42, 7, 5}, "   42|7  |005"},
        {"%x %.1f %s", {255, 2.5, QStringLiteral("t")}, "ff 2.5 t"},
        {"100%%", {}, "100%"},
        {"%@ %@", {QStringLiteral("only")}, "only (null)"},
        {"%k stays", {}, "%k stays"},
        {"ends with %", {}, "ends with %"},
    };
    // A missing argument prints (null), while an unknown conversion or a lone % at the end is
    // copied as text.
    for (const auto &c : cases)
        EXPECT_EQ(ZVBRLogger::stringWithFormat(QString::fromLatin1(c.format), c.arguments),
                  QString::fromLatin1(c.expected))
            << c.format;
}

TEST(ZVBRLoggerDefault, IsProcessWide)
{
    // Relies on no earlier test leaving a default logger set; this test clears it again at the
    // end.
    EXPECT_EQ(ZVBRLogger::defaultLogger(), nullptr);
    auto logger = std::make_shared<ZVBRLogger>(QStringLiteral("Default"));
    ZVBRLogger::setDefaultLogger(logger);
    EXPECT_EQ(ZVBRLogger::defaultLogger(), logger);
    ZVBRLogger::setDefaultLogger(nullptr);
    EXPECT_EQ(ZVBRLogger::defaultLogger(), nullptr);
}

// The program under a file-size limit (a quota, `ulimit -f`): a line that would pass the
// limit is not written, the file keeps its earlier lines whole, the system log says why and
// the program goes on, where the system would otherwise have ended it.
TEST_F(LoggerTest, ALinePastTheFileSizeLimitFailsAndTheProgramGoesOn)
{
    if (!ChildProcess::isChild()) {
        // In the parent, the work below runs in a child process started through ChildProcess::run,
        // and only how the child ended is judged. This way the lowered limit never applies to the
        // test runner itself.
        const ChildProcess::Outcome outcome = ChildProcess::run(QStringLiteral("limited"));
        EXPECT_FALSE(outcome.crashed) << "the program was ended by the file-size limit";
        EXPECT_EQ(outcome.exitCode, 0);
        return;
    }
    // Going past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process, so this call
    // must come before any limit is set.
    SafeSave::letWritesPastTheSizeLimitFail(); // as the program starts
    ZVBRLogger logger(QStringLiteral("Job"));
    logger.logString(QStringLiteral("first"));
    const qint64 size = QFileInfo(logger.logFile()).size();
    ASSERT_GT(size, 0);
    rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // Leaves room for 40 more bytes, far less than the next line with its stamp and 200 x
    // characters.
    limit.rlim_cur = rlim_t(size + 40);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);

    TestSupport::CapturedLog log;
    logger.logString(QStringLiteral("second, far too long for what is left: ") + QString(200, u'x'));
    // The file holds only the complete first line, so no part of the second line was written.
    EXPECT_EQ(linesOf(logger.logFile()), QStringList{stamp(clock.now()) + QStringLiteral(" first")});
    ASSERT_EQ(log.lines.size(), 1);
    // The single system-log line reports the failed write.
    EXPECT_TRUE(log.lines.at(0).contains(QStringLiteral("caught exception: "))) << log.lines.at(0).toStdString();
}

// On a disk that fills up (not only a size limit: a write runs out of room part way): a line
// that finds no room is left out whole, the file keeps its earlier lines, the system log says
// why, the program goes on, and once there is room again the next line goes in as before.
TEST_F(LoggerTest, ALineOnAFullDiskIsLeftOutAndTheNextGoesInOnceThereIsRoom)
{
    // A 64 KiB disk is used; where it cannot be mounted, the test is skipped with the reason
    // given.
    FullDisk disk(64 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << disk.reason().toStdString();
    // The logger is made after this, so its Logs folder lands on the small disk.
    qputenv("XDG_STATE_HOME", disk.path().toUtf8());
    ZVBRLogger logger(QStringLiteral("Job"));
    logger.logString(QStringLiteral("first"));
    const QString first = stamp(clock.now()) + QStringLiteral(" first");
    ASSERT_EQ(linesOf(logger.logFile()), QStringList{first});
    ASSERT_TRUE(disk.fill());

    // Longer than a page of the disk: part of it would fit in the room the first line's page has.
    const QString longLine = QStringLiteral("Εγγραφή 漢字 ") + QString(6000, u'x');
    {
        TestSupport::CapturedLog log;
        // Three tries on the full disk: each is refused and reported, and none adds a line.
        for (int i = 0; i < 3; ++i)
            logger.logString(longLine);
        EXPECT_EQ(linesOf(logger.logFile()), QStringList{first});
        ASSERT_EQ(log.lines.size(), 3);
        EXPECT_TRUE(log.lines.at(0).contains(QStringLiteral("caught exception: "))) << log.lines.at(0).toStdString();
    }

    disk.release();
    // Moves the clock on so the line written after the release carries its own stamp, distinct
    // from the first.
    clock.advance(1500);
    logger.logString(longLine);
    // The whole long line arrives after the release, with nothing left over from the failed tries.
    EXPECT_EQ(linesOf(logger.logFile()), (QStringList{first, stamp(clock.now()) + QLatin1Char(' ') + longLine}));
}
