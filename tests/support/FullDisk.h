#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/statvfs.h>

// A small disk of its own (a tmpfs of `bytes`), mounted over a fresh folder while it lives, for
// what a real full disk does: a write runs out of room part way (ENOSPC), where a file-size
// limit only refuses growth. Mounting needs the right to (root, or a container that allows it);
// where that is missing the test skips, saying why:
//
//     FullDisk disk(64 * 1024);
//     if (!disk.isMounted())
//         GTEST_SKIP() << disk.reason();
class FullDisk
{
public:
    explicit FullDisk(qint64 bytes)
    {
        if (!m_folder.isValid()) {
            m_reason = QStringLiteral("no folder to mount on");
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        if (::mount("tmpfs", QFile::encodeName(m_folder.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    options.constData())
            != 0) {
            m_reason = QStringLiteral("no small disk can be mounted here: %1")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_mounted = true;
    }
    ~FullDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder.path()).constData(), MNT_DETACH);
    }
    FullDisk(const FullDisk &) = delete;
    FullDisk &operator=(const FullDisk &) = delete;

    bool isMounted() const { return m_mounted; }
    QString reason() const { return m_reason; }
    QString path() const { return m_folder.path(); }
    QString filePath(const QString &name) const { return QDir(m_folder.path()).filePath(name); }

    qint64 freeBytes() const
    {
        struct statvfs info {};
        if (::statvfs(QFile::encodeName(m_folder.path()).constData(), &info) != 0)
            return -1;
        return qint64(info.f_bavail) * qint64(info.f_frsize);
    }

    // Takes the room that is left but `leave` bytes with a file of its own; true when the disk
    // then has no more than that left.
    bool fill(qint64 leave = 0)
    {
        QFile filler(filePath(QStringLiteral(".filler")));
        if (!filler.open(QIODevice::Append | QIODevice::Unbuffered))
            return false;
        const QByteArray block(1024, 'f');
        while (freeBytes() > leave) {
            const qint64 wanted = qMin<qint64>(block.size(), freeBytes() - leave);
            if (filler.write(block.constData(), wanted) <= 0)
                break;
        }
        return freeBytes() <= leave;
    }
    // Gives the room taken by fill() back.
    void release() { QFile::remove(filePath(QStringLiteral(".filler"))); }

private:
    QTemporaryDir m_folder;
    bool m_mounted = false;
    QString m_reason;
};
