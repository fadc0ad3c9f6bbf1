/*
 * Chooses the screen each side-bar view shows by looking up the view's own class name in one fixed
 * table of host class, title, screen class and condition. The condition is checked each time a
 * view asks for its content. When it holds, the named screen is built through
 * zvbrViewControllerNamed under the row's title. When it fails, the view gets the
 * reports-permission message for the reports row and the inactive-feature view for any other row.
 */
#include "ZVBRBidrellSideBarView.h"

#include "ViewController+ZVBR.h"
#include "ZVBRFeature.h"
#include "ZVBRInactiveFeatureViewController.h"
#include "ZVBRLocalHelper.h"
#include "ZVBRMessageViewController.h"

namespace {
// Each call reads the current settings and rights, so nothing here is cached between calls.
bool holds(ZVBRBidrellSideBarView::Condition condition)
{
    using Condition = ZVBRBidrellSideBarView::Condition;
    switch (condition) {
    case Condition::Always:
        return true;
    case Condition::ViewReports:
        // Asked afresh, as the restriction may have changed since sign-in.
        return !ZVBRFeature::currentUserHasFeatureWithID(
            QStringLiteral("ZVBR_Restriction.Reports"));
    case Condition::StockControl:
        return ZVBRLocalHelper::stockControlEnabled();
    case Condition::StockControlAndViewCosts:
        return ZVBRLocalHelper::stockControlEnabled() && ZVBRLocalHelper::currentUserCanViewCosts();
    case Condition::Activities:
        return ZVBRLocalHelper::activitiesEnabled();
    }
    // Reached only for a value outside the enum (say one cast from an integer), which then counts
    // as not holding.
    return false;
}
} // namespace

// Builds a new list on each call; every host class name appears in one row only, so the order
// decides nothing but reading order.
QList<ZVBRBidrellSideBarView::Content> ZVBRBidrellSideBarView::contentTable()
{
    auto row = [](const char *host, const char *title, const char *content, Condition condition) {
        return Content {QString::fromLatin1(host), QString::fromLatin1(title),
                        QString::fromLatin1(content), condition};
    };
    return {
        row("ZVBRReportingSideBarView", "Vendamo", "ZVBRGlobalReportingViewController",
            Condition::ViewReports),
        row("ZVBRDocumentSummarySideBarView", "Document Summary", "ZVBRGlobalSummaryViewController",
            Condition::Always),
        row("ZVBRProductSideBarView", "Products", "ZVBRProductSummaryViewController",
            Condition::Always),
        row("ZVBRStockValuationSideBarView", "Stock Valuation", "ZVBRStockValuationViewController",
            Condition::StockControlAndViewCosts),
        row("ZVBRStockQuantitySideBarView", "Stock Quantities", "ZVBRStockQuantityViewController",
            Condition::StockControl),
        row("ZVBRSalesPendingStockSummarySideBarView", "Sales Pending Stock",
            "ZVBRSalesPendingStockViewController", Condition::StockControl),
        row("ZVBRProductReorderingSideBarView", "Reorder Quantities",
            "ZVBRProductReorderingViewController", Condition::StockControl),
        row("ZVBRActivitySideBarView", "Activity Summary", "ZVBRActivitySummaryViewController",
            Condition::Activities),
        row("ZVBRUnbilledActivitiesSideBarView", "Unbilled Activities",
            "ZVBRUnbilledActivitiesViewController", Condition::Activities),
    };
}

std::shared_ptr<ViewController>
ZVBRBidrellSideBarView::contentViewControllerForHostClass(const QString &hostClassName)
{
    // A linear scan of the nine rows; the first row whose host name matches decides the result.
    for (const Content &content : contentTable()) {
        if (content.hostClassName != hostClassName)
            continue;
        if (holds(content.condition))
            return zvbrViewControllerNamed(content.contentClassName, content.title);
        // Only the reports row fails on a right rather than a switched-off feature, so only it
        // gets the permission message.
        if (content.condition == Condition::ViewReports) {
            return ZVBRMessageViewController::messageViewControllerWithMessage(
                QString::fromLatin1(NoReportsPermissionMessage));
        }
        // Any other failing row lands here. For example, with stock control on but no right to
        // view costs, the Stock Valuation row fails its combined condition and shows this view,
        // not a permission message.
        return std::make_shared<ZVBRInactiveFeatureViewController>();
    }
    // A class with no row in the table gets no screen.
    return nullptr;
}

ZVBRBidrellSideBarView::ZVBRBidrellSideBarView(QWidget *parent)
    : ZVBRSideBarView(parent)
{ }

std::shared_ptr<ViewController> ZVBRBidrellSideBarView::makeContentViewController()
{
    // The most-derived class's name is used, so an instance of ZVBRProductSideBarView finds the
    // Products row, while a bare ZVBRBidrellSideBarView finds none and gets nullptr.
    return contentViewControllerForHostClass(QString::fromLatin1(metaObject()->className()));
}
