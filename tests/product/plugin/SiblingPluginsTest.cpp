#include "ClassRegistry.h"
#include "DLPObjectContext.h"
#include "Decimal.h"
#include "DocumentsFixture.h"
#include "GWEstimate.h"
#include "GWFileStorage.h"
#include "PluginLoader.h"
#include "PropertyList.h"
#include "ZVBRAccountingConnector.h"
#include "ZVBRCurrency.h"
#include "ZVBRDocument.h"
#include "ZVBRPayment.h"
#include "ZVBRRightsUsageConnector.h"
#include "ZVBRTimeAndBudgetAdapter.h"
#include "ZVDayliteBidrell.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The sibling plug-ins installed as bundles from the fake siblings' library, as the host
// loads them at launch.
class SiblingPluginsTest : public DocumentsFixture
{
protected:
    void TearDown() override
    {
        for (const QString &name : installed)
            ClassRegistry::shared().unregisterClass(name);
        plugin->discoverSiblingPlugins(); // nothing left: documents lose the bridges
        ZVBRDocument::setPreviewPresenter({});
        loader.reset();
        DocumentsFixture::TearDown();
    }

    // The sibling's shared instance, created by the loader as the bundle's principal class.
    QObject *install(const QString &className)
    {
        const QString path = QDir(folder.path()).filePath(className + QStringLiteral(".daylite-plugin"));
        QDir().mkpath(path);
        const QVariantMap info{{QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.") + className},
                               {QStringLiteral("NSPrincipalClass"), className},
                               {QStringLiteral("CFBundleExecutable"), QStringLiteral("Sibling.so")}};
        EXPECT_TRUE(PropertyList::writeFile(info, QDir(path).filePath(QStringLiteral("Info.plist"))));
        QFile::copy(QStringLiteral(FAKE_SIBLINGS_LIBRARY), QDir(path).filePath(QStringLiteral("Sibling.so")));
        QString error;
        EXPECT_TRUE(loader->loadBundle(path, &error)) << error.toStdString();
        installed << className;
        return loader->pluginWithClassName(className);
    }

    static QStringList calls(QObject *sibling) { return sibling->property("calls").toStringList(); }
    template<class T>
    static std::shared_ptr<T> lastRecord(QObject *sibling)
    {
        return KVC::unwrap<T>(sibling->property("lastRecord"));
    }

    // A document with its PDF stored, so it is locked and may be sent.
    std::shared_ptr<ZVBRDocument> lockedInvoice()
    {
        auto document = ZVBRDocument::initWithEstimate(newEstimate());
        document->setDocumentTypeCode(ZVBRDocument::Invoice);
        document->setEstimatePDF(db->context().create<GWFileStorage>(QStringLiteral("FileStorage")));
        EXPECT_TRUE(save());
        return document;
    }

    QTemporaryDir folder;
    std::unique_ptr<PluginLoader> loader = std::make_unique<PluginLoader>();
    QStringList installed;
};

TEST_F(SiblingPluginsTest, ConnectorThatAnswersEverythingGetsDocumentsPaymentsAndSessionCalls)
{
    QObject *saasu = install(QStringLiteral("ZVSaasuConnector"));
    QObject *xero = install(QStringLiteral("ZVXeroConnector"));
    plugin->discoverSiblingPlugins();
    ASSERT_TRUE(plugin->accountingPlugin());
    EXPECT_EQ(plugin->accountingPluginName(), QStringLiteral("Xero")) << "Xero comes first whatever the load order";
    EXPECT_EQ(ZVBRDocument::accountingConnector(), plugin->accountingPlugin()) << "handed to documents";
    EXPECT_FALSE(plugin->accountingPluginIcon().isNull()) << "the connector's own icon";

    int previews = 0;
    ZVBRDocument::setPreviewPresenter([&](const std::shared_ptr<ZVBRDocument> &) { ++previews; });
    auto unlocked = ZVBRDocument::initWithEstimate(newEstimate());
    unlocked->sendToAccountingPlugin();
    EXPECT_EQ(previews, 1);
    EXPECT_TRUE(calls(xero).isEmpty()) << "an unlocked document is not sent";

    auto document = lockedInvoice();
    EXPECT_FALSE(document->accountingStatus());
    xero->setProperty("sent", true);
    EXPECT_TRUE(document->accountingStatus());
    EXPECT_EQ(lastRecord<GWEstimate>(xero), document->estimate()) << "asked about the document's estimate";

    document->sendToAccountingPlugin();
    EXPECT_EQ(calls(xero).last(), QStringLiteral("sendDocument"));
    EXPECT_EQ(lastRecord<ZVBRDocument>(xero), document);

    const auto connector = plugin->accountingPlugin();
    auto payment = std::make_shared<ZVBRPayment>();
    ASSERT_TRUE(connector->respondsToSendPayment());
    connector->sendPayment(payment);
    EXPECT_EQ(calls(xero).last(), QStringLiteral("sendPayment"));
    EXPECT_EQ(lastRecord<ZVBRPayment>(xero), payment);

    ASSERT_TRUE(connector->respondsToSessionStatusString());
    EXPECT_EQ(connector->sessionStatusString(), QStringLiteral("Connected to Demo Company"));
    QStringList observed;
    connector->setSessionStatusObserver([&](const QString &text) { observed << text; });
    ASSERT_TRUE(connector->respondsToDisconnectCurrentSession());
    connector->disconnectCurrentSession();
    EXPECT_EQ(observed, QStringList{QStringLiteral("Not connected")}) << "the status label follows";
    EXPECT_EQ(connector->sessionStatusString(), QStringLiteral("Not connected"));
    EXPECT_TRUE(calls(saasu).isEmpty()) << "a second connector is ignored";
}

TEST_F(SiblingPluginsTest, ConnectorWithOnlyTheRequiredCallsGetsEstimatesAndNothingElse)
{
    QObject *saasu = install(QStringLiteral("ZVSaasuConnector"));
    plugin->discoverSiblingPlugins();
    const auto connector = plugin->accountingPlugin();
    ASSERT_TRUE(connector);
    EXPECT_EQ(plugin->accountingPluginName(), QStringLiteral("Saasu"));

    auto document = lockedInvoice();
    EXPECT_FALSE(connector->respondsToSendDocument());
    document->sendToAccountingPlugin();
    EXPECT_EQ(calls(saasu), QStringList{QStringLiteral("sendEstimate")});
    EXPECT_EQ(lastRecord<GWEstimate>(saasu), document->estimate());

    // Optional calls it does not answer are skipped, not sent.
    EXPECT_FALSE(connector->respondsToSendPayment());
    connector->sendPayment(std::make_shared<ZVBRPayment>());
    EXPECT_FALSE(connector->respondsToSessionStatusString());
    EXPECT_TRUE(connector->sessionStatusString().isEmpty());
    EXPECT_FALSE(connector->respondsToDisconnectCurrentSession());
    connector->disconnectCurrentSession();
    EXPECT_EQ(calls(saasu).size(), 1);
}

TEST_F(SiblingPluginsTest, RightsUsageAndTimeAndBudgetSiblingsAreBoundAndDropped)
{
    QObject *rightsUsage = install(QStringLiteral("ZVRightsUsagePlugin"));
    QObject *timeAndBudget = install(QStringLiteral("ZAVadiZerAdoduv"));
    plugin->discoverSiblingPlugins();
    EXPECT_FALSE(plugin->accountingPlugin());
    EXPECT_FALSE(ZVBRDocument::accountingConnector());
    EXPECT_EQ(plugin->rightsUsagePlugin(), rightsUsage);
    const auto connector = ZVBRDocument::rightsUsageConnector();
    ASSERT_TRUE(connector) << "handed to documents";
    auto estimate = newEstimate();
    const std::optional<Decimal> rate = connector->baseUsageRateTotalForEstimate(estimate);
    ASSERT_TRUE(rate);
    EXPECT_EQ(*rate, *Decimal::fromString(u"12.5"));
    EXPECT_EQ(lastRecord<GWEstimate>(rightsUsage), estimate);

    const auto adapter = plugin->timeAndBudgetAdapter();
    ASSERT_TRUE(adapter);
    EXPECT_EQ(calls(timeAndBudget), QStringList{QStringLiteral("setRozaverConnector")})
        << "the loaded Time & Budget plug-in itself gets the connector";
    EXPECT_EQ(timeAndBudget->property("connector").value<QObject *>(), static_cast<QObject *>(adapter));
    EXPECT_FALSE(plugin->activitiesEnabled());
    plugin->discoverSiblingPlugins();
    EXPECT_EQ(plugin->timeAndBudgetAdapter(), adapter) << "one adapter for the process";

    for (const QString &name : installed)
        ClassRegistry::shared().unregisterClass(name);
    installed.clear();
    plugin->discoverSiblingPlugins();
    EXPECT_FALSE(plugin->rightsUsagePlugin());
    EXPECT_FALSE(ZVBRDocument::rightsUsageConnector());
    EXPECT_FALSE(plugin->timeAndBudgetAdapter());
    EXPECT_TRUE(plugin->activitiesEnabled());
}

} // namespace

TEST_F(SiblingPluginsTest, TheAccountingConnectorIsToldOneRatePerCurrencyForBuyingAndSelling)
{
    auto euro = ZVBRCurrency::currencyWithCode(QStringLiteral("EUR"));
    euro->setActive(true);
    ASSERT_TRUE(euro->setRate(*Decimal::fromString(QStringLiteral("0.75"))));
    ASSERT_TRUE(euro->saveChanges());
    // Asked by name, as a connector in another bundle asks.
    const auto ask = [this](const char *operation, const QString &code) {
        QVariant rate;
        EXPECT_TRUE(QMetaObject::invokeMethod(plugin.get(), operation, Q_RETURN_ARG(QVariant, rate), Q_ARG(QString, code)))
            << operation;
        return rate;
    };
    struct Case
    {
        QString code;
        std::optional<Decimal> rate;
    };
    const QList<Case> cases{{QStringLiteral("EUR"), Decimal::fromString(QStringLiteral("0.75"))},
                            {ZVBRCurrency::primaryCurrencyCode(), Decimal(1)},
                            {QStringLiteral("JPY"), std::nullopt}, // never given a rate
                            {QStringLiteral("XYZ"), std::nullopt}}; // no currency at all
    for (const Case &c : cases) {
        EXPECT_EQ(decimalFromVariant(ask("buyRateForCurrencyCode", c.code)), c.rate) << c.code.toStdString();
        EXPECT_EQ(decimalFromVariant(ask("sellRateForCurrencyCode", c.code)), c.rate) << c.code.toStdString();
    }
}
