/*
 * Sets up the host's dual list for products and services. A two-tab switcher toggles the list
 * between single-column and multi-column layouts. The detail-view class for each layout depends on
 * which classes the class registry knows. The list reads the Organization entity with three
 * initial attributes. The switcher's current tab index alone decides which layout is shown.
 */
#include "ZVBRDualListProductServiceContentView.h"

#include "ClassRegistry.h"

#include <QTabBar>

namespace {
// Returns the wanted class name when the registry has it, else the fallback. This lets the list
// use the organisation layouts only where the host provides them.
QString hostClassOr(const char *wanted, const char *fallback)
{
    const QString name = QString::fromLatin1(wanted);
    return ClassRegistry::shared().hasClass(name) ? name : QString::fromLatin1(fallback);
}
} // namespace

ZVBRDualListProductServiceContentView::ZVBRDualListProductServiceContentView(QWidget *parent)
    : DLMWDualListContentView(parent)
{ }

int ZVBRDualListProductServiceContentView::setupViewModeSwitcher(QTabBar *control)
{
    // The blocker keeps the removals and additions from firing currentChanged, so rebuilding the
    // tabs never switches the list. Only changes made after the connect below reach
    // viewModeSegmentedControlDidChange.
    const QSignalBlocker blocker(control);
    while (control->count() > 0)
        control->removeTab(0);
    control->addTab(QStringLiteral("List"));
    control->addTab(QStringLiteral("Table"));
    connect(control, &QTabBar::currentChanged, this,
            [this, control] { viewModeSegmentedControlDidChange(control); });
    // The segment count matches the two tabs just added.
    return 2;
}

void ZVBRDualListProductServiceContentView::viewModeSegmentedControlDidChange(QTabBar *sender)
{
    // Index -1 (no current tab) or any index past 1 leaves the list as it is.
    switch (sender->currentIndex()) {
    case 0:
        switchToSingleColumnList();
        break;
    case 1:
        switchToMultiColumnList();
        break;
    default:
        break;
    }
}

QString ZVBRDualListProductServiceContentView::singleColumnListDetailViewClass() const
{
    return hostClassOr("DLSingleColumnOrganizationListDetailView", "DLSingleColumnListDetailView");
}

QString ZVBRDualListProductServiceContentView::multiColumnListDetailViewClass() const
{
    return hostClassOr("DLMultiColumnOrganizationListDetailView", "DLMultiColumnListDetailView");
}

QStringList ZVBRDualListProductServiceContentView::initialAttributeNames() const
{
    return {QStringLiteral("name"), QStringLiteral("organizationID"), QStringLiteral("categoryID")};
}
