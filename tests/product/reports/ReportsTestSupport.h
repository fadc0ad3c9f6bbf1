/*
 * Sets up each test with English (Australia) as the default locale, user settings redirected into
 * a temporary folder and cleared, a sample TestDatabase, and a new plug-in attached to that
 * database's object context. TearDown undoes these steps in reverse order. makeReport writes an
 * Info.plist into a ".zvwreport" folder under a second temporary folder and opens that folder as a
 * report wrapper. Subclasses choose where the database lives by overriding storage().
 */
#pragma once

#include "DLPObjectContext.h"
#include "FakeClock.h"
#include "MCReportWrapper.h"
#include "PropertyList.h"
#include "ProductTestSupport.h"
#include "TestDatabase.h"
#include "ZVDayliteBidrell.h"

#include <QDir>
#include <QLocale>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <memory>

// The sample database signed in, the plug-in made over the source resources, English
// (Australia), a fake clock, per-computer settings in a private folder, and report bundles
// made on demand in a temporary folder.
class ReportsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The default locale is process-wide, so it is saved here and restored in TearDown.
        m_savedLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::Australia));
        ASSERT_TRUE(m_settingsDir.isValid());
        // Both formats are redirected, so any default-constructed QSettings reads and writes
        // inside the temporary folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
        QSettings().clear();
        // storage() is virtual and is called here rather than in a constructor, so a subclass
        // override takes effect.
        db = std::make_unique<TestDatabase>(TestDatabase::Contents::Sample, storage());
        plugin = makePlugin();
        plugin->setObjectContext(&db->context());
    }

    void TearDown() override
    {
        // The plug-in holds a pointer to the context that db owns, so it is detached and destroyed
        // before db is.
        plugin->setObjectContext(nullptr);
        plugin.reset();
        db.reset();
        QSettings().clear();
        QLocale::setDefault(m_savedLocale);
    }

    virtual TestDatabase::Storage storage() const { return TestDatabase::Storage::Memory; }

    DLPObjectContext &context() const { return db->context(); }

    void save()
    {
        QString error;
        // A failed ASSERT here returns only from save(), not from the calling test.
        ASSERT_TRUE(context().saveChanges(&error)) << error.toStdString();
    }

    // A ".zvwreport" bundle with the plug-in's flags (the "ZVDayliteBidrell" sub-dictionary
    // of its info), opened as a report wrapper.
    std::shared_ptr<MCReportWrapper> makeReport(const QString &name, const QVariantMap &flags = {})
    {
        const QString folder = QDir(m_reportsDir.path()).filePath(name + QStringLiteral(".zvwreport"));
        QDir().mkpath(folder);
        QVariantMap info {{QStringLiteral("UniqueURLName"), name}, {QStringLiteral("DisplayName"), name}};
        // With no flags, Info.plist holds only the two name keys.
        if (!flags.isEmpty())
            info.insert(QStringLiteral("ZVDayliteBidrell"), flags);
        QString error;
        EXPECT_TRUE(PropertyList::writeFile(info, QDir(folder).filePath(QStringLiteral("Info.plist")), &error))
            << error.toStdString();
        // On failure the wrapper is null, the failure is recorded, and null is returned.
        auto wrapper = MCReportWrapper::reportWrapperWithURL(QUrl::fromLocalFile(folder), 0, &error);
        EXPECT_TRUE(wrapper) << error.toStdString();
        if (wrapper)
            wrapper->setOriginalPath(folder);
        return wrapper;
    }

    FakeClock clock;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<ZVDayliteBidrell> plugin;

private:
    QLocale m_savedLocale;
    QTemporaryDir m_settingsDir;
    // Each QTemporaryDir removes its folder when the fixture is destroyed after each test.
    QTemporaryDir m_reportsDir;
};
