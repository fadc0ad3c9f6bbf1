/*
 * Checks when demo settings are recorded: only in a database marked as demo, only once, and for
 * each kind of setting only when the database has none of that kind. markAsDemo sets the marker
 * flag in the context's user defaults. recordIfDemoDatabase then reports whether it recorded
 * anything.
 */
#include "ProductFixture.h"

#include "DLPObjectContext.h"
#include "DemoData.h"
#include "MCUserDefaults.h"
#include "ZVBRBankAccount.h"
#include "ZVBRCurrency.h"
#include "ZVBRDemoSettings.h"
#include "ZVBRPaymentMethod.h"
#include "ZVBRTax.h"
#include "ZVBRTermsAndConditions.h"
#include "ZVBRWarehouse.h"

namespace {

using DemoSettingsTest = ProductFixture;

void markAsDemo(DLPObjectContext &context)
{
    // A fatal assertion here ends only this helper, not the calling test.
    ASSERT_TRUE(context.userDefaults().setBool(true, DemoData::markerKey()));
}

} // namespace

TEST_F(DemoSettingsTest, OnlyADemoDatabaseGetsThemAndOnlyOnce)
{
    EXPECT_FALSE(ZVBRDemoSettings::recordIfDemoDatabase()) << "not a demo database";
    EXPECT_TRUE(ZVBRBankAccount::allBankAccounts().isEmpty());

    markAsDemo(db->context());
    // Once marked, it records one bank account, two taxes, one set of terms, three payment methods
    // and two warehouses.
    EXPECT_TRUE(ZVBRDemoSettings::recordIfDemoDatabase());
    EXPECT_EQ(ZVBRBankAccount::allBankAccounts().size(), 1);
    EXPECT_EQ(ZVBRTax::allTaxes().size(), 2) << "Exempt and GST";
    EXPECT_EQ(ZVBRTermsAndConditions::activeTermsAndConditions().size(), 1);
    EXPECT_EQ(ZVBRPaymentMethod::activePaymentMethods().size(), 3);
    EXPECT_EQ(ZVBRWarehouse::activeWarehouses().size(), 2) << "the workshop and the store";

    // Everything removed by the users stays removed.
    auto account = ZVBRBankAccount::allBankAccounts().first();
    // After the users deactivate the recorded account, a second run reports false, leaves the
    // account inactive and adds no second set of taxes.
    account->setActive(false);
    ASSERT_TRUE(account->saveChanges());
    EXPECT_FALSE(ZVBRDemoSettings::recordIfDemoDatabase());
    EXPECT_TRUE(ZVBRBankAccount::activeBankAccounts().isEmpty());
    EXPECT_EQ(ZVBRTax::allTaxes().size(), 2);
}

// A demo database whose users set things up before the plug-in first started on it keeps
// them: each kind is recorded only when the database has none of it.
TEST_F(DemoSettingsTest, WhatTheUsersSetBeforeTheFirstStartIsKept)
{
    markAsDemo(db->context());
    // The primary currency, a tax, an account, a payment method and terms are all set before the
    // first run; listing warehouses makes the default one.
    ASSERT_TRUE(ZVBRCurrency::setPrimaryCurrencyCode(QStringLiteral("NZD")));
    ZVBRTax vat;
    vat.setName(QStringLiteral("VAT"));
    vat.setRate(D("0.15"));
    vat.setIsCollected(true);
    vat.setActive(true);
    ASSERT_TRUE(vat.saveChanges());
    ZVBRBankAccount own;
    own.setName(QStringLiteral("Own account"));
    own.setActive(true);
    ASSERT_TRUE(own.saveChanges());
    ZVBRPaymentMethod cheque;
    cheque.setName(QStringLiteral("Cheque"));
    ASSERT_TRUE(cheque.saveChanges());
    ZVBRTermsAndConditions terms;
    terms.setName(QStringLiteral("Our terms"));
    ASSERT_TRUE(terms.saveChanges());
    ASSERT_EQ(ZVBRWarehouse::allWarehouses().size(), 1) << "the default one, made on first listing";

    // It still reports true, yet the primary stays NZD, USD gets no rate, GST is not added, VAT is
    // the default tax, and each list holds only what the users set.
    EXPECT_TRUE(ZVBRDemoSettings::recordIfDemoDatabase());
    EXPECT_EQ(ZVBRCurrency::primaryCurrencyCode(), QStringLiteral("NZD"));
    EXPECT_FALSE(ZVBRCurrency::rateForCurrencyCode(QStringLiteral("USD")))
        << "rates against AUD mean nothing against another primary";
    QStringList taxes;
    for (const auto &tax : ZVBRTax::allTaxes())
        taxes << tax->name();
    EXPECT_FALSE(taxes.contains(QStringLiteral("GST"))) << taxes.join(u',').toStdString();
    ASSERT_TRUE(ZVBRTax::defaultTax());
    EXPECT_EQ(ZVBRTax::defaultTax()->name(), QStringLiteral("VAT"));
    ASSERT_EQ(ZVBRBankAccount::allBankAccounts().size(), 1);
    EXPECT_EQ(ZVBRBankAccount::allBankAccounts().first()->name(), QStringLiteral("Own account"));
    ASSERT_EQ(ZVBRPaymentMethod::allPaymentMethods().size(), 1);
    EXPECT_EQ(ZVBRPaymentMethod::allPaymentMethods().first()->name(), QStringLiteral("Cheque"));
    ASSERT_EQ(ZVBRTermsAndConditions::allTermsAndConditions().size(), 1);
    EXPECT_EQ(ZVBRTermsAndConditions::allTermsAndConditions().first()->name(), QStringLiteral("Our terms"));
    ASSERT_EQ(ZVBRWarehouse::allWarehouses().size(), 1);
    EXPECT_EQ(ZVBRWarehouse::allWarehouses().first()->name(), QString::fromLatin1(ZVBRWarehouse::DefaultWarehouseName));
}
