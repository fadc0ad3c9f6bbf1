#pragma once

#include "TestDatabase.h"
#include "ZVDayliteBidrell.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <memory>

class GWEstimate;

// The sample database with the plug-in signed in over it, the locale English (Australia).
class DocumentsFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new saved estimate with a create date, optionally on the sample opportunity.
    std::shared_ptr<GWEstimate> newEstimate(bool onOpportunity = false, const QString &name = QString());
    // The data connector-map rows of an estimate with the plug-in's identity.
    int dataRowCount(const GWEstimate &estimate) const;
    bool save();

    static QDateTime at(int year, int month, int day)
    {
        return QDateTime(QDate(year, month, day), QTime(9, 0), QTimeZone::utc());
    }

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<ZVDayliteBidrell> plugin;

private:
    QLocale m_savedLocale;
};
