#pragma once

#include <QString>
#include <functional>

// One log line: "<product file:(line)> message", to syslog and standard error.
namespace Logging {

// The product name that starts every line ("Vendamo" once the plug-in has loaded).
void setProductName(const QString &name);
QString productName();

// Formats and emits one line; `file` may be a full path, only its file name is kept.
void log(const char *file, int line, const QString &message);
QString formatLine(const QString &product, const char *file, int line, const QString &message);

// Tests capture lines instead of (not as well as) writing them out. Pass an empty
// function to restore normal output.
using CaptureHook = std::function<void(const QString &line)>;
void setCaptureHook(CaptureHook hook);

} // namespace Logging

#define HLOG(message) ::Logging::log(__FILE__, __LINE__, (message))
