/*
 * Lets one test run itself as several processes that share a database, and gives each user process
 * its side. run() starts the test program once per user with only the current test selected. It
 * passes each user's number, the store, the arguments, a shared temporary folder and the user
 * count through environment variables, which the helpers read back in the child. Users keep in
 * step through empty marker files in that folder: meet() waits until every user has left a file
 * for a step, and markDone()/waitUntilDone() pass a step from one user to the next. UserSession
 * signs a user in over a context of its own, and SharedDatabaseFixture sets up only in the parent.
 */
#include "UserProcesses.h"

#include "AlertsShown.h"
#include "DLPObjectContext.h"
#include "GWUser.h"
#include "ProductTestSupport.h"
#include "TestDeadline.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The variables by which run() tells each child its part; a process is a user exactly when the
// first one is set.
const char *const UserVariable = "VENDAMO_TEST_USER";
const char *const StoreVariable = "VENDAMO_TEST_USER_STORE";
const char *const ArgumentsVariable = "VENDAMO_TEST_USER_ARGUMENTS";
const char *const RoundsVariable = "VENDAMO_TEST_ROUNDS";
const char *const StartVariable = "VENDAMO_TEST_USER_START";
const char *const CountVariable = "VENDAMO_TEST_USER_COUNT";

} // namespace

namespace UserProcesses {

bool isUser()
{
    return !qEnvironmentVariableIsEmpty(UserVariable);
}

int userIndex()
{
    bool ok = false;
    const int index = qEnvironmentVariableIntValue(UserVariable, &ok);
    // The environment holds 1 … count, so user 1 gets index 0; an unset or non-numeric value gives
    // -1.
    return ok && isUser() ? index - 1 : -1;
}

QString storeUrl()
{
    return qEnvironmentVariable(StoreVariable);
}

QStringList arguments()
{
    const QString text = qEnvironmentVariable(ArgumentsVariable);
    // run() joined the arguments with commas, so an argument that contains a comma comes back
    // split; an empty variable gives no arguments rather than one empty argument.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char(','));
}

bool meet(const QString &step)
{
    const QString folder = qEnvironmentVariable(StartVariable);
    const int count = qEnvironmentVariableIntValue(CountVariable);
    // Outside a run, or with a single user, there is no one to wait for.
    if (folder.isEmpty() || count <= 1)
        return true;
    const QString prefix = step + QLatin1Char('-');
    // Each user leaves "<step>-user-<index>" and counts the files matching "<step>-user-*". With
    // three users meeting at "start", the wait ends once start-user-0, start-user-1 and
    // start-user-2 all exist.
    QFile mark(QDir(folder).filePath(prefix + QStringLiteral("user-%1").arg(userIndex())));
    if (!mark.open(QIODevice::WriteOnly))
        return false;
    mark.close();
    const QStringList marks{prefix + QStringLiteral("user-*")};
    QDeadlineTimer deadline(TestDeadline::EventMs);
    // Polls every 2 ms until the deadline. The marks stay in the folder, so meeting again under a
    // step name already met returns at once.
    while (QDir(folder).entryList(marks, QDir::Files).size() < count) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(2);
    }
    return true;
}

bool markDone(const QString &step)
{
    const QString folder = qEnvironmentVariable(StartVariable);
    if (folder.isEmpty())
        return true;
    // The mark names no user, so any user that takes the step releases every user waiting for it.
    QFile mark(QDir(folder).filePath(QStringLiteral("done-") + step));
    if (!mark.open(QIODevice::WriteOnly))
        return false;
    mark.close();
    return true;
}

bool waitUntilDone(const QString &step)
{
    const QString folder = qEnvironmentVariable(StartVariable);
    if (folder.isEmpty())
        return true;
    const QString path = QDir(folder).filePath(QStringLiteral("done-") + step);
    QDeadlineTimer deadline(TestDeadline::EventMs);
    while (!QFile::exists(path)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(2);
    }
    return true;
}

bool waitForAllUsers()
{
    return meet(QStringLiteral("start"));
}

int rounds(int usual)
{
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue(RoundsVariable, &ok);
    // A zero, negative or unreadable value falls back to `usual`.
    return ok && asked > 0 ? asked : usual;
}

Outcome run(int count, const QString &storeUrl, const QStringList &arguments, const QProcessEnvironment &extra)
{
    const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromUtf8(test->test_suite_name()),
                                                                       QString::fromUtf8(test->name()));
    // Where the users meet before they start (see waitForAllUsers).
    QTemporaryDir start;
    std::vector<std::unique_ptr<QProcess>> users;
    for (int i = 0; i < count; ++i) {
        auto process = std::make_unique<QProcess>();
        // Each child starts from this process's environment, so settings such as the rounds reach
        // the users too; `extra` is applied last and can override any of the run's own variables.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(UserVariable), QString::number(i + 1));
        environment.insert(QString::fromLatin1(StoreVariable), storeUrl);
        environment.insert(QString::fromLatin1(ArgumentsVariable), arguments.join(QLatin1Char(',')));
        environment.insert(QString::fromLatin1(StartVariable), start.path());
        environment.insert(QString::fromLatin1(CountVariable), QString::number(count));
        // A user works on the test's database, never on one of its own.
        environment.remove(QStringLiteral("VENDAMO_TEST_DATABASE_URL"));
        for (const QString &key : extra.keys())
            environment.insert(key, extra.value(key));
        process->setProcessEnvironment(environment);
        // Forwarded, never piped: a user blocked on a full pipe while holding a lock would
        // hold up the others.
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(QCoreApplication::applicationFilePath(), {filter});
        users.push_back(std::move(process));
    }
    Outcome outcome;
    for (auto &process : users) {
        // Fifty rounds of rendering PDFs take a user several minutes; one that is still
        // going after twice a process's deadline is stuck.
        if (!process->waitForFinished(2 * TestDeadline::ProcessMs))
            process->kill();
        // After a kill, this second wait makes the exit status read next the final one.
        process->waitForFinished();
        if (process->exitStatus() == QProcess::CrashExit)
            ++outcome.killed;
        // A crashed or killed user counts as both killed and failed. ADD_FAILURE is raised here
        // only for a normal exit with a non-zero code; a crash shows only in the returned counts.
        if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0) {
            ++outcome.failed;
            if (process->exitStatus() == QProcess::NormalExit)
                ADD_FAILURE() << "a user process failed (its output is above)";
        }
    }
    return outcome;
}

} // namespace UserProcesses

UserSession::UserSession()
    : m_plugin(makePlugin())
{
    // The locale is set here because SharedDatabaseFixture::SetUp does nothing in a user process.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::Australia));
    QString error;
    m_context = DLPObjectContext::open(UserProcesses::storeUrl(), &error);
    if (!m_context) {
        ADD_FAILURE() << "the user cannot open the database: " << error.toStdString();
        return;
    }
    // Signs in as the first user the database lists; with no users, the context is left without
    // one.
    const auto users = m_context->objects<GWUser>(QStringLiteral("User"));
    if (!users.isEmpty())
        m_context->setUser(users.first());
    m_plugin->setObjectContext(m_context.get());
    // Alerts raised from here on come to runAlert until the destructor puts the previous handler
    // back.
    m_previous = Interaction::setCurrent(this);
    // Signing in takes longer than a user's work: without meeting first, the users would
    // take turns instead of working at the same moment.
    if (!UserProcesses::waitForAllUsers())
        ADD_FAILURE() << "the other users never came";
}

UserSession::~UserSession()
{
    // Only a session that opened its context replaced the current interaction, so only such a
    // session restores the previous one.
    if (m_context)
        Interaction::setCurrent(m_previous);
    m_plugin->setObjectContext(nullptr);
    m_plugin.reset();
    m_context.reset();
}

int UserSession::alertsContaining(const QString &text) const
{
    int count = 0;
    for (const QString &alert : m_alerts) {
        if (alert.contains(text))
            ++count;
    }
    return count;
}

Interaction::AlertAnswer UserSession::runAlert(const Alert &alert)
{
    AlertsShown::note();
    // Message and informative text are joined by a newline, so alertsContaining matches text in
    // either part.
    m_alerts.append(alert.messageText + QLatin1Char('\n') + alert.informativeText);
    // The default button, with the accessory left as it was shown.
    AlertAnswer answer;
    answer.button = FirstButton;
    answer.text = alert.accessory.initialText;
    if (!alert.accessory.popUpTitles.isEmpty())
        answer.popUpIndex = alert.accessory.initialIndex;
    return answer;
}

void SharedDatabaseFixture::SetUp()
{
    // A user process makes no database here: it opens its own context through UserSession, and
    // TearDown skips as well.
    if (UserProcesses::isUser())
        return;
    m_savedLocale = QLocale();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::Australia));
    // The sample is kept in a file so that the users' separate processes can open the same store.
    db = std::make_unique<TestDatabase>(TestDatabase::Contents::Sample, TestDatabase::Storage::File);
    plugin = makePlugin();
    plugin->setObjectContext(&db->context());
}

void SharedDatabaseFixture::TearDown()
{
    if (UserProcesses::isUser())
        return;
    plugin->setObjectContext(nullptr);
    plugin.reset();
    db.reset();
    QLocale::setDefault(m_savedLocale);
}

bool SharedDatabaseFixture::save()
{
    QString error;
    const bool saved = db->context().saveChanges(&error);
    EXPECT_TRUE(saved) << error.toStdString();
    return saved;
}
