#include "TestSupport.h"

#include <QDir>

namespace TestSupport {

QString fixturePath(const QString &relativePath)
{
    return QDir(QStringLiteral(VENDAMO_FIXTURES_DIR)).filePath(relativePath);
}

QString sourcePath(const QString &relativePath)
{
    return QDir(QStringLiteral(VENDAMO_SOURCE_DIR)).filePath(relativePath);
}

} // namespace TestSupport
