#include "ZVBRClassRegistration.h"

#include "ClassRegistry.h"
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
    REGISTER_CLASS_NAMED(ZVDayliteBidrell, "ZVDayliteBidrell");
}

QString zvbrBundlePath()
{
    return bundlePathStorage();
}
