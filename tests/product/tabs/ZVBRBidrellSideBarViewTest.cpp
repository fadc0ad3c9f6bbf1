/*
 * Checks which content each sidebar host shows under combinations of plug-in settings and user
 * rights, and that every sidebar entry of the plug-in resolves to a host. The fixture builds a
 * host by class name through the class registry, wakes it and sets it up with no document. It then
 * sorts the host's content view controller into the inactive-feature view, the reports permission
 * message, or the screen (a message placeholder also counts if its subject is the expected title).
 * Each case applies its settings and rights first and only then builds a fresh host for every
 * item, so each host is set up under that case's state.
 */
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
    // Returns null when the registry cannot create the class, and in that case skips set-up. Only
    // a created host is woken from its nib if needed and then set up with a null document and an
    // empty second argument.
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
    // The permission message is tested before the title because it is itself a message view
    // controller and would otherwise pass as a titled placeholder; its subject must be empty. Any
    // other content counts as the screen only if its title, or a message's subject, equals the
    // item's title, and the failure output prints that title.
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
    // Sets the feature's active flag for the fixture's user and then refreshes the plug-in's
    // rights, so hosts built afterwards see the change.
    void restrict(const char *feature, bool restricted)
    {
        ASSERT_TRUE(ZVBRFeature::featureForID(QString::fromLatin1(feature))
                        ->setActive(restricted, db->user));
        plugin->updateUserRights();
    }
};

TEST_F(BidrellSideBarViewTest, EachItemChoosesItsContentByFeatureAndRight)
{
    // One letter per item, in table order (reports, document summary, products, valuation,
    // quantities, pending, reorder, activity summary, unbilled): S the screen (or its titled
    // placeholder), I the inactive-feature view, N the reports permission message.
    const struct
    {
        const char *name;
        bool stockControl, reportsRestricted, costsRestricted, timeAndBudget;
        // One character per table item, read by index for each of the nine items.
        const char *expected;
    } cases[] = {
        {"everything on", true, false, false, false, "SSSSSSSSS"},
        {"stock control off", false, false, false, false, "SSSIIIISS"},
        {"costs restricted", true, false, true, false, "SSSISSSSS"},
        {"reports restricted", true, true, false, false, "NSSSSSSSS"},
        {"Time & Budget bills activities", true, false, false, true, "SSSSSSSII"},
    };
    const struct
    {
        const char *caseName;
        int item;
        const char *file;
    } pictures[] = {
        {"stock control off", 3, "ZVBRInactiveFeatureViewController"},
        {"reports restricted", 0, "ZVBRReportingSideBarView-no-permission"},
        {"everything on", 2, "ZVBRProductSideBarView"},
    };
    const auto table = ZVBRBidrellSideBarView::contentTable();
    ASSERT_EQ(table.size(), 9);
    for (const auto &c : cases) {
        // Supplier orders and stock control follow the same flag. In "stock control off",
        // "SSSIIIISS" marks items 3 to 6 (valuation, quantities, pending, reorder) as inactive.
        ASSERT_TRUE(plugin->setSupplierOrdersEnabled(c.stockControl));
        ASSERT_TRUE(plugin->setStockControlEnabled(c.stockControl));
        restrict("ZVBR_Restriction.Reports", c.reportsRestricted);
        restrict("ZVBR_Restriction.Costs", c.costsRestricted);
        setTimeAndBudgetPresent(c.timeAndBudget);
        for (int i = 0; i < table.size(); ++i) {
            auto host = hostNamed(table.at(i).hostClassName);
            ASSERT_NE(host, nullptr) << qPrintable(table.at(i).hostClassName);
            const char letter = c.expected[i];
            const Shown expected = letter == 'I' ? Shown::Inactive
                : letter == 'N'                  ? Shown::NoPermission
                                                 : Shown::Screen;
            EXPECT_EQ(shown(*host, table.at(i).title), expected)
                << c.name << ": " << qPrintable(table.at(i).hostClassName);
            // A screenshot is taken only for the listed pairs of case name and item index; for
            // example, "stock control off" with item 3 saves the inactive-feature view.
            for (const auto &picture : pictures) {
                if (QString::fromLatin1(c.name) == QLatin1String(picture.caseName)
                    && i == picture.item) {
                    host->resize(640, 360);
                    EXPECT_FALSE(
                        TestSupport::saveScreenshot(host.get(), QString::fromLatin1(picture.file))
                            .isEmpty());
                }
            }
        }
    }
    // Both restrictions are cleared at the end so they do not carry over past this test, whatever
    // the last case set.
    restrict("ZVBR_Restriction.Reports", false);
    restrict("ZVBR_Restriction.Costs", false);
}

TEST_F(BidrellSideBarViewTest, EverySideBarItemOfThePlugInHasAHost)
{
    const auto &entries = DLSidebarRegistry::sharedRegistry().entries();
    // The registry must hold nine entries, the same count as the content table in the test above.
    ASSERT_EQ(entries.size(), 9);
    for (const auto &entry : entries) {
        auto host = hostNamed(entry.definition.viewClassName);
        ASSERT_NE(host, nullptr) << qPrintable(entry.definition.viewClassName);
        EXPECT_NE(host->contentViewController(), nullptr)
            << qPrintable(entry.definition.viewClassName);
        // No host here builds a slideover container.
        EXPECT_EQ(host->slideoverContainer(), nullptr);
    }
}

TEST_F(BidrellSideBarViewTest, ARegisteredScreenReplacesThePlaceholder)
{
    // The factory is registered under the screen's class name only while one host is built. The
    // identifier "built" tells the registered screen apart from a placeholder that carries the
    // same title.
    ClassRegistry::shared().registerClass(QStringLiteral("ZVBRGlobalSummaryViewController"), [] {
        auto *screen = new ViewController;
        screen->setTitle(QStringLiteral("Document Summary"));
        screen->setIdentifier(QStringLiteral("built"));
        return screen;
    });
    auto host = hostNamed(QStringLiteral("ZVBRDocumentSummarySideBarView"));
    // Unregistered right after the host is made, so the factory does not stay in the shared
    // registry.
    ClassRegistry::shared().unregisterClass(QStringLiteral("ZVBRGlobalSummaryViewController"));
    ASSERT_NE(host->contentViewController(), nullptr);
    EXPECT_EQ(host->contentViewController()->identifier(), QStringLiteral("built"));
}

} // namespace
