/*
 * Writes PDF bytes into a per-user folder under the system temporary location and returns the
 * file's path. writePDF makes the folder and sets its owner-only rights on every call. It turns
 * slashes in the title into colons and fits the name to the byte limit with fittedFileName. Then
 * SafeSave does the write.
 */
#include "ZVBRTemporaryPDFFile.h"

#include "SafeSave.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTextBoundaryFinder>

QString ZVBRTemporaryPDFFile::folder()
{
    // An unset or empty USER still gives a folder name.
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
    // A slash would be taken as a folder separator, so the title could not be written inside the
    // folder.
    name.replace(QLatin1Char('/'), QLatin1Char(':'));
    const QString path = QDir(dir).filePath(fittedFileName(name, QStringLiteral(".pdf")));
    if (QString why; !SafeSave::writeFile(path, data, &why)) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, why);
        return QString();
    }
    return path;
}

QString ZVBRTemporaryPDFFile::fittedFileName(const QString &baseName, const QString &extension)
{
    // 255 bytes less the ".XXXXXX" a safe save gives its temporary file beside the name.
    constexpr qsizetype MaximumBytes = 255 - 7;
    const qsizetype room = MaximumBytes - extension.toUtf8().size();
    if (baseName.toUtf8().size() <= room)
        return baseName + extension;
    // Whole characters as a reader sees them: an accent stays with its letter, an emoji whole.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, baseName);
    qsizetype kept = 0;
    qsizetype bytes = 0;
    // toNextBoundary answers -1 after the last boundary, which ends the loop. Example: with room
    // 10 and a name of 4-byte emoji, two are kept (8 bytes), because a third would make 12.
    for (qsizetype end = characters.toNextBoundary(); end > 0; end = characters.toNextBoundary()) {
        bytes += QStringView(baseName).sliced(kept, end - kept).toUtf8().size();
        if (bytes > room)
            break;
        kept = end;
    }
    return baseName.left(kept) + extension;
}
