#include "PartiesFixture.h"

#include "ClassRegistry.h"
#include "DLSidebarRegistry.h"
#include "GWUser.h"
#include "MCNibLoadingView.h"
#include "Screenshots.h"
#include "ViewController.h"
#include "ZVBRBidrellSideBarView.h"
#include "ZVBRContainerView.h"
#include "ZVBRFeature.h"
#include "ZVBRInactiveFeatureViewController.h"
#include "ZVBRMessageViewController.h"

namespace {

enum class Shown { Screen, Inactive, NoPermission };

class BidrellSideBarViewTest : public PartiesFixture
{
protected:
    std::unique_ptr<ZVBRBidrellSideBarView> hostNamed(const QString &className)
    {
        std::unique_ptr<ZVBRBidrellSideBarView> host(
            ClassRegistry::shared().create<ZVBRBidrellSideBarView>(className));
        if (host) {
            MCNibLoadingView::awakeIfNeeded(host.get());
            host->setupWithDocument(nullptr, {});
        }
        return host;
    }
    static Shown shown(const ZVBRBidrellSideBarView &host, const QString &title)
    {
        const auto content = host.contentViewController();
        if (std::dynamic_pointer_cast<ZVBRInactiveFeatureViewController>(content))
            return Shown::Inactive;
        auto message = std::dynamic_pointer_cast<ZVBRMessageViewController>(content);
        if (message
            && message->message()
                == QLatin1String("This user does not have permission to view reports.")) {
            EXPECT_EQ(message->subject(), QString());
            return Shown::NoPermission;
        }
        // The screen, or its titled placeholder while it is not built.
        EXPECT_TRUE(content
                    && (content->title() == title || (message && message->subject() == title)))
            << qPrintable(title);
        return Shown::Screen;
    }
    void restrict(const char *feature, bool restricted)
    {
        ASSERT_TRUE(ZVBRFeature::featureForID(QString::fromLatin1(feature))
                        ->setActive(restricted, db->user));
        plugin->updateUserRights();
    }
};

TEST_F(BidrellSideBarViewTest, EachItemChoosesItsContentByFeatureAndRight)
{
    // Columns: reports, document summary, products, valuation, quantities, pending, reorder,
    // activity summary, unbilled.
    using S = Shown;
    const struct
    {
        const char *name;
        bool stockControl, reportsRestricted, costsRestricted, timeAndBudget;
        QList<Shown> expected;
    } cases[] = {
        {"everything on",
         true,
         false,
         false,
         false,
         {S::Screen, S::Screen, S::Screen, S::Screen, S::Screen, S::Screen, S::Screen, S::Screen,
          S::Screen}},
        {"stock control off",
         false,
         false,
         false,
         false,
         {S::Screen, S::Screen, S::Screen, S::Inactive, S::Inactive, S::Inactive, S::Inactive,
          S::Screen, S::Screen}},
        {"costs restricted",
         true,
         false,
         true,
         false,
         {S::Screen, S::Screen, S::Screen, S::Inactive, S::Screen, S::Screen, S::Screen, S::Screen,
          S::Screen}},
        {"reports restricted",
         true,
         true,
         false,
         false,
         {S::NoPermission, S::Screen, S::Screen, S::Screen, S::Screen, S::Screen, S::Screen,
          S::Screen, S::Screen}},
        {"Time & Budget bills activities",
         true,
         false,
         false,
         true,
         {S::Screen, S::Screen, S::Screen, S::Screen, S::Screen, S::Screen, S::Screen, S::Inactive,
          S::Inactive}},
    };
    const auto table = ZVBRBidrellSideBarView::contentTable();
    ASSERT_EQ(table.size(), 9);
    for (const auto &c : cases) {
        ASSERT_TRUE(plugin->setSupplierOrdersEnabled(c.stockControl));
        ASSERT_TRUE(plugin->setStockControlEnabled(c.stockControl));
        restrict("ZVBR_Restriction.Reports", c.reportsRestricted);
        restrict("ZVBR_Restriction.Costs", c.costsRestricted);
        setTimeAndBudgetPresent(c.timeAndBudget);
        for (int i = 0; i < table.size(); ++i) {
            auto host = hostNamed(table.at(i).hostClassName);
            ASSERT_NE(host, nullptr) << qPrintable(table.at(i).hostClassName);
            EXPECT_EQ(shown(*host, table.at(i).title), c.expected.at(i))
                << c.name << ": " << qPrintable(table.at(i).hostClassName);
            if (QString::fromLatin1(c.name) == QLatin1String("stock control off") && i == 3) {
                host->resize(640, 360);
                EXPECT_FALSE(TestSupport::saveScreenshot(
                                 host.get(), QStringLiteral("ZVBRInactiveFeatureViewController"))
                                 .isEmpty());
            }
            if (QString::fromLatin1(c.name) == QLatin1String("reports restricted") && i == 0) {
                host->resize(640, 360);
                EXPECT_FALSE(
                    TestSupport::saveScreenshot(
                        host.get(), QStringLiteral("ZVBRReportingSideBarView-no-permission"))
                        .isEmpty());
            }
            if (QString::fromLatin1(c.name) == QLatin1String("everything on") && i == 2) {
                host->resize(640, 360);
                EXPECT_FALSE(TestSupport::saveScreenshot(host.get(),
                                                         QStringLiteral("ZVBRProductSideBarView"))
                                 .isEmpty());
            }
        }
    }
    restrict("ZVBR_Restriction.Reports", false);
    restrict("ZVBR_Restriction.Costs", false);
}

TEST_F(BidrellSideBarViewTest, EverySideBarItemOfThePlugInHasAHost)
{
    const auto &entries = DLSidebarRegistry::sharedRegistry().entries();
    ASSERT_EQ(entries.size(), 9);
    for (const auto &entry : entries) {
        auto host = hostNamed(entry.definition.viewClassName);
        ASSERT_NE(host, nullptr) << qPrintable(entry.definition.viewClassName);
        EXPECT_NE(host->contentViewController(), nullptr)
            << qPrintable(entry.definition.viewClassName);
        EXPECT_EQ(host->slideoverContainer(), nullptr);
    }
}

TEST_F(BidrellSideBarViewTest, ARegisteredScreenReplacesThePlaceholder)
{
    ClassRegistry::shared().registerClass(QStringLiteral("ZVBRGlobalSummaryViewController"), [] {
        auto *screen = new ViewController;
        screen->setTitle(QStringLiteral("Document Summary"));
        screen->setIdentifier(QStringLiteral("built"));
        return screen;
    });
    auto host = hostNamed(QStringLiteral("ZVBRDocumentSummarySideBarView"));
    ClassRegistry::shared().unregisterClass(QStringLiteral("ZVBRGlobalSummaryViewController"));
    ASSERT_NE(host->contentViewController(), nullptr);
    EXPECT_EQ(host->contentViewController()->identifier(), QStringLiteral("built"));
}

} // namespace
