#include "HostAppTestSupport.h"

#include "Logging.h"
#include "NotificationCenter.h"
#include "PropertyList.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

LogCapture::LogCapture()
{
    Logging::setCaptureHook([this](const QString &line) { m_lines << line; });
}

LogCapture::~LogCapture()
{
    Logging::setCaptureHook({});
}

bool LogCapture::contains(const QString &text) const
{
    for (const QString &line : m_lines) {
        if (line.contains(text))
            return true;
    }
    return false;
}

NotificationRecorder::NotificationRecorder(const QString &name)
{
    NotificationCenter::defaultCenter().addObserver(
        static_cast<const void *>(this), name,
        [this](const NotificationCenter::Notification &n) { m_entries << Entry{n.sender, n.userInfo}; });
}

NotificationRecorder::~NotificationRecorder()
{
    NotificationCenter::defaultCenter().removeObserver(static_cast<const void *>(this));
}

QString writeBundle(const QString &folder, const QString &name, const QVariantMap &info, const QString &library)
{
    const QString path = QDir(folder).filePath(name + QStringLiteral(".daylite-plugin"));
    QDir().mkpath(path);
    if (!info.isEmpty() && !PropertyList::writeFile(info, QDir(path).filePath(QStringLiteral("Info.plist"))))
        ADD_FAILURE() << "cannot write the bundle's Info.plist";
    if (!library.isEmpty()) {
        const QString executable = info.value(QStringLiteral("CFBundleExecutable")).toString();
        QFile::copy(library, QDir(path).filePath(executable.isEmpty() ? QFileInfo(library).fileName() : executable));
    }
    return path;
}

void processEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

namespace {

// Settings (recent databases) and data folders of the program go to a private folder.
const auto *const environment = TestSupport::addPrivateUserFoldersEnvironment();

} // namespace
