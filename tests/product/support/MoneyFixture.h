#pragma once

#include "FakeClock.h"
#include "TestDatabase.h"
#include "ZVBRPlugin.h"

#include <QLocale>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <memory>

class MCUserDefaults;

// The shared plug-in, without the product's start-up registrations.
class MoneyTestPlugin : public ZVBRPlugin
{
public:
    QString connectorMapForeignAppName() const override { return QStringLiteral("ZVBR"); }
};

// A signed-in empty database, the user's locale English (Australia) (primary currency AUD
// on first use) and a fake clock.
class MoneyFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    MCUserDefaults &defaults() const;
    QVariantMap stored(const char *key) const;
    void setPreference(const QString &key, const QVariant &value);
    void useLocale(const QLocale &locale) { QLocale::setDefault(locale); }

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<MoneyTestPlugin> plugin;
    FakeClock clock;

private:
    QLocale m_savedLocale;
};
