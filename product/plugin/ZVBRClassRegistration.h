#pragma once

#include <QString>

// Registers every class the host or the plug-in itself creates by name.
void zvbrRegisterClasses(const QString &bundlePath);
// The bundle folder the plug-in was loaded from (empty in tests that link it directly).
QString zvbrBundlePath();
