// The one symbol the host looks up in the bundle library: it registers the plug-in's
// classes with the host's class registry so that the host can create them by name.
#include "ZVBRClassRegistration.h"

extern "C" __attribute__((visibility("default"))) void DLPluginRegisterClasses(const char *bundlePath)
{
    zvbrRegisterClasses(QString::fromUtf8(bundlePath));
}
