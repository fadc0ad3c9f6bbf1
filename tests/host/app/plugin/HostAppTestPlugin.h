#pragma once

#include "DLPlugin.h"

// The principal class of the loader tests' bundle: it counts what the host calls and adds a
// submenu with one item it validates and one it refuses.
class HostAppTestPlugin : public DLPlugin
{
    Q_OBJECT
    // Read by the tests, which see the class only through the host's interface.
    Q_PROPERTY(int didLoadCalls MEMBER didLoadCalls)
    Q_PROPERTY(int validations MEMBER validations)
public:
    explicit HostAppTestPlugin(QObject *parent = nullptr);

    void pluginDidLoad() override { ++didLoadCalls; }
    QString displayName() const override { return QStringLiteral("Test Plug-in"); }
    void addSubmenusForPluginsMenu(QMenu *menu) override;
    bool validateMenuItem(QAction *item) override;

    int didLoadCalls = 0;
    int validations = 0;
};
