#include "ZVBRTemporaryPDFFile.h"

#include "SafeSave.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

QString ZVBRTemporaryPDFFile::folder()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = QStringLiteral("user");
    return QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
        .filePath(QStringLiteral("vendamo-pdf-%1").arg(user));
}

QString ZVBRTemporaryPDFFile::writePDF(const QByteArray &data, const QString &baseName, QString *error)
{
    const QString dir = folder();
    if (!QDir().mkpath(dir)
        || !QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)) {
        if (error)
            *error = QStringLiteral("Cannot make the folder %1").arg(dir);
        return QString();
    }
    QString name = baseName;
    name.replace(QLatin1Char('/'), QLatin1Char(':'));
    const QString path = QDir(dir).filePath(name + QStringLiteral(".pdf"));
    if (QString why; !SafeSave::writeFile(path, data, &why)) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, why);
        return QString();
    }
    return path;
}
