#include "FakeSiblingPlugins.h"

#include "ClassRegistry.h"
#include "Decimal.h"

#include <QFileInfo>
#include <QPixmap>
#include <QPointer>

QIcon FakeFullConnector::accountingSystemIcon() const
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::darkGreen);
    return QIcon(pixmap);
}

QVariant FakeRightsUsagePlugin::baseUsageRateTotalForEstimate(KeyValueCodingPtr estimate)
{
    record("baseUsageRateTotalForEstimate", estimate);
    return QVariant::fromValue(*Decimal::fromString(u"12.5"));
}

// Each bundle is named after the one class it brings ("ZVSaasuConnector.daylite-plugin"), so
// a test installs exactly the siblings it wants from this one library.
extern "C" __attribute__((visibility("default"))) void DLPluginRegisterClasses(const char *bundlePath)
{
    const QString name = QFileInfo(QString::fromUtf8(bundlePath)).completeBaseName();
    ClassRegistry &registry = ClassRegistry::shared();
    if (name == QLatin1String("ZVXeroConnector") || name == QLatin1String("ZVMoneyWorksConnector"))
        registry.registerClass(name, [] { return new FakeFullConnector(); });
    else if (name == QLatin1String("ZVSaasuConnector"))
        registry.registerClass(name, [] { return new FakePlainConnector(); });
    else if (name == QLatin1String("ZVRightsUsagePlugin"))
        registry.registerClass(name, [] { return new FakeRightsUsagePlugin(); });
    else if (name == QLatin1String("ZAVadiZerAdoduv"))
        // The class answers its one shared object, as the real plug-in's does: the host makes it
        // as the principal (and deletes it with the loader); the adapter asks for it again.
        registry.registerClass(name, [] {
            static QPointer<FakeTimeAndBudgetPlugin> shared;
            if (!shared)
                shared = new FakeTimeAndBudgetPlugin();
            return shared.data();
        });
}
