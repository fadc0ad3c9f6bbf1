#pragma once

#include "DLPObjectContext.h"
#include "TestSupport.h"
#include "ZVBRPlugin.h"
#include "ZVBRPluginBundle.h"

// The framework's plug-in base with the one answer every concrete plug-in must give,
// over the source tree's resources.
class FrameworkTestPlugin : public ZVBRPlugin
{
public:
    explicit FrameworkTestPlugin(DLPObjectContext *context = nullptr)
    {
        if (context)
            setObjectContext(context);
    }
    static void useSourceResources() { zvbrSetPluginBundlePath(TestSupport::pluginBundlePath()); }
    QString connectorMapForeignAppName() const override { return QStringLiteral("ZVBR"); }
};
