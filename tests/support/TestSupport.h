#pragma once

#include <QString>
#include <QTemporaryDir>

namespace TestSupport {

// Absolute path of a file under tests/fixtures.
QString fixturePath(const QString &relativePath);
// The source tree's root (for resources/ and the like).
QString sourcePath(const QString &relativePath);

} // namespace TestSupport
