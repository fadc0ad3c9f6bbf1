#pragma once

#include "Decimal.h"
#include "FakeClock.h"
#include "TestDatabase.h"
#include "ZVDayliteBidrell.h"

#include <QLocale>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <memory>

class DLPObjectContext;
class GWConnectorMap;
class MCUserDefaults;
class ZVBRDocument;

// The sample database signed in, the plug-in made over the source resources, the user's
// locale English (Australia) with AUD as primary currency, and a fake clock.
class PartiesFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    DLPObjectContext &context() const;
    MCUserDefaults &defaults() const;
    void save();
    // An active currency with a stored rate against AUD.
    void addCurrency(const char *code, const char *rate);
    // A saved invoice for the sample person in the currency (AUD unless told) with one untaxed
    // line of the amount.
    std::shared_ptr<ZVBRDocument> personInvoice(const char *amount, const QString &name,
                                                const QString &currencyCode = QStringLiteral("AUD"));
    // A connector-map row of this plug-in's application that is not a payment of any kind.
    std::shared_ptr<GWConnectorMap> addForeignRow(const QString &entityType, const QString &app = QStringLiteral("ZVBR"));
    // Lets the Time & Budget plug-in be found (or not).
    void setTimeAndBudgetPresent(bool present);

    static Decimal dec(const char *text) { return *Decimal::fromString(QString::fromLatin1(text)); }

    FakeClock clock;
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<ZVDayliteBidrell> plugin;

private:
    QLocale m_savedLocale;
    bool m_timeAndBudgetRegistered = false;
};
