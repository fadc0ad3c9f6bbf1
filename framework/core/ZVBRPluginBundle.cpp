/*
 * Chooses the bundle the plug-in reads resources and strings from: an explicitly set bundle wins,
 * then the folder of the loaded library when it ends in ".daylite-plugin", then the main bundle.
 * Localization uses an installed handler, else that bundle's "Localizable" table with the key as
 * default.
 */
#include "ZVBRPluginBundle.h"

#include "Bundle.h"

#include <QDir>
#include <QFileInfo>
#include <dlfcn.h>

namespace {

std::shared_ptr<const Bundle> &explicitBundle()
{
    static std::shared_ptr<const Bundle> bundle;
    return bundle;
}

std::function<QString(const QString &)> &localizeHandler()
{
    static std::function<QString(const QString &)> handler;
    return handler;
}

// The folder of the library this code was loaded from, when it is a plug-in bundle.
const Bundle *loadedBundle()
{
    // Computed once per process on first call; setting an explicit bundle later never changes it.
    static const std::unique_ptr<const Bundle> bundle = []() -> std::unique_ptr<const Bundle> {
        Dl_info info{};
        // dladdr on a function of this library gives the file it was loaded from; a failure yields
        // null, so the main bundle is used.
        if (dladdr(reinterpret_cast<void *>(&zvbrPluginBundle), &info) == 0 || !info.dli_fname)
            return nullptr;
        const QString folder = QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
        if (!folder.endsWith(QStringLiteral(".daylite-plugin")))
            return nullptr;
        return std::make_unique<Bundle>(folder);
    }();
    return bundle.get();
}

} // namespace

const Bundle *zvbrPluginBundle()
{
    if (explicitBundle())
        return explicitBundle().get();
    if (const Bundle *bundle = loadedBundle())
        return bundle;
    return Bundle::mainBundle();
}

const Bundle *zvbrSetPluginBundle(std::shared_ptr<const Bundle> bundle)
{
    explicitBundle() = std::move(bundle);
    return zvbrPluginBundle();
}

const Bundle *zvbrSetPluginBundlePath(const QString &path)
{
    // An empty path clears the explicit bundle, falling back to the loaded or main bundle.
    return zvbrSetPluginBundle(path.isEmpty() ? nullptr : std::make_shared<const Bundle>(path));
}

QString zvbrProductName()
{
    return QStringLiteral("Vendamo");
}

QString zvbrLocalizeString(const QString &key)
{
    if (localizeHandler())
        return localizeHandler()(key);
    return zvbrPluginBundle()->localizedString(key, key, QStringLiteral("Localizable"));
}

void zvbrSetLocalizeStringHandler(std::function<QString(const QString &)> handler)
{
    localizeHandler() = std::move(handler);
}
