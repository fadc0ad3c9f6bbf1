#include "ZVBRClassRegistration.h"

#include "ClassRegistry.h"
#include "GWProductService+ZVBR.h"
#include "ZVBRPlaceholderView.h"
#include "ZVBREditorScreens.h"
#include "ZVBRPluginBundle.h"
#include "ZVBRProductScreens.h"
#include "ZVBRTabsScreens.h"
#include "ZVBRTimeAndBudgetServiceMappingPreferenceViewController.h"
#include "ZVDayliteBidrell.h"

namespace {
QString &bundlePathStorage()
{
    static QString path;
    return path;
}
} // namespace

void zvbrRegisterClasses(const QString &bundlePath)
{
    bundlePathStorage() = bundlePath;
    if (!bundlePath.isEmpty())
        zvbrSetPluginBundlePath(bundlePath);
    ClassRegistry &registry = ClassRegistry::shared();
    REGISTER_CLASS_NAMED(ZVDayliteBidrell, "ZVDayliteBidrell");
    REGISTER_CLASS_NAMED(ZVBRGeneralPreference, "ZVBRGeneralPreference");
    zvbrRegisterProductServiceKeys();
    zvbrInstallEditorScreens();
    zvbrInstallProductScreens();
    zvbrInstallTabsScreens();
    // Preference panels are made by class name when their item is chosen.
    REGISTER_CLASS_NAMED(ZVBRTimeAndBudgetServiceMappingPreferenceViewController,
                         "ZVBRTimeAndBudgetServiceMappingPreferenceViewController");
    // Screens still to be built show their title until their own classes replace these.
    for (const auto &item : ZVDayliteBidrell::sidebarItems()) {
        const QString title = item.title;
        registry.registerClass(item.viewClassName, [title]() -> QObject * { return new ZVBRPlaceholderView(title); });
    }
    registry.registerClass(QString::fromLatin1(ZVDayliteBidrell::ObjectTabViewClass),
                           []() -> QObject * { return new ZVBRPlaceholderView(QStringLiteral("Vendamo")); });
}

QString zvbrBundlePath()
{
    return bundlePathStorage();
}
