#pragma once

#include <QSettings>
#include <QString>

// The program's settings file (what QSettings() reads and writes: window frames, recent
// sign-ins, values kept on this computer) goes whole or not at all. Qt's own file formats do
// not look at the last flush of their buffer, so a full disk or a file-size limit would leave
// the file cut or empty, every setting in it lost, and report success. The program's format
// checks every write; a save that fails keeps the file as it was and the changes in memory for
// the next save, and the user is told.
namespace SettingsFile {

// The program's own format (registered on first use).
QSettings::Format format();

// Makes QSettings() use the program's format. Call once, after the application's names are set
// and before any settings are read.
void install();

// Carries the settings of a file that Qt's INI format wrote earlier under the program's name
// over into the program's file, when that file does not exist yet. The earlier file stays.
bool carryOverEarlierFile(QString *error = nullptr);

// Writes the changes made through `settings` (and any still pending from an earlier failed
// save) to its file. False when the file could not be written whole: the file keeps what it
// held, the changes stay for the next save, `error` says why, and the user is told (once,
// until a save succeeds again).
[[nodiscard]] bool save(QSettings &settings, QString *error = nullptr);

// Stores one value and saves it, as save() does.
[[nodiscard]] bool setValue(const QString &key, const QVariant &value, QString *error = nullptr);

} // namespace SettingsFile
