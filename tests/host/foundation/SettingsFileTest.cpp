#include "FileSizeLimit.h"
#include "ScriptedInteraction.h"
#include "SettingsFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A fresh settings object on a copy of the file: what a new run of the program reads.
QVariant readBack(const QString &path, const QString &key)
{
    const QString copy = path + QStringLiteral(".copy");
    QFile::remove(copy);
    if (!QFile::copy(path, copy))
        return QStringLiteral("<no copy>");
    const QVariant value = QSettings(copy, SettingsFile::format()).value(key);
    QFile::remove(copy);
    return value;
}

} // namespace

// Under a 4 KiB file-size limit, as on a full disk, a save whose file does not fit (its last
// bytes waiting in a buffer, or its writes failing on the way) keeps the file that was there
// byte for byte, tells the user once until a save goes again, and keeps the change for that
// save. Values keep their types.
TEST(SettingsFile, TheFileIsReplacedWholeOrNotAtAll)
{
    for (const int keys : {20, 60, 300}) {
        SCOPED_TRACE(std::to_string(keys) + " settings");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("program.settings"));
        QSettings settings(path, SettingsFile::format());
        settings.setValue(QStringLiteral("frame"), QRect(10, 20, 300, 200));
        settings.setValue(QStringLiteral("bytes"), QByteArray("\x00\xff", 2));
        ASSERT_TRUE(SettingsFile::save(settings));
        const QByteArray before = TestSupport::fileBytes(path);

        ScriptedInteraction script;
        for (int i = 0; i < keys; ++i)
            settings.setValue(QStringLiteral("kept/key%1").arg(i), QString(20, QLatin1Char('k')));
        bool saved = false;
        QString error;
        {
            FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.isActive());
            if (keys > 20)
                script.acknowledge();
            saved = SettingsFile::save(settings, &error);
            // A second failure is not told again.
            if (!saved) {
                EXPECT_FALSE(SettingsFile::save(settings));
            }
        }
        if (keys == 20) {
            EXPECT_TRUE(saved) << error.toStdString();
            EXPECT_TRUE(script.alerts().isEmpty());
        } else {
            EXPECT_FALSE(saved);
            EXPECT_TRUE(error.contains(QStringLiteral("File too large"))) << error.toStdString();
            EXPECT_TRUE(TestSupport::fileBytes(path) == before) << "the file was replaced";
            ASSERT_EQ(script.alerts().size(), 1);
            EXPECT_EQ(script.alerts().first().alert.messageText, QStringLiteral("Your settings could not be saved."));
            EXPECT_TRUE(script.alerts().first().alert.informativeText.contains(path));
            EXPECT_EQ(settings.value(QStringLiteral("kept/key0")).toString(), QString(20, QLatin1Char('k')))
                << "the change is kept while the program runs";
            // With room again, the change kept is written.
            EXPECT_TRUE(SettingsFile::save(settings));
        }
        EXPECT_EQ(readBack(path, QStringLiteral("kept/key%1").arg(keys - 1)).toString(), QString(20, QLatin1Char('k')));
        EXPECT_EQ(readBack(path, QStringLiteral("frame")), QVariant(QRect(10, 20, 300, 200)));
        EXPECT_EQ(readBack(path, QStringLiteral("bytes")), QVariant(QByteArray("\x00\xff", 2)));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("program.settings")})
            << "no save file left behind";
    }
}

// The settings an earlier version kept in Qt's INI file come over once, and that file stays.
TEST(SettingsFile, AnEarlierINIFileIsCarriedOver)
{
    QTemporaryDir dir;
    // The program's file goes where Qt's INI files go unless told otherwise; the folder they
    // went to before is kept for the tests that follow.
    const QString previousFolder = QFileInfo(QFileInfo(QSettings(QSettings::IniFormat, QSettings::UserScope,
                                                                 QCoreApplication::organizationName(),
                                                                 QCoreApplication::applicationName())
                                                           .fileName())
                                                 .absolutePath())
                                       .absolutePath();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    const auto restore = qScopeGuard([&] { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, previousFolder); });
    const QString earlier = QDir(dir.path()).filePath(QCoreApplication::organizationName() + QLatin1Char('/')
                                                      + QCoreApplication::applicationName() + QStringLiteral(".conf"));
    {
        QSettings ini(earlier, QSettings::IniFormat);
        ini.setValue(QStringLiteral("recent"), QStringList {QStringLiteral("/srv/a.sqlite"), QStringLiteral("/srv/b.sqlite")});
        ini.setValue(QStringLiteral("frames/Main"), QByteArray("\x01\x02", 2));
    }
    ASSERT_TRUE(SettingsFile::carryOverEarlierFile());
    QSettings settings(SettingsFile::format(), QSettings::UserScope, QCoreApplication::organizationName(),
                       QCoreApplication::applicationName());
    EXPECT_TRUE(settings.fileName().startsWith(dir.path()));
    EXPECT_EQ(readBack(settings.fileName(), QStringLiteral("recent")).toStringList(),
              (QStringList {QStringLiteral("/srv/a.sqlite"), QStringLiteral("/srv/b.sqlite")}));
    EXPECT_EQ(readBack(settings.fileName(), QStringLiteral("frames/Main")).toByteArray(), QByteArray("\x01\x02", 2));
    EXPECT_TRUE(QFile::exists(earlier));
    // Once only: a later change in the program's file is not overwritten by the earlier file.
    settings.setValue(QStringLiteral("recent"), QStringList {QStringLiteral("/srv/c.sqlite")});
    ASSERT_TRUE(SettingsFile::save(settings));
    ASSERT_TRUE(SettingsFile::carryOverEarlierFile());
    EXPECT_EQ(readBack(settings.fileName(), QStringLiteral("recent")).toStringList(), QStringList {QStringLiteral("/srv/c.sqlite")});
}
