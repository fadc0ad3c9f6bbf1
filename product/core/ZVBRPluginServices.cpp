#include "ZVBRPluginServices.h"

#include "ZVBRPlugin.h"

ZVBRPluginServices *ZVBRPluginServices::instance()
{
    return dynamic_cast<ZVBRPluginServices *>(ZVBRPlugin::sharedPlugin());
}
