#include "Logging.h"
#include "PluginLoader.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vendamo"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vendamo"));
    QApplication::setOrganizationName(QStringLiteral("vendamo"));

    PluginLoader loader;
    const int loaded = loader.loadPluginsFromFolders(PluginLoader::defaultPluginFolders());
    HLOG(QStringLiteral("%1 plug-in(s) loaded").arg(loaded));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vendamo"));
    window.resize(1100, 720);
    window.show();
    return app.exec();
}
