/*
 * Keeps one ordered, process-wide list of search folders and resolves a bare image name to a file.
 * Lookup tries each added folder in the order it was added, then the compiled-in folder. Within
 * each folder it tries name.png, then name.svg, then the name as given, before moving to the next
 * folder. iconNamed wraps the found path in an icon.
 */
#include "DLImageLibrary.h"

#include <QDir>
#include <QFileInfo>

namespace {
// A function-local static is built on first use, so callers in other files never see it
// uninitialized.
QStringList &folders()
{
    static QStringList list;
    return list;
}
// The program's own images, compiled in (see host/app/resources).
const QString BuiltInFolder = QStringLiteral(":/vendamo/icons");
} // namespace

namespace DLImageLibrary {

void addSearchFolder(const QString &folder)
{
    // Empty and already-listed folders are ignored, so each folder is searched once.
    if (!folder.isEmpty() && !folders().contains(folder))
        folders() << folder;
}

void removeSearchFolder(const QString &folder)
{
    folders().removeAll(folder);
}

QStringList searchFolders()
{
    return folders();
}

QString pathForImageNamed(const QString &name)
{
    if (name.isEmpty())
        return QString();
    const QStringList candidates{name + QStringLiteral(".png"), name + QStringLiteral(".svg"), name};
    // Works on a copy, so appending the built-in folder never changes the shared list. Because
    // that folder comes last, an added folder's "logo.svg" wins over a built-in "logo.png".
    QStringList places = folders();
    places << BuiltInFolder;
    for (const QString &folder : std::as_const(places)) {
        const QDir dir(folder);
        for (const QString &candidate : candidates) {
            const QFileInfo info(dir.filePath(candidate));
            if (info.isFile())
                return info.filePath();
        }
    }
    return QString();
}

QIcon iconNamed(const QString &name)
{
    const QString path = pathForImageNamed(name);
    return path.isEmpty() ? QIcon() : QIcon(path);
}

} // namespace DLImageLibrary
