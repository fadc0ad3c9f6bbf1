#include "DLPRefusedWritePresenter.h"
#include "HostApplication.h"
#include "Logging.h"
#include "MemoryAllocator.h"
#include "SafeSave.h"
#include "SettingsFile.h"
#include "WebEngineSandbox.h"
#include "WebView.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include <cstdio>
#include <cstdlib>

namespace {

bool running = false;

// The web engine ends the program itself when it cannot start (it calls exit): the user
// learns why from the terminal and the log rather than from a window that just goes.
void tellOfUnexpectedEnd()
{
    if (!running)
        return;
    running = false;
    const QString text
        = QStringLiteral("Vendamo ended unexpectedly while it was running, most likely because "
                         "the web engine could not start; the lines before this one say why.");
    std::fprintf(stderr, "%s\n", qPrintable(text));
    HLOG(text);
}

} // namespace

int main(int argc, char *argv[])
{
    MemoryAllocator::startWithSettings(argv);
    SafeSave::letWritesPastTheSizeLimitFail();
    WebEngineSandbox::turnOffWhereItCannotRun();
    // Report pages link to these; the web engine must know them before the application.
    WebView::registerURLSchemes({QStringLiteral("zvwreport"), QStringLiteral("daylite")});
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vendamo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vendamo"));
    QApplication::setOrganizationName(QStringLiteral("vendamo"));
    SettingsFile::install();
    // The settings of an earlier version, in Qt's INI file, come over once.
    SettingsFile::carryOverEarlierFile();
    QApplication::setApplicationVersion(QStringLiteral(VENDAMO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("vendamo"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/vendamo/icons/vendamo.svg")));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Vendamo: sales documents, products and stock for a CRM."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption database(
        {QStringLiteral("d"), QStringLiteral("database")},
        QStringLiteral("The database to open: an SQLite file, or postgresql://user:password@host:port/name. "
                       "Default: $VENDAMO_DATABASE, else the database in the user's data folder."),
        QStringLiteral("URL"));
    parser.addOption(database);
    parser.process(app);

    // Every write the database refuses is told through this one, once per user action.
    DLPRefusedWritePresenter refusedWrites;
    DLPRefusedWritePresenter::install(&refusedWrites);

    HostApplication::Options options;
    options.databaseLocation = HostApplication::chooseDatabaseLocation(
        parser.value(database), qEnvironmentVariable("VENDAMO_DATABASE"), QString());
    options.warmUpWebEngine = true;
    HostApplication host(options);
    host.start();
    std::atexit(tellOfUnexpectedEnd);
    running = true;
    const int status = app.exec();
    running = false;
    return status;
}
