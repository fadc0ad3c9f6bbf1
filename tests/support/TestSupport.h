#pragma once

#include <QString>
#include <QTemporaryDir>

namespace TestSupport {

// Absolute path of a file under tests/fixtures.
QString fixturePath(const QString &relativePath);
// The source tree's root (for resources/ and the like).
QString sourcePath(const QString &relativePath);

} // namespace TestSupport

namespace TestSupport {

// A bundle folder whose Resources are the source tree's resources/ (linked, not copied),
// made once per test program; the plug-in's bundle in tests.
QString pluginBundlePath();

} // namespace TestSupport

#include <QStringList>

namespace TestSupport {

// Collects the log lines written while it lives, instead of printing them.
class CapturedLog
{
public:
    CapturedLog();
    ~CapturedLog();
    QStringList lines;
};

} // namespace TestSupport
