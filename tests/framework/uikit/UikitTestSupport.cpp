#include "UikitTestSupport.h"

#include "Bundle.h"
#include "SettingsFile.h"
#include "TestSupport.h"
#include "ZVBRContainerView.h"
#include "ZVBRInterfaceKit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Geometry autosave writes QSettings: keep it in a folder of the run. Animations take no time.
class UikitEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        m_settingsDir = std::make_unique<QTemporaryDir>();
        QSettings::setDefaultFormat(SettingsFile::format());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir->path());
        ZVBRContainerView::setAnimationDuration(0);
        zvbrRegisterInterfaceKitWidgets();
    }
    void TearDown() override { m_settingsDir.reset(); }

private:
    std::unique_ptr<QTemporaryDir> m_settingsDir;
};

const auto *const environment = ::testing::AddGlobalTestEnvironment(new UikitEnvironment);

} // namespace

namespace UikitTest {

const Bundle *fixtureBundle()
{
    static const Bundle bundle(QStringLiteral(UIKIT_FIXTURES_DIR "/TestBundle"));
    return &bundle;
}

const Bundle *productBundle()
{
    static QTemporaryDir folder;
    static const Bundle bundle = [] {
        QFile::link(TestSupport::sourcePath(QStringLiteral("resources")),
                    QDir(folder.path()).filePath(QStringLiteral("Resources")));
        return Bundle(folder.path());
    }();
    return &bundle;
}

void runPostedEvents()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

} // namespace UikitTest
