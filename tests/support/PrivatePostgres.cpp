/*
 * Runs the repository's postgres script as a child process for each step of a private server's
 * life: start, pause, resume and stop, all keyed by the folder passed as --dir. The constructor
 * tries new folder names until a start succeeds, and the trimmed standard output of start becomes
 * the URL. The destructor stops the server. Each failed step leaves the script's standard error in
 * m_error.
 */
#include "PrivatePostgres.h"

#include "TestDeadline.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

namespace {

QString script()
{
    return QStringLiteral(VENDAMO_SOURCE_DIR "/scripts/postgres");
}

} // namespace

PrivatePostgres::PrivatePostgres()
{
    // The script derives the port from the folder's name and refuses a port that is taken:
    // another name gives another port.
    static int serial = 0;
    // The loop ends at the first start that prints a URL. After five failed starts m_url stays
    // empty and m_error holds the last failure.
    for (int attempt = 0; attempt < 5 && m_url.isEmpty(); ++attempt) {
        m_dir = QStringLiteral("%1/vendamo-pg-private-%2-%3")
                    .arg(QDir::tempPath())
                    .arg(QCoreApplication::applicationPid())
                    .arg(++serial);
        QString output;
        if (run(QStringLiteral("start"), &output))
            m_url = output.trimmed();
    }
}

PrivatePostgres::~PrivatePostgres()
{
    run(QStringLiteral("stop"));
}

bool PrivatePostgres::pause()
{
    return run(QStringLiteral("pause"));
}

bool PrivatePostgres::resume()
{
    return run(QStringLiteral("resume"));
}

bool PrivatePostgres::run(const QString &command, QString *output)
{
    QProcess process;
    process.start(script(), {command, QStringLiteral("--dir"), m_dir});
    if (!process.waitForFinished(TestDeadline::ProcessMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        m_error = QStringLiteral("scripts/postgres %1 failed: %2").arg(command, QString::fromUtf8(process.readAllStandardError()));
        // Only a timed-out script is still running at this point; it is killed before the call
        // reports failure.
        if (process.state() != QProcess::NotRunning)
            process.kill();
        return false;
    }
    // Output is read only on success; for start, this output is the server's URL.
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return true;
}
