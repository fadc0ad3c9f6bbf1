#include "HostApplication.h"
#include "Logging.h"
#include "MemoryAllocator.h"
#include "WebView.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

int main(int argc, char *argv[])
{
    MemoryAllocator::startWithSettings(argv);
    // Report pages link to these; the web engine must know them before the application.
    WebView::registerURLSchemes({QStringLiteral("zvwreport"), QStringLiteral("daylite")});
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vendamo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vendamo"));
    QApplication::setOrganizationName(QStringLiteral("vendamo"));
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

    HostApplication::Options options;
    options.databaseLocation = HostApplication::chooseDatabaseLocation(
        parser.value(database), qEnvironmentVariable("VENDAMO_DATABASE"), QString());
    options.warmUpWebEngine = true;
    HostApplication host(options);
    host.start();
    return app.exec();
}
