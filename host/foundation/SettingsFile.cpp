#include "SettingsFile.h"

#include "Interaction.h"
#include "Logging.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QMutex>

namespace SettingsFile {

namespace {

// The file starts with this, then the settings as one map in Qt's data stream.
const QByteArray Magic = QByteArrayLiteral("VendamoSettings1\n");

QMutex reasonMutex;
QString lastWriteReason; // why the last write failed, for save() to tell
bool userTold = false;   // told of a failed save since the last one that went

void noteWriteFailure(const QString &reason)
{
    QMutexLocker locker(&reasonMutex);
    lastWriteReason = reason;
}

bool readSettings(QIODevice &device, QSettings::SettingsMap &map)
{
    const QByteArray bytes = device.readAll();
    if (bytes.isEmpty())
        return true;
    if (!bytes.startsWith(Magic))
        return false;
    QDataStream in(bytes.mid(Magic.size()));
    in.setVersion(QDataStream::Qt_6_4);
    in >> map;
    return in.status() == QDataStream::Ok;
}

// `device` is the file beside the settings file that takes its place once this answers true.
bool writeSettings(QIODevice &device, const QSettings::SettingsMap &map)
{
    QByteArray bytes = Magic;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly | QIODevice::Append);
        out.setVersion(QDataStream::Qt_6_4);
        out << map;
        if (out.status() != QDataStream::Ok) {
            noteWriteFailure(QStringLiteral("a setting has no stored form"));
            return false;
        }
    }
    // A write may take only part of the bytes before the disk says why; the next one tells.
    for (qsizetype written = 0; written < bytes.size();) {
        const qint64 count = device.write(bytes.constData() + written, bytes.size() - written);
        if (count <= 0) {
            noteWriteFailure(device.errorString());
            return false;
        }
        written += count;
    }
    // The last bytes wait in the file's buffer: a flush may write only part of them before
    // the disk says why; the second tells why, or finishes.
    if (auto *file = qobject_cast<QFileDevice *>(&device)) {
        const bool flushed = (file->flush() && file->bytesToWrite() == 0) || (file->flush() && file->bytesToWrite() == 0);
        if (!flushed || file->error() != QFileDevice::NoError) {
            noteWriteFailure(file->errorString());
            return false;
        }
    }
    return true;
}

void tell(const QString &fileName, const QString &reason)
{
    {
        QMutexLocker locker(&reasonMutex);
        if (userTold)
            return;
        userTold = true;
    }
    Interaction::current().showMessage(
        QStringLiteral("Your settings could not be saved."),
        QStringLiteral("The settings file \u201c%1\u201d could not be written: %2. It keeps the settings saved "
                       "before; your changes are kept while the program runs and saved when there is room "
                       "again.")
            .arg(fileName, reason));
}

} // namespace

QSettings::Format format()
{
    static const QSettings::Format registered = QSettings::registerFormat(QStringLiteral("settings"), readSettings, writeSettings);
    return registered;
}

void install()
{
    QSettings::setDefaultFormat(format());
}

bool carryOverEarlierFile(QString *error)
{
    QSettings settings(format(), QSettings::UserScope, QCoreApplication::organizationName(),
                       QCoreApplication::applicationName());
    const QFileInfo file(settings.fileName());
    const QString earlier = file.dir().filePath(file.completeBaseName() + QStringLiteral(".conf"));
    if (file.exists() || !QFileInfo::exists(earlier))
        return true;
    const QSettings old(earlier, QSettings::IniFormat);
    for (const QString &key : old.allKeys())
        settings.setValue(key, old.value(key));
    return save(settings, error);
}

bool save(QSettings &settings, QString *error)
{
    {
        QMutexLocker locker(&reasonMutex);
        lastWriteReason.clear();
    }
    settings.sync();
    // A settings object keeps the first error it met for good: a new one on the same file
    // tells whether this save went (it finds nothing left to write) or still cannot.
    QSettings probe(settings.fileName(), settings.format());
    probe.sync();
    if (probe.status() == QSettings::NoError) {
        QMutexLocker locker(&reasonMutex);
        userTold = false;
        return true;
    }
    QString reason;
    {
        QMutexLocker locker(&reasonMutex);
        reason = lastWriteReason;
    }
    if (reason.isEmpty())
        reason = probe.status() == QSettings::FormatError ? QStringLiteral("the file is not a settings file")
                                                         : QStringLiteral("the file cannot be replaced");
    HLOG(QStringLiteral("The settings file %1 could not be written: %2").arg(settings.fileName(), reason));
    if (error)
        *error = reason;
    tell(settings.fileName(), reason);
    return false;
}

bool setValue(const QString &key, const QVariant &value, QString *error)
{
    QSettings settings;
    settings.setValue(key, value);
    return save(settings, error);
}

} // namespace SettingsFile
