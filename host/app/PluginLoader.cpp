#include "PluginLoader.h"

#include "Bundle.h"
#include "ClassRegistry.h"
#include "DLPlugin.h"
#include "Logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QStandardPaths>

namespace {
std::vector<PluginLoader *> &liveLoaders()
{
    static std::vector<PluginLoader *> loaders;
    return loaders;
}
} // namespace

PluginLoader::PluginLoader()
{
    liveLoaders().push_back(this);
}

PluginLoader::~PluginLoader()
{
    std::erase(liveLoaders(), this);
    // Principal classes go before their libraries are unloaded (libraries stay mapped:
    // Qt keeps them loaded for the life of the process, which static data relies on).
    for (auto &plugin : m_plugins)
        delete plugin.principal;
    m_plugins.clear();
}

QStringList PluginLoader::defaultPluginFolders()
{
    QStringList folders;
    folders << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("PlugIns"));
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty())
        folders << QDir(data).filePath(QStringLiteral("vendamo/Plugins"));
    return folders;
}

int PluginLoader::loadPluginsFromFolders(const QStringList &folders)
{
    int loaded = 0;
    for (const QString &folder : folders) {
        QDir dir(folder);
        if (!dir.exists())
            continue;
        const QStringList entries = dir.entryList({QStringLiteral("*") + BundleExtension},
                                                  QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &entry : entries) {
            if (loadBundle(dir.filePath(entry)))
                ++loaded;
        }
    }
    return loaded;
}

bool PluginLoader::loadBundle(const QString &bundlePath, QString *error)
{
    auto fail = [&](const QString &message) {
        const QString text = QStringLiteral("skipping plug-in %1: %2").arg(bundlePath, message);
        HLOG(text);
        if (error)
            *error = text;
        return false;
    };

    auto bundle = std::make_shared<Bundle>(bundlePath);
    const QVariantMap info = bundle->infoDictionary();
    if (info.isEmpty())
        return fail(QStringLiteral("no readable Info.plist"));
    const QString principalName = info.value(QStringLiteral("NSPrincipalClass")).toString();
    if (principalName.isEmpty())
        return fail(QStringLiteral("Info.plist names no NSPrincipalClass"));
    const QString executable = bundle->executablePath();
    if (executable.isEmpty() || !QFileInfo::exists(executable))
        return fail(QStringLiteral("library \"%1\" not found").arg(executable));

    auto library = std::make_unique<QLibrary>(executable);
    library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library->load())
        return fail(library->errorString());
    using RegisterFunction = void (*)(const char *bundlePath);
    auto registerClasses = reinterpret_cast<RegisterFunction>(library->resolve(RegisterClassesSymbol));
    if (!registerClasses)
        return fail(QStringLiteral("the library exports no %1").arg(QLatin1String(RegisterClassesSymbol)));
    registerClasses(bundlePath.toUtf8().constData());

    DLPlugin *principal = ClassRegistry::shared().create<DLPlugin>(principalName);
    if (!principal)
        return fail(QStringLiteral("principal class \"%1\" could not be created").arg(principalName));

    m_libraries.push_back(std::move(library));
    m_plugins.push_back(LoadedPlugin{bundlePath, principalName, bundle, principal});
    principal->pluginDidLoad();
    return true;
}

DLPlugin *PluginLoader::pluginWithClassName(const QString &className) const
{
    for (const auto &plugin : m_plugins) {
        if (plugin.principalClassName == className)
            return plugin.principal;
    }
    return nullptr;
}

QObject *PluginLoader::sharedPluginInstance(const QString &className)
{
    for (PluginLoader *loader : liveLoaders()) {
        if (DLPlugin *plugin = loader->pluginWithClassName(className))
            return plugin;
    }
    static QHash<QString, QObject *> madeByName;
    if (QObject *made = madeByName.value(className))
        return made;
    QObject *made = ClassRegistry::shared().createInstance(className);
    if (made) {
        if (QCoreApplication::instance())
            made->setParent(QCoreApplication::instance());
        madeByName.insert(className, made);
        QObject::connect(made, &QObject::destroyed, [className] { madeByName.remove(className); });
    }
    return made;
}
