#include "PartiesFixture.h"
#include "ReportTestSupport.h"
#include "ScreenTestSupport.h"

#include "GWContact.h"
#include "Screenshots.h"
#include "WebView.h"
#include "ZVBRContact.h"
#include "ZVBRReportViewController.h"
#include "ZVBRRetainerPayment.h"
#include "ZVBRRetainerPaymentSummaryReportViewController.h"
#include "ZVBRRetainerPaymentSummaryViewController.h"
#include "ZVBRRetainerPaymentTableViewController.h"
#include "TestDeadline.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int Timeout = TestDeadline::EventMs;

// The user's own report folder lives under the data folder, moved here into a temporary one.
class RetainerReportTest : public PartiesFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dataHome.isValid());
        savedDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        PartiesFixture::SetUp();
        customFolder = plugin->customReportsFolderURL().toLocalFile();
        ASSERT_TRUE(customFolder.startsWith(dataHome.path()));
    }
    void TearDown() override
    {
        ScreenTest::runPostedEvents();
        PartiesFixture::TearDown();
        qputenv("XDG_DATA_HOME", savedDataHome);
    }
    void writeReport(const QString &subfolder, const QString &name, const QString &type, int order)
    {
        ReportTest::writeReportBundle(
            QDir(customFolder).filePath(subfolder), name,
            {{"UniqueURLName", name.toLower()}, {"DisplayName", name}, {"classTypeName", type}, {"order", order}},
            {{"index.html", "<html><body><h2>Retainer</h2>{{#each selectedObjects as retainer}}"
                            "<p id=\"amount\">{{retainer.paymentAmount}} {{retainer.currencyCode}}</p>"
                            "{{/each}}</body></html>"}});
    }
    QStringList names(const QList<std::shared_ptr<MCReportWrapper>> &wrappers)
    {
        QStringList list;
        for (const auto &wrapper : wrappers) {
            if (wrapper->originalPath().startsWith(customFolder))
                list << wrapper->uniqueURLName();
        }
        return list;
    }

    QTemporaryDir dataHome;
    QByteArray savedDataHome;
    QString customFolder;
};

TEST_F(RetainerReportTest, RetainerReportsAreFoundThroughTheFoldersByTypeAndOrder)
{
    writeReport(QStringLiteral("nested/deeper"), QStringLiteral("Second"), QStringLiteral("Retainer Payment"), 2);
    writeReport(QString(), QStringLiteral("First"), QStringLiteral("Retainer Payment"), 1);
    writeReport(QString(), QStringLiteral("Invoices"), QStringLiteral("Estimate"), 0);
    writeReport(QStringLiteral(".hidden"), QStringLiteral("Secret"), QStringLiteral("Retainer Payment"), 0);
    const auto found = ZVBRRetainerPaymentSummaryReportViewController::reportWrappersForEntityName(
        QStringLiteral("Retainer Payment"));
    EXPECT_EQ(names(found), (QStringList {QStringLiteral("first"), QStringLiteral("second")}));
    for (const auto &wrapper : found)
        EXPECT_TRUE(wrapper->infoDictionary().contains(QStringLiteral("sharedResourcesPath")));

    // A plain file with the bundle's extension cannot be opened: no reports at all.
    QFile plain(QDir(customFolder).filePath(QStringLiteral("Plain.zvwreport")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_TRUE(ZVBRRetainerPaymentSummaryReportViewController::reportWrappersForEntityName(
                    QStringLiteral("Retainer Payment"))
                    .isEmpty());
}

TEST_F(RetainerReportTest, TheSelectedRetainerShowsItsReportPage)
{
    writeReport(QString(), QStringLiteral("Statement"), QStringLiteral("Retainer Payment"), 1);
    auto retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(db->person, nullptr);
    retainer->setCurrencyCode(QStringLiteral("AUD"));
    retainer->setPaymentAmount(dec("250"));
    EXPECT_TRUE(retainer->saveChanges());

    auto tab = ZVBRRetainerPaymentSummaryViewController::initWithBridgingObject(ZVBRContact::contactForObject(db->person));
    tab->view()->resize(1000, 520);
    tab->view()->show();
    EXPECT_FALSE(tab->reportController()) << "nothing selected, no report pane";
    tab->retainerTable()->selectRetainerPayment(retainer);
    auto pane = tab->reportController();
    ASSERT_TRUE(pane);
    auto viewer = pane->reportViewController();
    EXPECT_EQ(viewer->showObjectMode(), 2);
    ASSERT_TRUE(viewer->currentReportWrapper());
    EXPECT_EQ(viewer->selectedObjects().size(), 1);

    QSignalSpy loaded(viewer->webView(), &WebView::loadFinished);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loaded.isEmpty(); }, Timeout));
    EXPECT_TRUE(viewer->mergedString().contains(QLatin1String("<p id=\"amount\">250 AUD</p>")))
        << viewer->mergedString().toStdString();
    EXPECT_TRUE(viewer->webView()->scriptObject(QStringLiteral("zenvika")))
        << "the pages' export buttons save through the plug-in's script object";
    QTest::qWait(300); // lets the page paint before the picture
    TestSupport::saveScreenshot(tab->view(), QStringLiteral("ZVBRRetainerPaymentSummaryReportViewController"));
}

TEST_F(RetainerReportTest, ABrokenReportFileLeavesThePaneEmpty)
{
    writeReport(QString(), QStringLiteral("Statement"), QStringLiteral("Retainer Payment"), 1);
    QDir(customFolder).mkpath(QStringLiteral("Broken.zvwreport")); // a bundle without its Info.plist
    auto retainer = ZVBRRetainerPayment::createRetainerPaymentForContact(db->person, nullptr);
    retainer->setPaymentAmount(dec("10"));
    EXPECT_TRUE(retainer->saveChanges());
    auto pane = ZVBRRetainerPaymentSummaryReportViewController::initForRetainerPayment(retainer);
    pane->view()->resize(600, 300);
    pane->view()->show();
    EXPECT_TRUE(pane->reportViewController()->reportWrappers().isEmpty());
    EXPECT_TRUE(pane->reportViewController()->emptyStateLabel()->isVisible());
}

} // namespace
