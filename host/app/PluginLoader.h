#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class Bundle;
class DLPlugin;
class QLibrary;
class QObject;

// Finds "*.daylite-plugin" bundles in the plug-ins folders, loads each library, lets it
// register its classes and creates its principal class by name. A missing or broken
// bundle is logged and skipped; the host starts without it.
class PluginLoader
{
public:
    // The exported function every bundle library provides to register its classes.
    static constexpr const char *RegisterClassesSymbol = "DLPluginRegisterClasses";
    static constexpr const char *BundleExtension = ".daylite-plugin";

    struct LoadedPlugin
    {
        QString bundlePath;
        QString principalClassName;
        std::shared_ptr<Bundle> bundle;
        DLPlugin *principal = nullptr; // owned by the loader
    };

    PluginLoader();
    ~PluginLoader();

    // The folder beside the program ("PlugIns") and the user's data folder ("Plugins").
    static QStringList defaultPluginFolders();

    // Loads every bundle in the folders, in name order; returns how many loaded.
    int loadPluginsFromFolders(const QStringList &folders);
    // Loads one bundle; false (and a log line) when it cannot.
    bool loadBundle(const QString &bundlePath, QString *error = nullptr);

    const std::vector<LoadedPlugin> &plugins() const { return m_plugins; }
    DLPlugin *pluginWithClassName(const QString &className) const;

    // The shared instance of a plug-in class, as sibling plug-ins find each other by class
    // name: the principal object of a loaded bundle with that class name, else one instance
    // made through the class registry and kept for the life of the process (tests register
    // stand-ins that way); nullptr when the class registry does not know the name.
    static QObject *sharedPluginInstance(const QString &className);

private:
    std::vector<LoadedPlugin> m_plugins;
    std::vector<std::unique_ptr<QLibrary>> m_libraries;
};
