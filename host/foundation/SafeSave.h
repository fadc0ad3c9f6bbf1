#pragma once

#include <QByteArray>
#include <QString>

class QSaveFile;

// Every file the program writes goes whole or not at all: the bytes go to a file beside the
// target, which takes the target's place only once every byte is on disk. QSaveFile alone
// does not give that: its commit() does not look at the last flush of its buffer, so a write
// that fails at its end (a full disk, a file-size limit) would put a cut file in place of the
// old one and report success.
namespace SafeSave {

// Flushes and commits an open save file. On any failure, an earlier write's included, the
// save file is discarded, the target stays as it was and `error` says why.
[[nodiscard]] bool commit(QSaveFile &file, QString *error = nullptr);

// Writes `bytes` to `path` through a save file; `error` gets the reason of a failure.
[[nodiscard]] bool writeFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

// Run once at the program's start: a write past the user's file-size limit then fails with
// its error (EFBIG), which every write above reports and survives, instead of the system
// ending the whole program with SIGXFSZ, unsaved work and all.
void letWritesPastTheSizeLimitFail();

} // namespace SafeSave
