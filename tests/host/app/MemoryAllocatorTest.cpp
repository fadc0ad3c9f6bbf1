#include "MemoryAllocator.h"
#include "TestDeadline.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

struct TunablesCase
{
    const char *name;
    const char *current;
    bool secure;
    std::optional<std::string> expected;
};

// The probe's "key=value" lines.
QMap<QString, QString> probeLines(const QByteArray &output)
{
    QMap<QString, QString> lines;
    for (const QByteArray &line : output.split('\n')) {
        const int equals = line.indexOf('=');
        if (equals > 0)
            lines.insert(QString::fromUtf8(line.left(equals)), QString::fromUtf8(line.mid(equals + 1)));
    }
    return lines;
}

} // namespace

TEST(MemoryAllocator, SettingsAreAddedOnceAndLeaveTheUsersOwn)
{
    const std::string settings = MemoryAllocator::Settings;
    const TunablesCase cases[] = {
        {"unset", nullptr, false, settings},
        {"empty", "", false, settings},
        {"another setting of the user's", "glibc.malloc.check=3", false, "glibc.malloc.check=3:" + settings},
        {"started with them already", settings.c_str(), false, std::nullopt},
        {"the user's own huge pages", "glibc.malloc.hugetlb=0", false, std::nullopt},
        {"raised rights: the environment is not read", nullptr, true, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MemoryAllocator::tunablesToStartWith(c.current, c.secure), c.expected);
    }
}

// A program that starts as the program does starts once more, with its arguments, and its
// worker thread's small allocations land in memory given huge pages.
TEST(MemoryAllocator, TheProgramStartsAgainOnceWithTheSettings)
{
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("GLIBC_TUNABLES"));
    environment.remove(QStringLiteral("ALLOCATOR_PROBE_STARTS"));
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(HOSTAPP_ALLOCATOR_PROBE), {QStringLiteral("--one"), QStringLiteral("two words")});
    ASSERT_TRUE(probe.waitForFinished(TestDeadline::ProcessMs));
    ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    const auto lines = probeLines(probe.readAllStandardOutput());
    EXPECT_EQ(lines.value(QStringLiteral("starts")), QStringLiteral("2"));
    EXPECT_EQ(lines.value(QStringLiteral("tunables")), QString::fromLatin1(MemoryAllocator::Settings));
    EXPECT_EQ(lines.value(QStringLiteral("arguments")), QStringLiteral("--one two words"));
    // Found by its name, as before it started again (the kernel keeps 15 characters of it).
    const QString name = QFileInfo(QStringLiteral(HOSTAPP_ALLOCATOR_PROBE)).fileName();
    EXPECT_EQ(lines.value(QStringLiteral("name")), name.left(15));

    // The C library asks for huge pages only where the kernel gives them on request.
    QFile mode(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!mode.open(QIODevice::ReadOnly) || !mode.readAll().contains("[madvise]"))
        GTEST_SKIP() << "the kernel gives huge pages always or never";
    if (lines.value(QStringLiteral("allocator")) != QStringLiteral("c-library"))
        GTEST_SKIP() << "malloc is not the C library's";
    // "hg": the memory was asked to be given huge pages. A thread's heap of its own is not.
    EXPECT_TRUE(lines.value(QStringLiteral("worker-flags")).split(QLatin1Char(' ')).contains(QStringLiteral("hg")))
        << lines.value(QStringLiteral("worker-flags")).toStdString();
}
