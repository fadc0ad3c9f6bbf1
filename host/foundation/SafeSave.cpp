#include "SafeSave.h"

#include <QSaveFile>

#include <csignal>

namespace SafeSave {

namespace {

bool discard(QSaveFile &file, QString *error)
{
    if (error)
        *error = file.errorString();
    file.cancelWriting();
    file.commit(); // removes the save file, as writing was cancelled
    return false;
}

} // namespace

bool commit(QSaveFile &file, QString *error)
{
    if (!file.isOpen()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // A flush may write only part of the buffer before the disk says why; the second tells
    // why, or finishes.
    if (!file.flush() && !file.flush())
        return discard(file, error);
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool writeFile(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // A write may take only part of the bytes before the disk says why; the next one tells.
    for (qsizetype written = 0; written < bytes.size();) {
        const qint64 count = file.write(bytes.constData() + written, bytes.size() - written);
        if (count <= 0)
            return discard(file, error);
        written += count;
    }
    return commit(file, error);
}

void letWritesPastTheSizeLimitFail()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace SafeSave
