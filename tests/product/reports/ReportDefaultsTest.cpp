/*
 * Checks the per-report defaults that zvbrDefaults returns. They are stored as one dictionary
 * under "ZVKFReportDefaults_" plus the report's name, registered as a host-scoped dictionary kept
 * in the database. Page scripts reach them through a JavaScript proxy. The fixture makes a report
 * named "sales" and can read the raw stored dictionary through the context's user defaults, so
 * tests compare what the defaults object and proxy return with what was actually saved. The cases
 * cover number conversion for scripts, refused values, decimals and dates, clearing, and keeping
 * reports apart.
 */
#include "ReportsTestSupport.h"

#include "Decimal.h"
#include "MCUserDefaults.h"
#include "WebScriptObject.h"
#include "ZVBRReportDefaults.h"
#include "ZVBRScriptValueConversion.h"

#include <QTimeZone>

namespace {

class ReportDefaultsTest : public ReportsFixture
{
protected:
    void SetUp() override
    {
        ReportsFixture::SetUp();
        report = makeReport(QStringLiteral("sales"));
    }

    // Reads the saved dictionary directly, so registered default values never appear here, only
    // what was written.
    QVariantMap stored() const
    {
        return context().userDefaults().dictionaryForKey(QStringLiteral("ZVKFReportDefaults_sales"));
    }

    std::shared_ptr<MCReportWrapper> report;
};

TEST_F(ReportDefaultsTest, KeyIsRegisteredAsAHostDictionary)
{
    auto defaults = zvbrDefaults(report);
    EXPECT_EQ(defaults->mcUserDefaultsKey(), QStringLiteral("ZVKFReportDefaults_sales"));
    // The registration is looked up by the same key the defaults object reports.
    const QVariantMap registration = MCUserDefaults::registrationForKey(defaults->mcUserDefaultsKey());
    EXPECT_EQ(registration.value(QStringLiteral("ValueType")).toString(), QStringLiteral("Dictionary"));
    EXPECT_EQ(registration.value(QStringLiteral("Scope")).toString(), QStringLiteral("Host"));
    EXPECT_EQ(registration.value(QStringLiteral("StorageType")).toString(), QStringLiteral("Database"));
}

TEST_F(ReportDefaultsTest, ProxyReadsWritesAndDeletes)
{
    std::shared_ptr<WebScriptObject> proxy;
    {
        auto defaults = zvbrDefaults(report);
        // Registered as qint64 10, the proxy hands it to scripts as the double 10.0.
        defaults->registerDefaultValues({{QStringLiteral("limit"), qint64(10)}});
        proxy = defaults->createJavaScriptProxy();
    }
    // The proxy alone keeps its defaults object alive.
    ASSERT_TRUE(proxy);
    EXPECT_TRUE(proxy->handlesProperties());
    EXPECT_EQ(proxy->getProperty(QStringLiteral("limit")), QVariant(10.0)) << "registered default, as a number";
    // An unknown key gives an invalid QVariant, the script's undefined.
    EXPECT_FALSE(proxy->getProperty(QStringLiteral("missing")).isValid());

    // Each set returns true once the value has been stored.
    EXPECT_TRUE(proxy->setProperty(QStringLiteral("limit"), 25.0));
    EXPECT_TRUE(proxy->setProperty(QStringLiteral("flag"), true));
    EXPECT_TRUE(proxy->setProperty(QStringLiteral("names"), QVariantList {QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(proxy->getProperty(QStringLiteral("limit")), QVariant(25.0));
    EXPECT_EQ(proxy->getProperty(QStringLiteral("flag")), QVariant(true));
    // Saved at once: a fresh object reads what the script wrote.
    auto fresh = zvbrDefaults(report);
    // The number the script set comes back from storage as a Decimal, not a double.
    EXPECT_EQ(fresh->objectForKey(QStringLiteral("limit")).value<Decimal>().toDouble(), 25.0);
    EXPECT_EQ(fresh->objectForKey(QStringLiteral("flag")), QVariant(true));
    EXPECT_EQ(fresh->objectForKey(QStringLiteral("names")), QVariant(QVariantList {QStringLiteral("a"), QStringLiteral("b")}));

    // Deleting removes the stored key, so reads fall back to the registered 10 again.
    EXPECT_TRUE(proxy->deleteProperty(QStringLiteral("limit")));
    EXPECT_EQ(proxy->getProperty(QStringLiteral("limit")), QVariant(10.0)) << "the registered default again";
    EXPECT_FALSE(stored().contains(QStringLiteral("limit")));

    EXPECT_TRUE(proxy->setProperty(QStringLiteral("flag"), QVariant())) << "undefined removes the key";
    EXPECT_FALSE(stored().contains(QStringLiteral("flag")));
}

TEST_F(ReportDefaultsTest, ValuesWithoutAStoredFormAreNotHandledAndKeepTheOldValue)
{
    auto defaults = zvbrDefaults(report);
    auto proxy = defaults->createJavaScriptProxy();
    // Seeds a stored list, so each refused value below can be checked against it.
    ASSERT_TRUE(proxy->setProperty(QStringLiteral("list"), QVariantList {1.0}));
    const struct
    {
        const char *name;
        QVariant value;
    } cases[] = {
        {"array holding undefined", QVariantList {1.0, QVariant()}},
        {"null (no property-list form)", QVariant::fromValue(nullptr)},
        {"dictionary holding null", QVariantMap {{"a", QVariant::fromValue(nullptr)}}},
        {"function", QVariant::fromValue(WebScriptFunction {3})},
    };
    for (const auto &c : cases) {
        // Each value is refused, and both the stored list and what the proxy reads stay [1.0].
        EXPECT_FALSE(proxy->setProperty(QStringLiteral("list"), c.value)) << c.name;
        // The stored form is converted to its script form before comparing, since stored numbers
        // need not be doubles.
        EXPECT_EQ(zvbrJSValueRefFromObject(stored().value(QStringLiteral("list"))), QVariant(QVariantList {1.0})) << c.name;
        EXPECT_EQ(proxy->getProperty(QStringLiteral("list")), QVariant(QVariantList {1.0})) << c.name;
    }
}

TEST_F(ReportDefaultsTest, DecimalsAndDatesSurvive)
{
    const Decimal amount = *Decimal::fromString(QStringLiteral("1234.56"));
    const QDateTime date(QDate(2024, 2, 29), QTime(23, 59, 59), QTimeZone::utc());
    {
        auto defaults = zvbrDefaults(report);
        ASSERT_TRUE(defaults->setObject(QVariant::fromValue(amount), QStringLiteral("amount")));
        ASSERT_TRUE(defaults->setObject(date, QStringLiteral("endDate")));
        ASSERT_TRUE(defaults->setObject(qint64(4), QStringLiteral("timeframeMode")));
    }
    auto defaults = zvbrDefaults(report);
    EXPECT_EQ(defaults->objectForKey(QStringLiteral("amount")).value<Decimal>(), amount);
    EXPECT_EQ(defaults->objectForKey(QStringLiteral("endDate")).toDateTime(), date);
    EXPECT_EQ(defaults->objectForKey(QStringLiteral("timeframeMode")).toLongLong(), 4);
    // Scripts see the date as its milliseconds since 1970.
    auto proxy = defaults->createJavaScriptProxy();
    EXPECT_EQ(proxy->getProperty(QStringLiteral("endDate")), QVariant(double(date.toMSecsSinceEpoch())));
    // A Decimal reaches scripts as the double 1234.56.
    EXPECT_EQ(proxy->getProperty(QStringLiteral("amount")), QVariant(1234.56));
}

TEST_F(ReportDefaultsTest, ClearRemovesTheStoredDictionaryButKeepsReadValues)
{
    auto defaults = zvbrDefaults(report);
    ASSERT_TRUE(defaults->setObject(QStringLiteral("kept"), QStringLiteral("name")));
    // Clearing removes the whole stored dictionary under the key.
    EXPECT_TRUE(defaults->clear());
    EXPECT_FALSE(context().userDefaults().hasStoredValueForKey(defaults->mcUserDefaultsKey()));
    // This object still answers from what it had already read, while a fresh object finds nothing.
    EXPECT_EQ(defaults->objectForKey(QStringLiteral("name")), QVariant(QStringLiteral("kept")));
    EXPECT_FALSE(zvbrDefaults(report)->objectForKey(QStringLiteral("name")).isValid());
    // The second argument is the fallback returned for a key with no value.
    EXPECT_EQ(defaults->objectForKey(QStringLiteral("other"), QStringLiteral("fallback")), QVariant(QStringLiteral("fallback")));
}

TEST_F(ReportDefaultsTest, EachReportKeepsItsOwnValues)
{
    auto other = makeReport(QStringLiteral("stock"));
    // Same key in two reports: each is saved under its own report's dictionary.
    ASSERT_TRUE(zvbrDefaults(report)->setObject(qint64(1), QStringLiteral("sourceListID")));
    ASSERT_TRUE(zvbrDefaults(other)->setObject(qint64(2), QStringLiteral("sourceListID")));
    EXPECT_EQ(zvbrDefaults(report)->objectForKey(QStringLiteral("sourceListID")).toLongLong(), 1);
    EXPECT_EQ(zvbrDefaults(other)->objectForKey(QStringLiteral("sourceListID")).toLongLong(), 2);
}

} // namespace
